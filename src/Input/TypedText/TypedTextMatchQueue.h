#pragma once
// The keyboard hook's two queueing operations: before the tracker's boundary key is swallowed, they
// check that something will really happen (an action applies to the foreground window for the
// abbreviation; the window is neither ignored, excluded, a password field nor composing with an IME)
// and queue the match event for the input event worker.
//
// Thread: main (inside the keyboard hook).
#include <memory>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/InputEventQueue.h"
#include "Input/TypedText/TypedTextCandidates.h"

namespace vn::input {

class TypedTextTracker;

// What the queueing operations ask of the desktop.
class ITextTargetProbe {
public:
    virtual ~ITextTargetProbe() = default;
    virtual WindowHandle ForegroundWindow() const = 0;
    // An input method of an East Asian layout is composing in the window.
    virtual bool IsImeOpen(WindowHandle window) const = 0;
    // The focused control of the window's thread is a password edit field.
    virtual bool FocusIsPasswordEdit(WindowHandle window) const = 0;
    virtual InputTime Now() const = 0;
};

class NullTextTargetProbe final : public ITextTargetProbe {
public:
    WindowHandle ForegroundWindow() const override { return nullptr; }
    bool IsImeOpen(WindowHandle) const override { return false; }
    bool FocusIsPasswordEdit(WindowHandle) const override { return false; }
    InputTime Now() const override { return {}; }
};

const ITextTargetProbe& PlatformTextTargetProbe();

class TypedTextMatchQueue final : public ITypedTextQueue {
public:
    TypedTextMatchQueue(InputEventQueue& queue, const ITextTargetProbe& probe, const IActiveProfileSource& profile)
        : queue_(&queue), probe_(&probe), profile_(&profile) {}

    // What the hook manager publishes at each start (null index: nothing is queued).
    void Publish(std::shared_ptr<const ApplicationGroupIndex> index, const TypedTextTracker* tracker) {
        index_ = std::move(index);
        tracker_ = tracker;
    }

    bool TryQueueTextExpansionMatch(const ExpansionCandidate& candidate) override;
    bool TryQueueAutocorrectMatch(const CorrectionCandidate& candidate) override;

private:
    InputEventQueue* queue_;
    const ITextTargetProbe* probe_;
    const IActiveProfileSource* profile_;
    std::shared_ptr<const ApplicationGroupIndex> index_;
    const TypedTextTracker* tracker_ = nullptr;
};

}  // namespace vn::input
