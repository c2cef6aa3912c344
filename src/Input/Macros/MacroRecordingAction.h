#pragma once
// The sixth action of the input chain: while a macro is recorded, stores each recording event (button,
// key, wheel, move) with the identity of the window it concerns at that moment. The recorder takes the
// stored events when the recording stops; before turning them into steps it drops the trailing events
// that belong to the program the user clicked to stop the recording, and the keys of the stop hotkey,
// without leaving any key or button pressed.
//
// Thread: OnEvent on the input event worker; TakeRecordedEvents and Replace on the main thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Input/UserAction.h"
#include "Input/WindowIdentity.h"
#include "Scripting/RecordedInputEvent.h"

namespace vn::input {

class MacroRecordingAction final : public IUserAction {
public:
    // The identity of the window's root ancestor.
    using IdentityOf = std::function<WindowIdentity(WindowHandle window)>;
    explicit MacroRecordingAction(IdentityOf identity) : identity_(std::move(identity)) {}

    HandleResult OnEvent(const InputEvent& event) override;
    // Moves the stored events out, leaving none.
    std::vector<RecordedInputEvent> TakeRecordedEvents();
    // Starts from the given events (those kept across a restart of the input).
    void Replace(std::vector<RecordedInputEvent> events);

private:
    IdentityOf identity_;
    std::mutex mutex_;
    std::vector<RecordedInputEvent> events_;
};

// Removes the longest trailing run of events whose executable equals `executable` (ASCII and other
// units lowered one by one, equal length), keeping of that run only the releases of keys and buttons
// still held from before it.
void TrimTrailingEventsOfExecutable(std::vector<RecordedInputEvent>& events, std::u16string_view executable);

// A recording stopped by Ctrl+Break ends with the presses of Ctrl and VK_CANCEL, and maybe their releases:
// replayed, Ctrl would stay down and Ctrl+Break would reach the target. Drops the last VK_CANCEL press when
// only Ctrl and VK_CANCEL events follow it, with those events and the Ctrl presses just before it, then
// appends a release for every key and button still held.
void EndRecordingCleanly(std::vector<RecordedInputEvent>& events);

}  // namespace vn::input
