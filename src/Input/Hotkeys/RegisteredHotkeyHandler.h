#pragma once
// The decision of the WM_HOTKEY handler: what a registered hotkey id means now (the stop-all hotkey, the
// stop of a macro recording, or a trigger hotkey that may run), with the key-repeat guard that lets a held
// hotkey run its action once. The system repeats WM_HOTKEY while a key is held on some platforms even
// with MOD_NOREPEAT, so the guard decides from what the keyboard hook saw: a press after the key was
// released, or one that came later than the auto-repeat delay.
//
// Thread: main (the handler, the poll timer and the keyboard hook all run there).
#include <cstdint>
#include <optional>
#include <vector>

#include "Input/Hotkeys/HotkeyLookup.h"

namespace vn::input {

enum class HotkeyOutcome : std::uint8_t {
    StopAll = 0,        // id 1: recovery, then stop every action
    StopRecording = 1,  // id 2: the macro recorder stops
    UnknownId = 2,
    NotFromUser = 3,    // recovery holds, or the key's last press was injected input
    Repeat = 4,         // the key is held and no fresh press was seen
    Inactive = 5,       // capture, recording, training, disabled or suspended, or no group index
    Run = 6,            // look the trigger up and run it
    NoAction = 7,       // no trigger applies to the foreground window
};

// What the handler reads of the platform and of the hooks, and how it arms the hook-side guard.
class IHotkeyGuardPlatform {
public:
    virtual ~IHotkeyGuardPlatform() = default;
    virtual bool KeyDown(std::uint32_t virtualKey) = 0;
    // 0 the user, 1 another program, 2 this program.
    virtual std::uint8_t KeyOrigin(std::uint32_t virtualKey) = 0;
    virtual std::uint32_t HookGeneration() = 0;
    // The hook saw a fresh press of the guard key since the guard was armed.
    virtual bool FreshPressSeen() = 0;
    // The system's keyboard delay (0 to 3), nothing when it cannot be read.
    virtual std::optional<std::uint32_t> KeyboardDelay() = 0;
    virtual std::uint32_t TickNow() = 0;
    virtual void ArmHookGuard(std::uint32_t virtualKey, std::uint32_t pressTime, std::uint32_t thresholdMs) = 0;
    virtual void ClearHookGuard() = 0;
    // The 30 ms poll that clears the guard once the key is up; StartPollTimer is idempotent.
    virtual void StartPollTimer() = 0;
    virtual void StopPollTimer() = 0;
};

struct HotkeyManagerState {
    bool disabledByRecovery = false;
    bool captureActive = false;
    bool macroRecording = false;
    bool trainingMode = false;
    std::uint8_t enabledState = 0;  // 1 disabled and 2 suspended let nothing run
    bool hasGroupIndex = false;
};

inline constexpr int kStopAllHotkeyId = 1;
inline constexpr int kMacroStopHotkeyId = 2;
inline constexpr int kFirstTriggerHotkeyId = 100;

// The system's modifier flags for a modifier set (ctrl MOD_CONTROL, shift MOD_SHIFT, alt MOD_ALT, win
// MOD_WIN), with MOD_NOREPEAT added.
std::uint32_t SystemHotkeyModifiers(config::ModifierBits modifiers);

// 650 ms for delay 0, else delay x 250 + 500; unreadable counts as 3, values above 3 as 3.
std::uint32_t RepeatThresholdMs(std::optional<std::uint32_t> keyboardDelay);

class RegisteredHotkeyHandler {
public:
    explicit RegisteredHotkeyHandler(IHotkeyGuardPlatform& platform) : platform_(platform) {}

    // The trigger hotkeys by id (100 and up, in order).
    void SetRegistered(std::vector<HotkeyKey> keys) { registered_ = std::move(keys); }
    const std::vector<HotkeyKey>& Registered() const { return registered_; }
    std::optional<HotkeyKey> KeyOfId(int id) const;

    // Steps up to the lookup; on Run, `key` holds the hotkey to look up.
    HotkeyOutcome Decide(int id, const HotkeyManagerState& state, HotkeyKey& key);
    // After a run was started: the next WM_HOTKEY of this id while the key stays down is a repeat.
    void Arm(int id, HotkeyKey key);
    // The poll timer's tick: clears the guard and stops the timer once the key is up.
    void OnPollTick();
    void Reset();

    int LastId() const { return lastId_; }
    std::uint32_t ThresholdMs() const { return thresholdMs_; }

private:
    void ClearGuard();

    IHotkeyGuardPlatform& platform_;
    std::vector<HotkeyKey> registered_;
    int lastId_ = 0;
    std::uint32_t lastKey_ = 0;
    std::uint32_t lastGeneration_ = 0;
    std::uint32_t thresholdMs_ = 0;
};

}  // namespace vn::input
