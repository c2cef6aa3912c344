#pragma once
// The steps documents of the seed actions: three templates and two fixed documents, in the layout the
// configuration keeps them in (one [[steps]] table per step, one key per line, a blank line between
// steps, a line feed after every line).
//
// The templates insert their pieces as they are, without TOML escaping: they are meant only for the
// seed's own constants, none of which holds a double quote or a backslash. Never pass them user text.
#include <string>
#include <string_view>

namespace vn::config {

// One step calling KeyboardPressKeyCombo with `combination` (such as "^C" or "{F5}").
std::string MakeKeyComboStepsText(std::string_view combination);

// Two steps: the window of the trigger into the local `window` (ContextGetWindow), then `builtin` called
// with "$window" and, when `extraArgument` is not empty, that TOML value after it.
std::string MakeWindowCallStepsText(std::string_view builtin, std::string_view extraArgument);

// One step calling `builtin` with no argument when `argument` is empty, else with it as one text.
std::string MakeCallStepsText(std::string_view builtin, std::string_view argument);

// Maximizes the window of the trigger, or restores it when it is maximized.
extern const std::string_view kMaximizeOrRestoreStepsText;
// Types the shrug "¯\_(ツ)_/¯" (the backslash written escaped), in UTF-8.
extern const std::string_view kTypeShrugStepsText;

}  // namespace vn::config
