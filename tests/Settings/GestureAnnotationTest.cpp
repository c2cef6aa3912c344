/*
 * Checks that AnnotateGestureReferences appends a gesture's name as a comment to lines such as
 * gesture = 'g1' and leaves other text alone. Most tests feed it text directly, with a list of ids
 * and names. The last one drives the whole path: settings are written, printed and annotated, then
 * parsed and read back, and the record must come out equal.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ConfigText.h"
#include "Settings/GestureAnnotation.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

using testing::ParseToml;

GestureDefinition Gesture(std::string id, std::string name) { return GestureDefinition{std::move(id), std::move(name), {}, {}}; }

TEST(GestureAnnotation, ReferenceLines) {
    // Ids repeat here, and the first name that isn't empty wins: g3 gives Three, and g4 gives A,
    // not B. A tab in a name stays, while a newline or other control byte becomes a space, so bad
    // prints with two spaces. A raw newline would end the comment and spill the rest of the name
    // into the document.
    const std::vector<GestureDefinition> gestures = {Gesture("g1", "Swipe\tup\nx"), Gesture("g3", ""), Gesture("g3", "Three"),
                                                     Gesture("g4", "A"), Gesture("g4", "B"), Gesture("bad", "x\x7F\x01y")};
    const struct {
        // A missing space around the equals sign, an unquoted or unclosed id and an unknown id
        // leave the line as it is. The name goes before the line ending, so CRLF survives.
        std::string_view text;
        std::string_view expected;
    } kCases[] = {
        {"gesture = 'g1'", "gesture = 'g1' # Swipe\tup x"},
        {"    gesture = \"g1\"\n", "    gesture = \"g1\" # Swipe\tup x\n"},
        {"\tgesture = 'g3'", "\tgesture = 'g3' # Three"},
        {"gesture = 'g4'", "gesture = 'g4' # A"},
        {"gesture = 'bad'", "gesture = 'bad' # x  y"},
        {"gesture = 'g2'", "gesture = 'g2'"},
        {"gesture = 'g1", "gesture = 'g1"},
        {"gesture='g1'", "gesture='g1'"},
        {"gesture = ", "gesture = "},
        {"gesture = g1", "gesture = g1"},
        {"name = 'gesture = g1'", "name = 'gesture = g1'"},
        {"gesture = 'g1'\r\n", "gesture = 'g1' # Swipe\tup x\r\n"},
        {"a = 1\n\ngesture = 'g1'\n\n", "a = 1\n\ngesture = 'g1' # Swipe\tup x\n\n"},
        {"", ""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(AnnotateGestureReferences(row.text, gestures), row.expected);
    }
}

TEST(GestureAnnotation, NoNamedGesturesLeavesTheTextAlone) {
    EXPECT_EQ(AnnotateGestureReferences("gesture = 'g1'\n", {}), "gesture = 'g1'\n");
    EXPECT_EQ(AnnotateGestureReferences("gesture = 'g1'\n", {Gesture("g1", "")}), "gesture = 'g1'\n");
}

// Lines inside multi-line strings belong to the user's text: scripts, steps, AutoHotkey bodies and notes
// that hold a line like a reference stay exactly as written.
TEST(GestureAnnotation, TextInsideMultiLineStringsIsNeverEdited) {
    const std::vector<GestureDefinition> gestures = {Gesture("g1", "Swipe")};
    // What counts is whether a multi-line string is still open. In the row with escaped quotes the
    // backslash takes one of the three quotes, two are left, and the string goes on. In g1'''' the
    // first quote is text and the other three close the string.
    const struct {
        std::string_view name;
        std::string_view text;
    } kCases[] = {
        {"literal", "a = '''\ngesture = 'g1'\n'''"},
        {"literal on the opening line", "a = '''x\ngesture = 'g1'\n  gesture = \"g1\"'''"},
        {"literal ending in quotes", "a = '''x\ngesture = 'g1''''\n"},
        {"basic", "a = \"\"\"\ngesture = 'g1'\n\"\"\""},
        {"basic with escaped quotes", "a = \"\"\"x\\\"\"\"\ngesture = 'g1'\n\"\"\""},
        {"basic with a line-ending backslash", "a = \"\"\"x \\\ngesture = 'g1'\n\"\"\""},
        {"reference opening a multi-line id", "gesture = '''g1\n'''"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AnnotateGestureReferences(row.text, gestures), row.text);
    }
    // After the string ends, lines are annotated again.
    EXPECT_EQ(AnnotateGestureReferences("a = '''\ngesture = 'g1'\n'''\ngesture = 'g1'\n# gesture = 'x'\n", gestures),
              "a = '''\ngesture = 'g1'\n'''\ngesture = 'g1' # Swipe\n# gesture = 'x'\n");
    // The three quotes follow a #, so they are part of a comment and open no string; the next line
    // is annotated.
    EXPECT_EQ(AnnotateGestureReferences("a = 'it''s' # '''\ngesture = 'g1'", gestures),
              "a = 'it''s' # '''\ngesture = 'g1' # Swipe");
}

// Texts that toml++ alone would not print so that they read back the same.
TEST(GestureAnnotation, BodiesRoundTripByteForByte) {
    const std::vector<GestureDefinition> gestures = {Gesture("g1", "Swipe up")};
    const std::string_view kBodies[] = {
        "gesture = 'g1'\n",
        "\ngesture = 'g1'\n",
        "\n\n  gesture = \"g1\"",
        "line\ngesture = 'g1' ''' more",
        "ends with quote'\ngesture = 'g1''",
        "''\nstarts with quotes",
        "'''",
        "x\n'''",
        "tab\tand \"quotes\" and \\backslash\\\n",
        "carriage\r\nreturns\r\n",
        "control \x01\x1f\x7f\nchars",
        "unicode \u00e9\u4e2d\U0001F600\nline\u2028separator",
        "\"\"\"\n\"\"\"\"",
        "trailing backslash \\\n",
        "\n",
        "\r\n",
        "a\n\"",
    };
    for (const std::string_view text : kBodies) {
        SCOPED_TRACE(text);
        Settings settings;
        // The body goes into three fields, one with an extra newline at the end and one with a
        // newline in front. TOML drops a newline right after an opening triple quote, so a leading
        // one needs care when printed.
        settings.global_before_action = MakeActionBody("script", text);
        settings.global_before_action->ahk_body = std::string(text) + "\n";
        settings.global_events[0].body.steps_body = std::string("\n") + std::string(text);
        std::string previous;
        // The second round prints what the first one read. Equal text shows that repeated saving
        // and loading is stable, with no name comments piling up.
        for (int round = 0; round < 2; ++round) {
            const std::string printed = AnnotateGestureReferences(
                std::string(kConfigHeaderComment) + PrintTomlDocument(WriteSettings(settings)), gestures);
            Settings read;
            ConfigIssueList issues;
            bool rewrite = false;
            ReadSettings(ParseToml(printed), read, issues, rewrite);
            ASSERT_EQ(read, settings) << printed;
            EXPECT_TRUE(issues.empty());
            if (round == 1) { EXPECT_EQ(printed, previous); }
            previous = printed;
            settings = std::move(read);
        }
    }
}

}  // namespace
}  // namespace vn::config
