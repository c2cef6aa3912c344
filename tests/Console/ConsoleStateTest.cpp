// console.toml: the header bytes, the keys by type, the rectangle that counts only whole, the ratio read
// from outside input, and the round trip through the written text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Console/ConsoleState.h"

namespace vn::app {
namespace {

// Checks how console state becomes TOML text and comes back, with no file involved. Write turns a
// ConsoleState into text and ParseText reads one, putting the default in place of a value it
// cannot use. SameConsoleState is the yardstick for most round trips, so one test covers its own
// rule about rectangles. ConsoleStateText keeps a current state on top of these functions and
// reports whether a text could be read.
TEST(ConsoleSettingsStore, DefaultStateWritesHeaderAndDefaults) {
    const std::string text = ConsoleSettingsStore::Write(ConsoleState());
    // A search from the back limited to position 0 can only match at the very start, so this asks
    // whether the text begins with the header.
    EXPECT_EQ(text.rfind(
                  "# Vantrel diagnostic console state\n"
                  "# Regenerated on every save -- the Script tab's typed text, kept separate\n"
                  "# from config.toml (see App\\Diagnostics\\ConsoleSettingsStore for why).\n"
                  "\n",
                  0),
              0u);
    // The ratio is a float written as a double: 0.7f is really 0.69999998807..., and that is what
    // the file shows.
    EXPECT_NE(text.find("script_split_ratio = 0.699999988079071"), std::string::npos) << text;
    EXPECT_NE(text.find("show_script_console = true"), std::string::npos);
    EXPECT_NE(text.find("selected_tab = 0"), std::string::npos);
    // Without a rectangle no key starting with window_ is written, and that includes
    // window_maximized.
    EXPECT_EQ(text.find("window_"), std::string::npos);
}

TEST(ConsoleSettingsStore, RoundTripKeepsEveryField) {
    ConsoleState state;
    state.scriptText = "UtilityPrint(\"done\")\n\"quoted\" \xC3\xA9";
    state.windowLeft = -1200;
    state.windowTop = 40;
    state.windowRight = 300;
    state.windowBottom = 900;
    state.windowMaximized = true;
    state.hasWindowRect = true;
    state.selectedTab = 2;
    state.showScriptConsole = false;
    // A quarter is exact in binary, so the ratio can be compared without a tolerance after the
    // trip through text.
    state.scriptSplitRatio = 0.25f;
    const ConsoleState back = ConsoleSettingsStore::ParseText(ConsoleSettingsStore::Write(state));
    EXPECT_TRUE(SameConsoleState(state, back));
    EXPECT_EQ(back.scriptText, state.scriptText);

    ConsoleState noRect;
    noRect.windowLeft = 5;  // not written without hasWindowRect
    const ConsoleState noRectBack = ConsoleSettingsStore::ParseText(ConsoleSettingsStore::Write(noRect));
    EXPECT_FALSE(noRectBack.hasWindowRect);
    // The 5 was dropped on writing, so the field comes back as its default 0.
    EXPECT_EQ(noRectBack.windowLeft, 0);
}

struct ParseCase {
    const char* text;
    bool hasRect;
    bool maximized;
    std::int32_t tab;
    bool showPane;
    float ratio;
};

TEST(ConsoleSettingsStore, ParseReadsEachKeyByType) {
    // Unreadable text gives the defaults. The rectangle needs all four edges, and without it
    // window_maximized is ignored too. Numbers and booleans stand in for each other, so 4.0 and
    // true are edges and 0 hides the pane, but strings do not count. A tab must be whole, yet 7 is
    // kept as read.
    const ParseCase cases[] = {
        {"", false, false, 0, true, 0.7f},
        {"not toml [", false, false, 0, true, 0.7f},
        {"window_left = 1\nwindow_top = 2\nwindow_right = 3\nwindow_maximized = true", false, false, 0, true, 0.7f},
        {"window_left = 1\nwindow_top = 2\nwindow_right = 3\nwindow_bottom = 4.0\nwindow_maximized = 1", true, true, 0, true,
         0.7f},
        {"window_left = 1\nwindow_top = 2\nwindow_right = 3\nwindow_bottom = '4'", false, false, 0, true, 0.7f},
        {"window_left = 1\nwindow_top = 2\nwindow_right = true\nwindow_bottom = 4\nwindow_maximized = 'x'", true, false, 0,
         true, 0.7f},
        {"selected_tab = 7", false, false, 7, true, 0.7f},
        {"selected_tab = 'two'", false, false, 0, true, 0.7f},
        {"selected_tab = 2.5", false, false, 0, true, 0.7f},
        {"show_script_console = 0", false, false, 0, false, 0.7f},
        {"show_script_console = 'no'", false, false, 0, true, 0.7f},
        {"script_split_ratio = 1", false, false, 0, true, 1.0f},
        {"script_split_ratio = 'half'", false, false, 0, true, 0.7f},
        {"script_split_ratio = nan", false, false, 0, true, 0.7f},
        {"script_split_ratio = inf", false, false, 0, true, 0.7f},
        {"script_split_ratio = 1e30", false, false, 0, true, 1e30f},
        {"script_split_ratio = 9007199254740993", false, false, 0, true, 0.7f},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ConsoleState state = ConsoleSettingsStore::ParseText(c.text);
        EXPECT_EQ(state.hasWindowRect, c.hasRect);
        EXPECT_EQ(state.windowMaximized, c.maximized);
        EXPECT_EQ(state.selectedTab, c.tab);
        EXPECT_EQ(state.showScriptConsole, c.showPane);
        // The ratio is not clamped on reading, so 1e30 stays; the layout limits it. NaN, infinity
        // and 9007199254740993, which is 2^53 + 1 and has no exact double, fall back to 0.7.
        EXPECT_EQ(state.scriptSplitRatio, c.ratio);
        EXPECT_TRUE(std::isfinite(state.scriptSplitRatio));
    }
}

TEST(ConsoleSettingsStore, CoordinatesKeepTheirLow32Bits) {
    const ConsoleState state = ConsoleSettingsStore::ParseText(
        "window_left = 4294967297\nwindow_top = -1\nwindow_right = 2147483648\nwindow_bottom = 1e300");
    EXPECT_FALSE(state.hasWindowRect);  // 1e300 is no integer
    const ConsoleState wrapped =
        ConsoleSettingsStore::ParseText("window_left = 4294967297\nwindow_top = -1\nwindow_right = 2147483648\nwindow_bottom = 0");
    ASSERT_TRUE(wrapped.hasWindowRect);
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1. 2147483648 is 2^31, which read as a signed
    // 32-bit number is the smallest one.
    EXPECT_EQ(wrapped.windowLeft, 1);
    EXPECT_EQ(wrapped.windowTop, -1);
    EXPECT_EQ(wrapped.windowRight, INT32_MIN);
    EXPECT_FALSE(wrapped.windowMaximized);
}

TEST(ConsoleSettingsStore, HugeFiniteRatioStaysFinite) {
    const ConsoleState state = ConsoleSettingsStore::ParseText("script_split_ratio = 1e300");
    // 1e300 fits a double but is far beyond a float's largest value of about 3.4e38. The test asks
    // only for a finite result and leaves its value open.
    EXPECT_TRUE(std::isfinite(state.scriptSplitRatio));
}

TEST(ConsoleStateText, LoadsTextAndFallsBackToDefaults) {
    ConsoleStateText store;
    EXPECT_TRUE(store.LoadStateText("selected_tab = 1\nscript_text = 'x'"));
    EXPECT_EQ(store.State().selectedTab, 1);
    EXPECT_EQ(store.CurrentStateText(), ConsoleSettingsStore::Write(store.State()));
    // A text that cannot be read replaces the state with the defaults; tab 1 from the load before
    // does not survive.
    EXPECT_FALSE(store.LoadStateText("= broken"));
    EXPECT_TRUE(SameConsoleState(store.State(), ConsoleState()));
    EXPECT_EQ(store.DefaultStateText(), ConsoleSettingsStore::Write(ConsoleState()));
}

TEST(ConsoleState, SameIgnoresTheRectangleWhenNeitherHasOne) {
    ConsoleState a;
    ConsoleState b;
    b.windowLeft = 9;
    EXPECT_TRUE(SameConsoleState(a, b));
    a.hasWindowRect = b.hasWindowRect = true;
    EXPECT_FALSE(SameConsoleState(a, b));
    // Copying a makes the two equal again, so the ratio is the only difference left for the last
    // check.
    b = a;
    b.scriptSplitRatio = 0.5f;
    EXPECT_FALSE(SameConsoleState(a, b));
}

// The Script tab's typed text is kept to the byte whatever it starts or ends with; a text that the TOML
// library's formatter wrote as an unreadable file must leave the other settings readable too.
TEST(ConsoleSettingsStore, TheTypedTextRoundTripsWhateverItHolds) {
    // The parser sees a quoted key and a one-line string with an escaped line feed, so the value
    // starts and ends with a newline.
    const ConsoleState fromFile = ConsoleSettingsStore::ParseText("\"script_text\"=\"\\n\"");
    ASSERT_EQ(fromFile.scriptText, "\n");
    EXPECT_EQ(ConsoleSettingsStore::ParseText(ConsoleSettingsStore::Write(fromFile)).scriptText, "\n");

    // These texts are awkward for TOML's multi-line strings: a newline right after the opening
    // quotes is dropped, three quotes in a row end the string, and a quote at the end runs into
    // the closing ones. The others hold CR LF or end in a newline.
    const std::string kTexts[] = {"\n", "\nUtilityPrint(1);", "x\n'''y", "a\nb'", "a\nb''", "'''\n'''",
                                  "a\n\"\"\"", "\r\nx\r\n", "end\n"};
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        ConsoleState state;
        state.scriptText = text;
        // A tab other than the default shows that the rest of the file was read as well; an
        // unreadable file would bring back 0.
        state.selectedTab = 2;
        const std::string written = ConsoleSettingsStore::Write(state);
        const ConsoleState back = ConsoleSettingsStore::ParseText(written);
        EXPECT_TRUE(SameConsoleState(state, back)) << written;
        EXPECT_EQ(back.scriptText, text) << written;
    }
}

}  // namespace
}  // namespace vn::app
