#pragma once
// On-screen script messages, each with its own window and thread.
// Thread: any; the manager guards its map with its own lock.
namespace vn::app {

class IDisplayMessageManager {
public:
    virtual ~IDisplayMessageManager() = default;
    // Asks every message window to close (or to close as soon as it exists), joins every thread and
    // empties the manager.
    virtual void CloseAllAndJoin() = 0;
};

class NullDisplayMessageManager final : public IDisplayMessageManager {
public:
    void CloseAllAndJoin() override {}
};

}  // namespace vn::app
