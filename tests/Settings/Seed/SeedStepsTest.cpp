// The step-program templates and the two fixed documents of the seed, byte for byte.
#include <gtest/gtest.h>

#include "Settings/Seed/SeedSteps.h"

namespace vn::config {
namespace {

// The expected documents are written out in full, so a changed space, blank line or step number
// fails. An empty extra argument leaves just "$window" in args, while "true" is added without
// quotes, as a boolean. MakeCallStepsText puts its argument in quotes, and an empty one gives an
// empty list.
TEST(SeedSteps, TemplatesWriteTheirDocumentsByteForByte) {
    const struct {
        const char* name;
        std::string actual;
        std::string_view expected;
    } kRows[] = {
        {"key combination", MakeKeyComboStepsText("^{PGUP}"),
         "[[steps]]\nid = 1\nop = \"call\"\nfn = \"KeyboardPressKeyCombo\"\nargs = [\"^{PGUP}\"]\n"},
        {"window call without an extra argument", MakeWindowCallStepsText("WindowMinimize", ""),
         "[[steps]]\nid = 1\nop = \"set\"\nlocal = \"window\"\ncall = { fn = \"ContextGetWindow\", args = [] }\n\n"
         "[[steps]]\nid = 2\nop = \"call\"\nfn = \"WindowMinimize\"\nargs = [\"$window\"]\n"},
        {"window call with true", MakeWindowCallStepsText("WindowSendToNextMonitor", "true"),
         "[[steps]]\nid = 1\nop = \"set\"\nlocal = \"window\"\ncall = { fn = \"ContextGetWindow\", args = [] }\n\n"
         "[[steps]]\nid = 2\nop = \"call\"\nfn = \"WindowSendToNextMonitor\"\nargs = [\"$window\", true]\n"},
        {"call without an argument", MakeCallStepsText("UIShowSettings", ""),
         "[[steps]]\nid = 1\nop = \"call\"\nfn = \"UIShowSettings\"\nargs = []\n"},
        {"call with one text", MakeCallStepsText("ShellRun", "explorer"),
         "[[steps]]\nid = 1\nop = \"call\"\nfn = \"ShellRun\"\nargs = [\"explorer\"]\n"},
        {"maximize or restore", std::string(kMaximizeOrRestoreStepsText),
         "[[steps]]\nid = 1\nop = \"set\"\nlocal = \"window\"\ncall = { fn = \"ContextGetWindow\", args = [] }\n\n"
         "[[steps]]\nid = 2\nop = \"if\"\ncondition = { fn = \"WindowIsMaximized\", args = [\"$window\"] }\n\n"
         "[[steps]]\nid = 3\nop = \"call\"\nfn = \"WindowRestore\"\nargs = [\"$window\"]\n\n"
         "[[steps]]\nid = 4\nop = \"else\"\n\n"
         "[[steps]]\nid = 5\nop = \"call\"\nfn = \"WindowMaximize\"\nargs = [\"$window\"]\n\n"
         "[[steps]]\nid = 6\nop = \"end_if\"\n"},
        {"type a shrug", std::string(kTypeShrugStepsText),
         "[[steps]]\nid = 1\nop = \"call\"\nfn = \"KeyboardTypeText\"\nargs = [\"\u00AF\\\\_(\u30C4)_/\u00AF\"]\n"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

// Counts the fixed text around the combination, line feeds included. The four lines before args
// take 10 + 7 + 12 + 29 = 58 characters, and the start of the args line up to its opening quote
// takes 9, which makes 67. With the 7 characters of the combination and the 3 after it, the
// document has 77.
TEST(SeedSteps, AKeyCombinationDocumentHas67CharactersBeforeTheCombination) {
    const std::string text = MakeKeyComboStepsText("^{PGUP}");
    EXPECT_EQ(text.find("^{PGUP}"), 67u);
    EXPECT_EQ(text.size(), 67u + 7u + 3u);  // the combination, then "]" with its quote and the line feed
}

// The four backslashes in the literal below are two in the document, where the first escapes the
// second, so the typed text has one.
TEST(SeedSteps, TheShrugIsStoredInUtf8WithItsBackslashEscaped) {
    // The bytes are spelled out as the UTF-8 forms of U+00AF and U+30C4, so this check does not
    // depend on the character set the compiler uses for ordinary literals.
    const std::string_view macron = "\xC2\xAF";
    const std::string_view tsu = "\xE3\x83\x84";
    const std::string expected = std::string(macron) + "\\\\_(" + std::string(tsu) + ")_/" + std::string(macron);
    EXPECT_NE(kTypeShrugStepsText.find("args = [\"" + expected + "\"]\n"), std::string_view::npos);
}

}  // namespace
}  // namespace vn::config
