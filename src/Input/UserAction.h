#pragma once
// A link of the input event worker's action chain. The worker offers each event to the actions in
// chain order until one handles it, and calls every action back when the earliest deadline any of
// them asked for passes without an event.
//
// Thread: the input event worker only; an action's state shared with other threads is guarded where it
// is declared.
#include <optional>

#include "Input/InputEvent.h"

namespace vn::input {

enum class HandleResult : int {
    NotHandled = 0,  // the event goes on to the next action
    Handled = 1,     // the event stops here
};

class IUserAction {
public:
    virtual ~IUserAction() = default;
    // An action that does not know the event's kind returns NotHandled. Actions report their own
    // failures and never throw.
    virtual HandleResult OnEvent(const InputEvent& event) = 0;
    // When this action wants OnDeadline called, if no event comes first.
    virtual std::optional<InputTime> NextDeadline() { return std::nullopt; }
    // Called on every action when the earliest deadline passed; each action checks its own time.
    virtual void OnDeadline() {}
};

}  // namespace vn::input
