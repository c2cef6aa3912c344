// The text formats of gesture_profile.dat, minimized_tray.dat and hidden_windows.dat.
#include "Storage/StateFiles.h"

#include <gtest/gtest.h>

namespace vn::config {
namespace {

// An id of another type, a missing key and broken TOML all read as the empty id, the same as no
// profile. The caller gets no error to handle.
TEST(StateFiles, GestureProfileIdRoundTripsAndAnythingElseReadsAsNone) {
    const std::string written = FormatGestureProfileState("travel");
    EXPECT_EQ(written.rfind("# Vantrel gesture profile state -- deliberately kept\n"
                            "# separate from config.toml (see Config\\GestureProfileState\n"
                            "# for why). Regenerated in full on every save.\n\n",
                            0),
              0u);
    const struct {
        const char* name;
        std::string text;
        std::string id;
    } kRows[] = {
        {"written by the program", written, "travel"},
        {"no profile", FormatGestureProfileState(""), ""},
        {"an integer id", "active_profile_id = 5\n", ""},
        {"no key", "other = 'x'\n", ""},
        {"not TOML", "active_profile_id = 'unterminated\n", ""},
        {"empty file", "", ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseGestureProfileState(row.text, u"C:\\cfg\\gesture_profile.dat"), row.id);
    }
    // The state file lies beside the configuration under a fixed name, whatever the configuration
    // itself is called.
    EXPECT_EQ(GestureProfileStatePath(u"D:\\cfg\\main.toml"), u"D:\\cfg\\gesture_profile.dat");
}

TEST(StateFiles, MinimizedWindowsRoundTripWithNonAsciiTitles) {
    // The second handle has its top bit set. TOML integers are signed 64-bit, so it fits only as
    // -4294967294 and must come back as the same unsigned value. The negative coordinates must
    // keep their sign, and an empty title is allowed.
    const std::vector<MinimizedTrayEntry> entries = {
        {0x1234, u"C:\\Program Files\\Editor\\editor.exe", u"Notizen — Übersicht 日本", -8, -8, 1928, 1048},
        {0xFFFFFFFF00000002ull, u"C:\\x.exe", u"", 0, 0, 0, 0},
    };
    const std::string text = FormatMinimizedTrayState(entries);
    EXPECT_EQ(text.rfind("# Vantrel minimized-to-tray crash-recovery state --\n", 0), 0u);
    EXPECT_NE(text.find("# recoverable if the app is then killed before you restore it.\n\n"), std::string::npos);
    EXPECT_EQ(ParseMinimizedTrayState(text, u""), entries);
}

// Titles and paths are other programs' texts: line breaks and quotes at either end read back the same.
TEST(StateFiles, TitlesThatStartWithALineBreakOrHoldQuotesRoundTrip) {
    // TOML drops a line break directly after an opening triple quote, so the first title would
    // lose its own. Three quotes inside a text would end a string in the same quotes too early,
    // and quotes at the very end run into the closing ones.
    const std::vector<MinimizedTrayEntry> entries = {
        {1, u"C:\\a.exe", u"\nfirst line dropped?", 0, 0, 1, 1},
        {2, u"C:\\b.exe", u"x\n'''y", 0, 0, 1, 1},
        {3, u"C:\\c.exe", u"ends\n''", 0, 0, 1, 1},
        {4, u"C:\\d.exe", u"a\n\"\"\"", 0, 0, 1, 1},
    };
    const std::string text = FormatMinimizedTrayState(entries);
    EXPECT_EQ(ParseMinimizedTrayState(text, u""), entries) << text;
    const std::vector<HiddenWindowEntry> hidden = {{5, u"\nC:\\'''\n.exe"}};
    EXPECT_EQ(ParseHiddenWindowState(FormatHiddenWindowState(hidden), u""), hidden);
}

// An entry needs an integer hwnd and a non-empty exe_path. Other keys fall back to an empty title
// or to 0 when missing, and so does a title of another type.
TEST(StateFiles, MinimizedWindowEntriesWithoutTheirRequiredKeysAreDropped) {
    const struct {
        const char* name;
        std::string text;
        std::vector<MinimizedTrayEntry> entries;
    } kRows[] = {
        {"no exe_path", "[[window]]\nhwnd = 1\n[[window]]\nhwnd = 2\nexe_path = 'b.exe'\n", {{2, u"b.exe", u"", 0, 0, 0, 0}}},
        {"hwnd is a string", "[[window]]\nhwnd = '1'\nexe_path = 'a.exe'\n", {}},
        {"empty exe_path", "[[window]]\nhwnd = 1\nexe_path = ''\n", {}},
        {"missing left reads as 0", "[[window]]\nhwnd = 3\nexe_path = 'c.exe'\ntitle = 't'\ntop = 5\nright = 6\nbottom = 7\n",
         {{3, u"c.exe", u"t", 0, 5, 6, 7}}},
        {"title of another type", "[[window]]\nhwnd = 4\nexe_path = 'd.exe'\ntitle = 12\n", {{4, u"d.exe", u"", 0, 0, 0, 0}}},
        {"window is a table", "[window]\nhwnd = 1\nexe_path = 'a.exe'\n", {}},
        {"elements that are no tables", "window = [1, 'x']\n", {}},
        {"not TOML", "[[window]\n", {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseMinimizedTrayState(row.text, u""), row.entries);
    }
}

TEST(StateFiles, HiddenWindowsRoundTripAndNeedHandleAndPath) {
    const std::vector<HiddenWindowEntry> entries = {{0x10, u"C:\\a.exe"}, {0x20, u"C:\\Ärger\\b.exe"}};
    const std::string text = FormatHiddenWindowState(entries);
    EXPECT_EQ(text.rfind("# Vantrel crash-recovery state for windows a script hid with WindowHide --\n", 0), 0u);
    EXPECT_EQ(ParseHiddenWindowState(text, u""), entries);
    // Of the four entries the first lacks the path, the second the handle, and the third has a
    // number as its path. Only the one with handle 4 is complete.
    EXPECT_EQ(ParseHiddenWindowState("[[window]]\nhwnd = 1\n[[window]]\nexe_path = 'a.exe'\n"
                                     "[[window]]\nhwnd = 2\nexe_path = 3\n[[window]]\nhwnd = 4\nexe_path = 'd.exe'\n",
                                     u""),
              (std::vector<HiddenWindowEntry>{{4, u"d.exe"}}));
}

TEST(StateFiles, EmptyListsStillWriteTheHeaderAndAnEmptyArray) {
    // Both formats keep their entries under the same key, window, so the minimized-window parser
    // can check both empty texts.
    for (const std::string& text : {FormatMinimizedTrayState({}), FormatHiddenWindowState({})}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind("# Vantrel", 0), 0u);
        // The empty array is written out, so an empty list is a stated value and not just an
        // absent key.
        EXPECT_NE(text.find("window = []"), std::string::npos);
        EXPECT_TRUE(ParseMinimizedTrayState(text, u"").empty());
    }
}

}  // namespace
}  // namespace vn::config
