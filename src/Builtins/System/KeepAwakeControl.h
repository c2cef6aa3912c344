#pragma once
// The keep-awake request that SystemKeepAwake and SystemIsKeptAwake work on belongs to the application
// shell, a floor above the builtins. The shell registers its control once it exists; until then (and
// in tests that register none) the null control refuses, so a script is never told the computer is
// kept awake when nothing holds it.
//
// Thread: any run thread; implementations guard themselves.

namespace vn::scripting {

class IKeepAwakeControl {
public:
    virtual ~IKeepAwakeControl() = default;
    // True when the request is now in the asked state (also when it already was).
    virtual bool SetKeepAwake(bool on) = 0;
    virtual bool IsKeptAwake() = 0;
};

class NullKeepAwakeControl final : public IKeepAwakeControl {
public:
    bool SetKeepAwake(bool on) override { return !on; }
    bool IsKeptAwake() override { return false; }
};

// The registered control must outlive every run; null restores the null control.
void SetKeepAwakeControl(IKeepAwakeControl* control) noexcept;
IKeepAwakeControl& KeepAwakeControl() noexcept;

}  // namespace vn::scripting
