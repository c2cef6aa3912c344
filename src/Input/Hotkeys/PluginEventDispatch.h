#pragma once
// A plugin event's way to its action: the same gates as a registered hotkey (nothing runs after the
// recovery, during a capture or a macro recording, in training, while disabled or suspended, or without
// a group index), the plugin_event trigger of the foreground window's groups matched byte for byte on
// source and event name, and a run whose context carries the event's values.
//
// Thread: the caller's (the main thread, when the plugin host hands an event over).
#include <optional>
#include <string_view>
#include <vector>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/Hotkeys/HotkeyDispatchAction.h"
#include "Input/Hotkeys/RegisteredHotkeyHandler.h"

namespace vn::input {

// Nothing when the state lets nothing run or no trigger matches.
std::optional<TriggeredRun> MakePluginEventRun(const config::Settings& settings, const ApplicationGroupIndex* index,
                                               const HotkeyManagerState& state, const ActiveProfile& profile,
                                               WindowHandle foreground, std::string_view source,
                                               std::string_view event, std::vector<config::PluginEventValue> values);

}  // namespace vn::input
