#pragma once
// The on-screen display messages that scripts open, drawn by whoever holds the role: the built-in
// message manager, a plugin, or nobody.
//
// Thread: script run threads call every operation; an implementation guards its own state.
#include <atomic>
#include <cstdint>

namespace vn::app {

// Everything about one message (text, place, colours, timing); defined with the built-in message
// manager, which is the only one that reads its fields.
struct DisplayMessageOptions;

class IDisplayMessagePresenter {
public:
    virtual ~IDisplayMessagePresenter() = default;
    // Opens a message and returns its id, taken from NextDisplayMessageId.
    virtual std::int32_t ShowMessage(const DisplayMessageOptions& options) = 0;
    // Replaces everything about an open message.
    virtual void UpdateMessage(std::int32_t id, const DisplayMessageOptions& options) = 0;
    virtual void CloseMessage(std::int32_t id) = 0;
};

// The process-wide counter of display-message ids, starting at 0. Every presenter (and the plugin
// preview) takes its ids from it, so ids are unique across presenters for the whole run.
std::atomic<std::int32_t>& NextDisplayMessageId();
// One atomic increment of the counter: the first id is 1.
std::int32_t TakeDisplayMessageId();

// Shows nothing, yet hands out a fresh id so a script always gets a usable one.
class NullDisplayMessagePresenter final : public IDisplayMessagePresenter {
public:
    std::int32_t ShowMessage(const DisplayMessageOptions&) override { return TakeDisplayMessageId(); }
    void UpdateMessage(std::int32_t, const DisplayMessageOptions&) override {}
    void CloseMessage(std::int32_t) override {}
};

}  // namespace vn::app
