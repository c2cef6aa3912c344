#pragma once
// The shell's side of the configuration window's control channel: the settings, gesture profiles, macro
// recorder, reload, plugins and paths of the controller, as the channel's requests ask for them.
// Thread: as IConfigChannelHost says (the server thread, and the main thread inside InvokeOnMainThread).
#include "ConfigWindow/ConfigChannelHost.h"

namespace vn::app {

class ApplicationController;

class ConfigChannelShellHost final : public control::IConfigChannelHost {
public:
    explicit ConfigChannelShellHost(ApplicationController& controller) : c_(controller) {}

    bool InvokeOnMainThread(const std::function<void()>& call) override;
    std::shared_ptr<const config::Settings> CurrentSettings() override;
    std::string ActiveGestureProfile() override;
    bool SwitchGestureProfile(const std::string& profileIdUtf8) override;
    control::MacroRecordingStatus MacroRecording() override;
    void StartMacroRecording() override;
    std::uint8_t StopAndSaveMacroRecording(std::u16string& path) override;
    bool ReloadConfiguration() override;
    std::uint32_t RegisteredPluginCount() override;
    std::vector<control::FailedHotkey> FailedHotkeys() override;
    std::u16string EffectiveConfigPath() override;
    std::u16string LocalConfigPath() override;
    bool IsProtectedFile(std::u16string_view path) override;
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override;
    std::u16string RecordingsFolder() override;

private:
    ApplicationController& c_;
};

}  // namespace vn::app
