#pragma once
// On-screen script messages, each with its own window and thread.
// Thread: any; the manager guards its map with its own lock.
#include "Presentation/Presenters/DisplayMessagePresenter.h"

namespace vn::app {

class IDisplayMessageManager {
public:
    virtual ~IDisplayMessageManager() = default;
    // Asks every message window to close (or to close as soon as it exists), joins every thread and
    // empties the manager.
    virtual void CloseAllAndJoin() = 0;
    // The manager as the message presenter the router hands out; null while there is no built-in one.
    virtual IDisplayMessagePresenter* Presenter() { return nullptr; }
};

class NullDisplayMessageManager final : public IDisplayMessageManager {
public:
    void CloseAllAndJoin() override {}
};

}  // namespace vn::app
