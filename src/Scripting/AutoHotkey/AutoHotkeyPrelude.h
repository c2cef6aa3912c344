#pragma once
// The text that an AutoHotkey run starts with: one assignment of a VN_ variable per line (CR LF) that
// hands the trigger's data to the user's AutoHotkey v2 code, followed directly by that code.
//
// Pure functions: safe on any thread.
#include <string>
#include <string_view>

#include "Settings/TriggerContext.h"

namespace vn::scripting {

// The prelude lines of the trigger: the action and group names and the trigger kind always, then the
// variables of the kind (none for folder watches, serial monitors and runs without a trigger).
std::u16string BuildAutoHotkeyPrelude(const config::TriggerContext& trigger);

// The text as the inside of a quoted AutoHotkey string: tab, line feed, carriage return, backtick, double
// quote and semicolon get a backtick escape (`t `n `r `` `" `;), everything else is copied. The semicolon
// is escaped because the engine reads " ;" as the start of a comment in some positions; "`;" reads back
// as ";" everywhere.
std::u16string EscapeAutoHotkeyText(std::u16string_view text);

// A plugin event value as an AutoHotkey literal.
std::u16string AutoHotkeyLiteral(const config::PluginEventValue& value);

// A double as AutoHotkey reads a real: the shortest round-trip digits, always with a fraction ("2.0"),
// an exponent as "e20"; "0.0" for infinities and NaN.
std::u16string AutoHotkeyRealLiteral(double value);

// The button names of the prelude by the trigger's button code: 1 right, 2 middle, 3 x1, 4 x2, 5 key,
// everything else left.
std::u16string_view AutoHotkeyButtonName(config::ButtonNumber button);

}  // namespace vn::scripting
