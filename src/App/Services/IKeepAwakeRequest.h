#pragma once
// Keep-awake power requests made by scripts.
// Thread: any; guarded by its own lock.
namespace vn::app {

class IKeepAwakeRequest {
public:
    virtual ~IKeepAwakeRequest() = default;
    virtual bool IsActive() const = 0;
    // Clears a held request and refuses every later one.
    virtual void ClearForShutdown() = 0;
};

class NullKeepAwakeRequest final : public IKeepAwakeRequest {
public:
    bool IsActive() const override { return false; }
    void ClearForShutdown() override {}
};

}  // namespace vn::app
