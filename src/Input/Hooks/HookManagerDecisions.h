#pragma once
// The hook manager's decisions that need no platform: what it publishes for the hook procedures from a
// settings snapshot, which hooks its flags want, and when the health check reinstalls them.
//
// Thread: any; pure functions.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Input/Injection/HookThreadSettings.h"
#include "Settings/Settings.h"

namespace vn::input {

struct GlobalMouseMasks {
    std::uint8_t enabled = 0;
    std::uint8_t consume = 0;
    bool operator==(const GlobalMouseMasks&) const = default;
};

// Global events mouse_left, mouse_middle, mouse_right, mouse_x1, mouse_x2, wheel_vertical and
// wheel_horizontal as the hook's bits 0, 2, 1, 3, 4, 5 and 6 (the hook numbers buttons 0 left, 1 right,
// 2 middle); the first entry of a kind counts.
GlobalMouseMasks GlobalMouseEventMasks(const config::Settings& settings);

// Bit b for each configured draw button b (the draw key's slot 5 excluded).
std::uint8_t DrawButtonMask(const config::Settings& settings);

// Without a gesture capture to end them, no press may start a capture: then the draw buttons and the
// draw key are published empty.
HookThreadSettings HookThreadSettingsFrom(const config::Settings& settings, bool gestureCaptureAvailable);

// consume_physical_input_max_seconds as the lease cap: 0 reads as 1, above 86400 as 86400.
std::int64_t MaxLeaseSeconds(std::uint32_t configured);

// The configuration needs the mouse hook (draw buttons or key, an enabled mouse global event, active
// autocorrect, or text expansion with an abbreviation: the mouse hook resets the typed text on presses).
bool MouseFeaturesNeeded(const config::Settings& settings);

// The distinct (key, modifiers) pairs of "unregistered" hotkey triggers of enabled actions in enabled
// groups with hotkeys enabled, in settings order.
std::vector<std::pair<std::uint32_t, config::ModifierBits>> UnregisteredHotkeyPairs(const config::Settings& settings);

struct HookFlags {
    bool started = false;
    bool disabledByRecovery = false;
    bool suspended = false;
    bool trainingMode = false;
    bool macroRecording = false;
    bool pluginPreview = false;
    bool mouseFeaturesNeeded = false;
};
struct WantedHooks {
    bool keyboard = false;
    bool mouse = false;
    bool operator==(const WantedHooks&) const = default;
};
WantedHooks ChooseHooks(const HookFlags& flags);

// Timer 6: reinstall when the gap since the last check is 280 ms or more (capped at the largest 32-bit
// value) and the system saw input more than 50 ms after the hooks' last call. Without a last-input
// time, never.
bool HealthCheckWantsReinstall(std::uint64_t gapMs, std::optional<std::uint32_t> lastInputTick,
                               std::uint32_t lastHookCallTick);

// The active profile's bit: 1, 2, 4 ... by position among the first 64 profiles (the first of equal ids
// keeps its bit); 0 for none or an unknown id.
std::uint64_t ActiveProfileBit(const config::Settings& settings, std::string_view activeProfileId);

}  // namespace vn::input
