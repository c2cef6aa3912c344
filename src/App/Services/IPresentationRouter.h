#pragma once
// Hands each caller the trail, hint or message presenter of its role: built-in, plugin or none.
// Thread: main.
#include "App/Shell/WindowHandle.h"

namespace vn::app {

class IHintWindow;
class IDisplayMessageManager;
class IPluginProcessSupervisor;

class IPresentationRouter {
public:
    virtual ~IPresentationRouter() = default;
    virtual void Initialize(WindowHandle overlayWindow, IHintWindow& hints, IDisplayMessageManager& messages,
                            IPluginProcessSupervisor& plugins) = 0;
    // Drops the presenters so that the next Initialize chooses again.
    virtual void Reset() = 0;
};

class NullPresentationRouter final : public IPresentationRouter {
public:
    void Initialize(WindowHandle, IHintWindow&, IDisplayMessageManager&, IPluginProcessSupervisor&) override {}
    void Reset() override {}
};

}  // namespace vn::app
