/*
 * Keeps one ordered queue of swallowed key events and moves it through typing, replay pending and
 * replay in flight. TryHold fills the queue while the guard is active; EndTyping, reached from the
 * completion marker or the time-outs in Upkeep, turns a non-empty queue into a pending replay;
 * ReplayHeldBackKeys sends it from the front and closes it with an end marker. Once that marker
 * returns, or has been waited for too long, and nothing is held, Reset makes the guard idle.
 */
#include "Input/Hooks/TypingGuard.h"

#include <bit>
#include <vector>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"

namespace vn::input {
namespace {

InputRecord ReplayRecord(const TypingGuard::HeldKey& key) {
    InputRecord record;
    record.type = InputRecordType::Keyboard;
    record.ki.wVk = key.virtualKey;
    record.ki.wScan = key.scanCode;
    record.ki.dwFlags = ((key.flags & TypingGuard::kKeyUp) ? kKeyEventKeyUp : 0u) |
                        ((key.flags & TypingGuard::kExtended) ? kKeyEventExtendedKey : 0u);
    record.ki.dwExtraInfo = kReplayedKeyTagBase |
                            ((key.flags & TypingGuard::kAlreadyDown) ? kReplayedKeyAlreadyDownBit : 0u) |
                            (key.modifiers & kReplayedKeyModifierMask);
    return record;
}

}  // namespace

// Callers empty the queue first: held_, heldCount_ and waiting_ are not touched here, so leftover
// entries would stay behind with their heldPresses_ bits gone.
void TypingGuard::Reset() noexcept {
    heldPresses_ = {};
    replayPending_ = false;
    holdAll_ = true;
}

// Counts withKey as pressed whether or not it is: with A and B held, asking for C gives 3 and
// asking for A gives 2.
std::size_t TypingGuard::HeldPressCount(std::uint8_t withKey) const noexcept {
    KeySetSnapshot set = heldPresses_;
    set.words[withKey >> 6] |= std::uint64_t{1} << (withKey & 63);
    std::size_t count = 0;
    for (const std::uint64_t word : set.words) count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

bool TypingGuard::Insert(std::size_t position, const HeldKey& key) noexcept {
    const bool releaseOfHeldPress = (key.flags & kKeyUp) && heldPresses_.Contains(key.virtualKey);
    // A release of a held press always fits (the slots below are kept for it). Any other key is held
    // only while the slots after it still leave room for one release per held press, so no release ever
    // has to pass before its press is given back.
    bool fits = heldCount_ < kCapacity && position <= heldCount_;
    // With two presses held and 508 of the 512 slots used, a third key's press leaves 3 slots for
    // 3 releases and fits; with 509 used it would leave 2 and is refused.
    if (fits && !releaseOfHeldPress) {
        const std::size_t freeAfter = kCapacity - heldCount_ - 1;
        const std::size_t pressesAfter = (key.flags & kKeyUp) ? HeldPressCount(key.virtualKey) - 1 +
                                                                    (heldPresses_.Contains(key.virtualKey) ? 1 : 0)
                                                              : HeldPressCount(key.virtualKey);
        fits = freeAfter >= pressesAfter;
    }
    if (!fits) {
        holdAll_ = false;
        return false;
    }
    for (std::size_t i = heldCount_; i > position; --i) held_[i] = held_[i - 1];
    held_[position] = key;
    ++heldCount_;
    ++waiting_[key.virtualKey];
    auto& word = heldPresses_.words[key.virtualKey >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (key.virtualKey & 63);
    if (key.flags & kKeyUp) word &= ~bit;
    else word |= bit;
    return true;
}

// heldPresses_ keeps its bits here: a key whose press was replayed but whose release has not come
// yet must still have that release held.
void TypingGuard::Remove(std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) --waiting_[held_[i].virtualKey];
    for (std::size_t i = count; i < heldCount_; ++i) held_[i - count] = held_[i];
    heldCount_ -= count;
}

bool TypingGuard::StartTyping(InputTime now) noexcept {
    typingStarted_ = now;
    const bool startUpkeep = !typing_ && !replayPending_;
    typing_ = true;
    reheldCount_ = 0;
    latestOwnOutput_ = now;
    return startUpkeep;
}

bool TypingGuard::EndTyping() noexcept {
    typing_ = false;
    if (replayPending_) {
        if (!replayInFlight_ && heldCount_ == 0) Reset();
        return false;
    }
    if (heldCount_ != 0) {
        replayPending_ = true;
        return true;
    }
    if (!replayInFlight_) Reset();
    return false;
}

bool TypingGuard::OnCompletionMarker() noexcept {
    if (!typing_) return false;
    return EndTyping();
}

void TypingGuard::OnReplayEndMarker() noexcept {
    if (!replayInFlight_) return;
    replayInFlight_ = false;
    if (!typing_ && heldCount_ == 0) Reset();
}

bool TypingGuard::TryHold(const HeldKey& key, bool replayed) noexcept {
    if (replayed) {
        // A replayed key that meets a new round of typing goes back to the front, ahead of newer
        // keys: with D held, B and then C return to slots 0 and 1, giving B, C, D.
        if (!typing_ || !Insert(reheldCount_, key)) return false;
        ++reheldCount_;
        return true;
    }
    if (holdAll_ || ((key.flags & kKeyUp) && heldPresses_.Contains(key.virtualKey)) || waiting_[key.virtualKey] != 0)
        return Insert(heldCount_, key);
    return false;
}

bool TypingGuard::ReplayHeldBackKeys(InputTime now, IInputSink& sink) {
    std::vector<InputRecord> records;
    for (;;) {
        if (!replayPending_) return false;
        if (typing_ || replayInFlight_) return true;
        // The entries up to the first press and the releases right after it (all when no press is held).
        std::size_t take = 0;
        while (take < heldCount_ && (held_[take].flags & kKeyUp)) ++take;
        // Held A down, A up, B down, B up goes out as two batches of two, while A down, B down, A
        // up, B up goes as A down alone and then the other three.
        if (take < heldCount_) {
            ++take;
            while (take < heldCount_ && (held_[take].flags & kKeyUp)) ++take;
        }
        records.clear();
        for (std::size_t i = 0; i < take; ++i) records.push_back(ReplayRecord(held_[i]));
        Remove(take);
        if (reheldCount_ > 0) reheldCount_ = reheldCount_ > take ? reheldCount_ - take : 0;
        if (heldCount_ == 0) {
            records.push_back(MakeMarkerRecord(kReplayEndMarkerTag));
            // Set before Send, because OnReplayEndMarker ignores a marker that arrives while this
            // is false.
            replayInFlight_ = true;
        }
        latestReplayBatch_ = now;
        if (!records.empty()) sink.Send(records);
        if (typingDelay_.count() != 0 || take == 0) return true;
    }
}

TypingGuard::UpkeepResult TypingGuard::Upkeep(InputTime now, bool replayTimerRunning, IInputSink& sink) {
    UpkeepResult result;
    if (!replayTimerRunning) ReplayHeldBackKeys(now, sink);
    // With a 50 ms typing delay, silence ends typing after 550 ms; the 10-second limit counts from
    // StartTyping and applies even while output continues.
    if (typing_ && (now - latestOwnOutput_ >= kSilenceLimit + typingDelay_ || now - typingStarted_ >= kTypingLimit))
        result.startReplayTimer = EndTyping();
    if (replayInFlight_ && now - latestReplayBatch_ >= kReplayEndLimit) {
        replayInFlight_ = false;
        if (!typing_ && heldCount_ == 0) Reset();
    }
    result.keepUpkeepTimer = typing_ || replayPending_;
    return result;
}

void TypingGuard::Flush(IInputSink& sink) {
    std::vector<InputRecord> records;
    records.reserve(heldCount_);
    for (std::size_t i = 0; i < heldCount_; ++i) records.push_back(ReplayRecord(held_[i]));
    // Removing the entries brings their waiting_ counts back to zero, which Reset does not do. All
    // state is settled before Send, so a hook call caused by the send finds the guard idle.
    Remove(heldCount_);
    reheldCount_ = 0;
    typing_ = false;
    replayInFlight_ = false;
    Reset();
    if (!records.empty()) sink.Send(records);
}

}  // namespace vn::input
