#pragma once
// The last action of the input chain: while a plugin preview runs, the hooks deliver cursor moves,
// right-button presses and Esc as preview events, which drive the sample trail and hint. Esc ends the
// preview on the main thread, where the hook state it also changes lives. Every preview event is
// handled here, even one that arrives after the preview ended; every other event passes on.
//
// Thread: the input event worker.
#include <functional>

#include "Input/UserAction.h"

namespace vn::app {

class PluginPreviewSession;

class PluginPreviewAction final : public input::IUserAction {
public:
    // The session is the controller's and outlives the chain; `postStop` posts the controller's stop.
    PluginPreviewAction(PluginPreviewSession& session, std::function<void()> postStop)
        : session_(session), postStop_(std::move(postStop)) {}

    input::HandleResult OnEvent(const input::InputEvent& event) override;

private:
    PluginPreviewSession& session_;
    const std::function<void()> postStop_;
};

}  // namespace vn::app
