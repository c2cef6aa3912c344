#pragma once
// The program's icon in the notification area: its picture and tooltip follow the tray state.
// Thread: main.
#include <cstdint>
#include <string>

#include "App/Shell/WindowHandle.h"

namespace vn::app {

class ITrayIconManager {
public:
    virtual ~ITrayIconManager() = default;
    // False when no icon could be added.
    virtual bool Add(void* module, WindowHandle mainWindow) = 0;
    virtual bool HasWindow() const = 0;
    // The shell restarted: add the icon again with its current state and tooltip.
    virtual bool AddAgainAfterTaskbarCreated() = 0;
    // state: a TrayState value; text: the reason of a suspension or the group without Global Actions.
    // Before the icon is added only the state and text are kept.
    virtual void SetTooltip(std::uint32_t state, std::u16string text) = 0;
    // The tooltip reads "applying password..." while a password operation runs.
    virtual void SetPasswordOperationRunning(bool running) = 0;
    // After a keep-awake change: the tooltip's keep-awake line follows active.
    virtual void RefreshTooltip(bool keepAwakeActive) = 0;
    virtual void Remove() = 0;
};

class NullTrayIconManager final : public ITrayIconManager {
public:
    bool Add(void*, WindowHandle) override { return false; }
    bool HasWindow() const override { return false; }
    bool AddAgainAfterTaskbarCreated() override { return false; }
    void SetTooltip(std::uint32_t, std::u16string) override {}
    void SetPasswordOperationRunning(bool) override {}
    void RefreshTooltip(bool) override {}
    void Remove() override {}
};

}  // namespace vn::app
