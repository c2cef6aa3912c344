#pragma once
// Keep-awake power requests made by scripts.
// Thread: any; guarded by its own lock.
namespace vn::app {

class IKeepAwakeRequest {
public:
    virtual ~IKeepAwakeRequest() = default;
    // Takes or drops the request; true when it is now in the asked state.
    virtual bool Set(bool on) = 0;
    virtual bool IsActive() const = 0;
    // Clears a held request and refuses every later one.
    virtual void ClearForShutdown() = 0;
};

class NullKeepAwakeRequest final : public IKeepAwakeRequest {
public:
    bool Set(bool on) override { return !on; }
    bool IsActive() const override { return false; }
    void ClearForShutdown() override {}
};

}  // namespace vn::app
