#pragma once
// Windows minimized to their own tray icons.
// Thread: main.
#include <memory>
#include <string>

#include "App/Services/ServicePayloads.h"
#include "App/Shell/WindowHandle.h"

namespace vn::app {

class IMinimizedToTrayWindows {
public:
    virtual ~IMinimizedToTrayWindows() = default;
    virtual void Minimize(std::shared_ptr<TrayMinimizeRequest> request) = 0;
    // A per-window icon's callback: icon id and mouse message.
    virtual void OnIconCallback(unsigned iconId, unsigned mouseMessage) = 0;
    virtual void RestoreAll() = 0;
    virtual void ReaddIcons() = 0;
    virtual void RestoreAfterRestart(WindowHandle mainWindow, std::u16string statePath) = 0;
    // Timer 3: drops the icons of windows that no longer exist.
    virtual void Upkeep() = 0;
};

class NullMinimizedToTrayWindows final : public IMinimizedToTrayWindows {
public:
    void Minimize(std::shared_ptr<TrayMinimizeRequest>) override {}
    void OnIconCallback(unsigned, unsigned) override {}
    void RestoreAll() override {}
    void ReaddIcons() override {}
    void RestoreAfterRestart(WindowHandle, std::u16string) override {}
    void Upkeep() override {}
};

}  // namespace vn::app
