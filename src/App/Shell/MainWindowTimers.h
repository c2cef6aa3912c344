#pragma once
// The main window's timers. The ids are fixed: other parts of the program start and stop them by number.
#include <chrono>
#include <cstdint>

namespace vn::app {

enum class MainWindowTimer : std::uintptr_t {
    Settle = 1,             // after a display, device or power change: restart the input side (750 ms)
    TrayClick = 2,          // a single click on the tray icon toggles after the double-click time
    MinimizedUpkeep = 3,    // windows minimized to the tray (5000 ms)
    MacroStart = 5,         // the macro recording starts after its notice's delay
    HookHealth = 6,         // hooks the system dropped are reinstalled (200 ms)
    FullScreenPoll = 7,     // the foreground window entered or left full screen (1000 ms)
    TypedOutputGuard = 8,   // the program's own typed output (100 ms)
    HeldKeyReplay = 9,      // keys held back during typed output are replayed
    HiddenUpkeep = 10,      // windows hidden by scripts (5000 ms)
    ForegroundRetry = 11,   // a foreground change looked at again (100 ms)
};

constexpr std::uintptr_t TimerId(MainWindowTimer timer) { return static_cast<std::uintptr_t>(timer); }

inline constexpr std::chrono::milliseconds kSettleDelay{750};
inline constexpr std::chrono::milliseconds kTypedOutputGuardInterval{100};
inline constexpr std::chrono::milliseconds kMinimumReplayDelay{10};

}  // namespace vn::app
