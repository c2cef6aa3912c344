/*
 * Builds the step lists of seed actions as TOML text by plain concatenation, without parsing or
 * checking the result. The three functions differ in how they treat arguments: some are put
 * between quotes, one is inserted raw. The fixed documents cover what a single call cannot
 * express, such as a branch.
 */
#include "Settings/Seed/SeedSteps.h"

namespace vn::config {

std::string MakeKeyComboStepsText(std::string_view combination) {
    std::string text = "[[steps]]\nid = 1\nop = \"call\"\nfn = \"KeyboardPressKeyCombo\"\nargs = [\"";
    text += combination;
    text += "\"]\n";
    return text;
}

std::string MakeWindowCallStepsText(std::string_view builtin, std::string_view extraArgument) {
    std::string text =
        "[[steps]]\nid = 1\nop = \"set\"\nlocal = \"window\"\ncall = { fn = \"ContextGetWindow\", args = [] }\n"
        "\n[[steps]]\nid = 2\nop = \"call\"\nfn = \"";
    text += builtin;
    // "$window" reads the local on purpose: this is a reference, not a text that happens to begin with "$".
    text += "\"\nargs = [\"$window\"";
    // Inserted without quotes, unlike the argument of MakeCallStepsText: 10 gives args =
    // ["$window", 10], and a text must bring its own quotes.
    if (!extraArgument.empty()) {
        text += ", ";
        text += extraArgument;
    }
    text += "]\n";
    return text;
}

std::string MakeCallStepsText(std::string_view builtin, std::string_view argument) {
    std::string text = "[[steps]]\nid = 1\nop = \"call\"\nfn = \"";
    text += builtin;
    text += "\"\nargs = [";
    // The quotes make every argument a text: 5 becomes args = ["5"], while an empty one gives args
    // = [].
    if (!argument.empty()) {
        text += '"';
        text += argument;
        text += '"';
    }
    text += "]\n";
    return text;
}

const std::string_view kMaximizeOrRestoreStepsText =
    "[[steps]]\nid = 1\nop = \"set\"\nlocal = \"window\"\ncall = { fn = \"ContextGetWindow\", args = [] }\n"
    "\n[[steps]]\nid = 2\nop = \"if\"\ncondition = { fn = \"WindowIsMaximized\", args = [\"$window\"] }\n"
    "\n[[steps]]\nid = 3\nop = \"call\"\nfn = \"WindowRestore\"\nargs = [\"$window\"]\n"
    "\n[[steps]]\nid = 4\nop = \"else\"\n"
    "\n[[steps]]\nid = 5\nop = \"call\"\nfn = \"WindowMaximize\"\nargs = [\"$window\"]\n"
    "\n[[steps]]\nid = 6\nop = \"end_if\"\n";

// U+00AF, "\\" (one backslash once read), "_(", U+30C4, ")_/", U+00AF.
const std::string_view kTypeShrugStepsText =
    "[[steps]]\nid = 1\nop = \"call\"\nfn = \"KeyboardTypeText\"\nargs = [\"\xC2\xAF\\\\_(\xE3\x83\x84)_/\xC2\xAF\"]\n";

}  // namespace vn::config
