#pragma once
// The built-in hint presenter's window.
// Thread: main.
namespace vn::app {

class IHintWindow {
public:
    virtual ~IHintWindow() = default;
    virtual bool HasWindow() const = 0;
    virtual void DestroyWindow() = 0;
};

class NullHintWindow final : public IHintWindow {
public:
    bool HasWindow() const override { return false; }
    void DestroyWindow() override {}
};

}  // namespace vn::app
