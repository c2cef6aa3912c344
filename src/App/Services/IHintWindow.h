#pragma once
// The built-in hint presenter's window.
// Thread: main.
#include "Input/Presenters/GesturePresenters.h"
#include "Settings/PresentationSettings.h"

namespace vn::app {

class IHintWindow {
public:
    virtual ~IHintWindow() = default;
    virtual bool HasWindow() const = 0;
    virtual void DestroyWindow() = 0;
    // The window as the hint presenter the router hands out; null while there is no built-in hint window.
    virtual IHintPresenter* Presenter() { return nullptr; }
    // The look and timing of the next hints, from a configuration just applied.
    virtual void ApplySettings(const config::HintWindowSettings&) {}
};

class NullHintWindow final : public IHintWindow {
public:
    bool HasWindow() const override { return false; }
    void DestroyWindow() override {}
};

}  // namespace vn::app
