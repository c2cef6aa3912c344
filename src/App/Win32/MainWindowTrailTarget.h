#pragma once
// The main window as the built-in trail's drawing target. Every call comes from the input event worker
// and never waits for the main thread, which may itself be waiting for that worker to stop.
#include "App/Win32/MainWindow.h"
#include "Presentation/Trail/Win32/GdiTraceSurface.h"

namespace vn::app {

class MainWindowTrailTarget final : public ITrailWindow {
public:
    // The main window outlives the input side, and with it every trail renderer.
    explicit MainWindowTrailTarget(MainWindow& window) : window_(window) {}

    HWND Window() const override { return window_.Window(); }
    void RaiseForTrail() override {
        if (window_.CurrentMode() == MainWindow::Mode::Overlay && window_.ZOrderMode() != 0)
            window_.CoverVirtualScreen(SWP_ASYNCWINDOWPOS);
    }
    void FillColorKey() override { window_.FillColorKey(); }
    void RestoreZOrder() override { window_.SetOverlayZOrder(window_.ZOrderMode(), SWP_ASYNCWINDOWPOS); }

private:
    MainWindow& window_;
};

}  // namespace vn::app
