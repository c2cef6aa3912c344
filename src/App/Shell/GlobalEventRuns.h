#pragma once
// The global events the shell itself raises: the Load and Unload scripts, the Load event again after an
// applied configuration, a device arrival or removal, a change of the foreground window. Each runs the
// first event of its kind, and only when that event is enabled.
#include "App/Shell/OverlayZOrder.h"
#include "Settings/GlobalEvent.h"
#include "Settings/Settings.h"

namespace vn::app {

// The first event of the kind in the settings' list; null when the list has none.
const config::GlobalEvent* FirstGlobalEvent(const config::Settings& settings, config::GlobalEventKind kind);

// Disabled by the user or a script (1) or suspended for a focused application group (2); every other
// state, the one that lets the next draw press through (3) among them, counts as enabled.
inline bool CountsAsEnabled(EnabledState state) { return state != 1 && state != 2; }

// The event a fire-and-forget occasion runs now: the first of its kind when it is enabled and the program
// counts as enabled; null otherwise.
const config::GlobalEvent* GlobalEventToRun(const config::Settings& settings, config::GlobalEventKind kind,
                                            EnabledState state);

}  // namespace vn::app
