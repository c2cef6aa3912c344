#pragma once
// A presentation plugin's preview or style demo, started by the configuration window.
// Thread: any; guarded by its own lock.
#include <string>

namespace vn::app {

class IPluginPreviewSession {
public:
    virtual ~IPluginPreviewSession() = default;
    virtual std::string CurrentPluginId() const = 0;  // UTF-8; empty when none
    virtual bool IsActive() const = 0;
    virtual bool NeedsInputHooks() const = 0;
    virtual void Stop() = 0;
};

class NullPluginPreviewSession final : public IPluginPreviewSession {
public:
    std::string CurrentPluginId() const override { return {}; }
    bool IsActive() const override { return false; }
    bool NeedsInputHooks() const override { return false; }
    void Stop() override {}
};

}  // namespace vn::app
