#pragma once
// The built-in hint window and display-message manager as the controller's services.
// Thread: main, except what the presenters themselves allow.
#include <windows.h>

#include "App/Services/IDisplayMessageManager.h"
#include "App/Services/IHintWindow.h"
#include "Builtins/Capture/OwnWindowsForCapture.h"
#include "Presentation/Hint/HintWindow.h"
#include "Presentation/Hint/Win32/HintWindowSurface.h"
#include "Presentation/Messages/DisplayMessageManager.h"
#include "Presentation/Messages/Win32/DisplayMessageWindows.h"

namespace vn::app {

class BuiltInHintWindow final : public IHintWindow, private scripting::ICaptureHintWindow {
public:
    // Makes the window; HasWindow tells whether that worked. While the window exists, screen captures
    // hide its hint first.
    BuiltInHintWindow(HINSTANCE instance, const config::HintWindowSettings& settings);
    ~BuiltInHintWindow() override { scripting::RegisterCaptureHintWindow(nullptr); }
    bool HasWindow() const override { return surface_->HasWindow(); }
    void DestroyWindow() override {
        scripting::RegisterCaptureHintWindow(nullptr);
        surface_->Destroy();
    }
    IHintPresenter* Presenter() override { return surface_->HasWindow() ? &hints_ : nullptr; }
    void ApplySettings(const config::HintWindowSettings& settings) override {
        if (surface_->HasWindow()) hints_.ApplySettings(settings);
    }
    HintWindow& Hints() { return hints_; }

private:
    void HideShownHint() override { hints_.HideForCapture(); }
    bool Visible() const override { return hints_.WindowVisible(); }

    HintWindowSurface* surface_;  // owned by hints_
    HintWindow hints_;
};

class BuiltInDisplayMessages final : public IDisplayMessageManager {
public:
    BuiltInDisplayMessages() : manager_(windows_) {}
    void CloseAllAndJoin() override { manager_.CloseAll(); }
    IDisplayMessagePresenter* Presenter() override { return &manager_; }

private:
    DisplayMessageWindows windows_;
    DisplayMessageManager manager_;
};

}  // namespace vn::app
