#pragma once
// The program's icon in the notification area.
// Thread: main.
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
    virtual void UpdateTooltip() = 0;
    virtual void Remove() = 0;
};

class NullTrayIconManager final : public ITrayIconManager {
public:
    bool Add(void*, WindowHandle) override { return false; }
    bool HasWindow() const override { return false; }
    bool AddAgainAfterTaskbarCreated() override { return false; }
    void UpdateTooltip() override {}
    void Remove() override {}
};

}  // namespace vn::app
