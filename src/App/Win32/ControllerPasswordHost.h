#pragma once
// What the password operations on the protected file set need of the controller: the tray's worker and
// the configuration window's password requests both run them through it.
// Thread: the caller's (the tray's worker or the control channel's server thread); the snapshot is
// taken on the main thread.
#include <optional>
#include <string>
#include <string_view>

#include "App/Shell/TrayPasswordOperations.h"
#include "Console/ConsoleState.h"

namespace vn::app {

class ApplicationController;

class ControllerPasswordHost final : public ITrayPasswordHost {
public:
    ControllerPasswordHost(ApplicationController& controller, SaveGenerations& generations)
        : controller_(controller), generations_(generations) {}
    std::u16string CurrentConfigFilePath() override;
    // Within 3,000 ms.
    std::optional<SettingsSnapshot> TakeSnapshotOnMainThread() override;
    SaveGenerations& Generations() override { return generations_; }
    void SetEffectiveConfigPath(std::u16string path) override;
    void NoteConfigFileWritten(std::u16string_view path) override;
    void RememberFileStamp(std::u16string_view path) override;
    const config::IConsoleSettingsStore& ConsoleStore() override { return console_; }

private:
    ApplicationController& controller_;
    SaveGenerations& generations_;
    ConsoleStateText console_;
};

}  // namespace vn::app
