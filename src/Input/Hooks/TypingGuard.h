#pragma once
// Holds the user's keys back while the program types a replacement and gives them back afterwards, in
// the order typed and with the modifiers they were typed with, so that real keys never interleave with
// the program's output. Driven by the keyboard hook (holding, the completion and end-of-replay
// markers), by the mouse hook (a button press stops holding new keys) and by two main-window timers:
// the 100-ms upkeep and the replay, which sends one press with its releases per tick at the typing
// speed (everything at once without a typing delay).
//
// Thread: main only (hooks and timers). The clock and the input sink are passed in.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "Input/Injection/HookSharedState.h"
#include "Input/Injection/InputSink.h"
#include "Input/InputEvent.h"

namespace vn::input {

class TypingGuard {
public:
    static constexpr std::size_t kCapacity = 512;
    // Without own output for this long (plus the typing delay) the program's output counts as finished.
    static constexpr std::chrono::milliseconds kSilenceLimit{500};
    static constexpr std::chrono::seconds kTypingLimit{10};
    static constexpr std::chrono::milliseconds kReplayEndLimit{500};

    static constexpr std::uint8_t kKeyUp = 0x1;
    static constexpr std::uint8_t kExtended = 0x2;
    static constexpr std::uint8_t kAlreadyDown = 0x4;
    struct HeldKey {
        std::uint8_t virtualKey = 0;
        std::uint8_t flags = 0;  // kKeyUp, kExtended, kAlreadyDown
        std::uint16_t scanCode = 0;
        std::uint8_t modifiers = 0;
    };

    // The hook's typing state: the program types or held keys wait for their replay.
    bool Active() const noexcept { return typing_ || replayPending_; }
    bool Typing() const noexcept { return typing_; }
    bool ReplayPending() const noexcept { return replayPending_; }
    bool ReplayInFlight() const noexcept { return replayInFlight_; }
    bool HoldAll() const noexcept { return holdAll_; }
    std::size_t HeldCount() const noexcept { return heldCount_; }
    const HeldKey& Held(std::size_t index) const noexcept { return held_[index]; }

    // The typing delay (type_text_inter_char_delay_ms) lengthens the silence limit.
    void SetTypingDelay(std::chrono::milliseconds delay) noexcept { typingDelay_ = delay; }

    // The press that completed an abbreviation or a word: the program starts typing. True when the
    // upkeep timer must be started.
    bool StartTyping(InputTime now) noexcept;
    // A key the program sent with the ordinary tag.
    void NoteOwnOutput(InputTime now) noexcept {
        if (typing_) latestOwnOutput_ = now;
    }
    // A completion marker. True when the replay timer must be started.
    bool OnCompletionMarker() noexcept;
    void OnReplayEndMarker() noexcept;
    // A user key while Active(): true when it is held (and must be swallowed).
    bool TryHold(const HeldKey& key, bool replayed) noexcept;
    // A mouse-button press while Active(): later keys pass at once.
    void OnMouseButtonPress() noexcept {
        if (Active()) holdAll_ = false;
    }

    // The replay timer's body: true while a replay is pending.
    bool ReplayHeldBackKeys(InputTime now, IInputSink& sink);
    struct UpkeepResult {
        bool startReplayTimer = false;
        bool keepUpkeepTimer = true;
    };
    // The upkeep timer's body; `replayTimerRunning` says whether the replay timer runs.
    UpkeepResult Upkeep(InputTime now, bool replayTimerRunning, IInputSink& sink);
    // The keyboard hook goes: every held key is sent as it was typed and the guard starts over.
    void Flush(IInputSink& sink);

private:
    void Reset() noexcept;
    bool Insert(std::size_t position, const HeldKey& key) noexcept;
    std::size_t HeldPressCount(std::uint8_t withKey) const noexcept;
    // Typing ended (marker or time-out): true when the replay timer must start.
    bool EndTyping() noexcept;

    void Remove(std::size_t count) noexcept;

    std::array<HeldKey, kCapacity> held_{};
    std::size_t heldCount_ = 0;
    // How many entries of each key wait in held_: once holding everything has ended, a key that still
    // has entries waiting is held too, so the application never gets a key's later press before its
    // earlier press and release.
    std::array<std::uint16_t, 256> waiting_{};
    std::size_t reheldCount_ = 0;
    KeySetSnapshot heldPresses_;
    bool typing_ = false;
    bool replayPending_ = false;
    bool replayInFlight_ = false;
    bool holdAll_ = true;
    InputTime typingStarted_{};
    InputTime latestOwnOutput_{};
    InputTime latestReplayBatch_{};
    std::chrono::milliseconds typingDelay_{0};
};

}  // namespace vn::input
