/*
 * Overlapping pastes share one count and one saved copy under a mutex. A paste goes through
 * BeginPaste, then RecordOwnPaste if its text was offered, then FinishPaste if it was counted in.
 */
#include "Input/TextOutput/SharedClipboardState.h"

namespace vn::input {

void SharedClipboardState::Bind(Operations operations) {
    std::lock_guard lock(mutex_);
    operations_ = std::move(operations);
}

SharedClipboardState::Offer SharedClipboardState::BeginPaste(bool restore, const std::function<bool()>& offer) {
    std::lock_guard lock(mutex_);
    Offer result;
    if (restore) {
        result.countedIn = true;
        // Only the step from 0 to 1 saves. A second paste would otherwise save the first one's
        // text as the user's. The callbacks run under this non-recursive mutex and must not call
        // back into the object.
        if (++count_ == 1 && operations_.snapshot) saved_ = operations_.snapshot();
    }
    result.offered = offer && offer();
    return result;
}

void SharedClipboardState::RecordOwnPaste(std::uint32_t sequenceNumber) {
    std::lock_guard lock(mutex_);
    lastOwnSequence_ = sequenceNumber;
}

void SharedClipboardState::FinishPaste() {
    std::lock_guard lock(mutex_);
    if (count_ <= 0) return;
    if (--count_ != 0 || !saved_) return;
    // If the last own paste recorded 41 and the clipboard now reports 42, the newer content stays.
    if (operations_.sequenceNumber && operations_.restore && operations_.sequenceNumber() == lastOwnSequence_)
        operations_.restore(*saved_);
    saved_->Zero();
    saved_.reset();
}

int SharedClipboardState::PastesInProgress() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool SharedClipboardState::HasSavedClipboard() const {
    std::lock_guard lock(mutex_);
    return saved_ != nullptr;
}

SharedClipboardState& ProcessClipboardState() {
    static SharedClipboardState state;
    return state;
}

}  // namespace vn::input
