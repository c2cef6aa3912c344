/*
 * Checks the table of windows hidden behind tray icons, run against a fake platform that records
 * icons, timers, saves and window changes. RestoreAfterRestart comes first: it gives the table its
 * owner window and state file and takes back windows saved by an earlier run. Minimize then adds
 * an icon, saves the entry and hides the window, and a button release on the icon undoes this. A
 * timer runs while entries exist, and Upkeep drops those whose window is gone. The table must also
 * destroy each icon it was given to own, even when it refuses the request.
 */
#include "App/Shell/MinimizedToTrayWindows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "App/Shell/FakeShellWindowPlatform.h"
#include "Support/CapturedLines.h"

namespace vn::app::testing {
namespace {

using vn::testing::CapturedLines;

// H turns a number into a handle, and the same number turns up as hwnd in the saved entries: kA is
// saved as 0x10.
const WindowHandle kOwner = FakeShellWindowPlatform::H(1);
const WindowHandle kA = FakeShellWindowPlatform::H(0x10);
const WindowHandle kB = FakeShellWindowPlatform::H(0x20);
const std::u16string kState = u"C:\\cfg\\minimized_tray.dat";
// Mouse messages passed to the icon callback. The two releases restore a window; the press and the
// move are ignored.
constexpr std::uint32_t kLeftUp = 0x0202, kRightUp = 0x0205, kLeftDown = 0x0201, kMouseMove = 0x0200;

// The owned flag says whether the table must destroy the icon. By default there is no icon and
// nothing to destroy.
MinimizeRequest Request(WindowHandle window, IconHandle icon = nullptr, bool owned = false) {
    return {window, icon, owned, u"C:\\Apps\\tool.exe", u"Tool", {10, 20, 310, 220}};
}

class MinimizedToTrayTest : public ::testing::Test {
protected:
    // Needed before Minimize, which hides nothing until the table has an owner.
    void Ready() { table.RestoreAfterRestart(kOwner, kState); }
    // Indexing creates an empty list when there is none, so a file never written and an emptied
    // one look alike here.
    std::vector<config::MinimizedTrayEntry>& File() { return fake.minimizedFiles[kState]; }
    bool Logged(const std::string& line) const { return std::ranges::find(fake.log, line) != fake.log.end(); }

    FakeShellWindowPlatform fake;
    // Declared after the fake it refers to, so it is destroyed first.
    MinimizedToTrayWindows table{fake};
};

TEST(MakeTitleTooltip, KeepsShortTitlesAndCutsLongOnesBeforeTheEllipsis) {
    // The text has 123 + 2 + 20 = 145 units, so it must be cut. The limit of 127 leaves 124 units
    // before the three dots, and the 124th would be the first half of the pair. The cut moves back
    // by one, giving 123 + 3 = 126 units.
    const std::u16string pairAtCut = std::u16string(123, u'a') + u"\U0001F600" + std::u16string(20, u'b');
    const struct {
        const char* name;
        std::u16string title;
        std::u16string expected;
    } rows[] = {
        {"127 kept", std::u16string(127, u'x'), std::u16string(127, u'x')},
        {"128 cut", std::u16string(128, u'x'), std::u16string(124, u'x') + u"..."},
        {"200 cut", std::u16string(200, u'x'), std::u16string(124, u'x') + u"..."},
        // Units 123 and 124 are a surrogate pair: the high half is not kept alone.
        {"pair at the cut", pairAtCut, std::u16string(123, u'a') + u"..."},
        {"empty", u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MakeTitleTooltip(row.title, u"..."), row.expected);
    }
    // An ellipsis that leaves no room still gives at most 127 units.
    EXPECT_EQ(MakeTitleTooltip(std::u16string(200, u'x'), std::u16string(200, u'.')).size(), 127u);
}

TEST_F(MinimizedToTrayTest, MinimizeRecordsAndSavesBeforeItHides) {
    fake.Add(kA);
    Ready();
    fake.log.clear();
    table.Minimize(Request(kA, FakeShellWindowPlatform::H(0x77), true));
    // Saving before hiding means that a crash between the two steps leaves a record of the window
    // instead of a hidden window nobody knows about. In the log, w16 is handle 0x10 in decimal,
    // and icon ids start at 1000.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"add icon 1000", "save", "w16 minimize", "w16 hide"}));
    EXPECT_FALSE(fake.windows[kA].visible);
    ASSERT_EQ(File().size(), 1u);
    EXPECT_EQ(File()[0], (config::MinimizedTrayEntry{0x10, u"C:\\Apps\\tool.exe", u"Tool", 10, 20, 310, 220}));
    EXPECT_EQ(fake.trayIcons[1000].tooltip, u"Tool");
    EXPECT_EQ(fake.trayIcons[1000].icon, FakeShellWindowPlatform::H(0x77));
    // The timer starts with the first entry and fires every 5 seconds.
    EXPECT_EQ(fake.timers[MainWindowTimer::MinimizedUpkeep], std::chrono::milliseconds(5000));
}

TEST_F(MinimizedToTrayTest, TheSameWindowTwiceKeepsOneIconAndRefreshesTitleAndRectangleUnsaved) {
    fake.Add(kA);
    Ready();
    table.Minimize(Request(kA));
    const int saves = fake.saves;
    // The table already has an entry for this window, so the second request's icon is surplus. As
    // it is marked owned, the table must destroy it.
    MinimizeRequest again = Request(kA, FakeShellWindowPlatform::H(0x88), true);
    again.title = u"Renamed";
    again.rectangle = {0, 0, 50, 60};
    // The window has come back into view by itself while its entry still exists, so it has to be
    // hidden again.
    fake.windows[kA].visible = true;
    table.Minimize(std::move(again));
    EXPECT_EQ(fake.trayIcons.size(), 1u);
    EXPECT_EQ(fake.saves, saves);
    EXPECT_EQ(fake.destroyedIcons, (std::vector<IconHandle>{FakeShellWindowPlatform::H(0x88)}));
    EXPECT_FALSE(fake.windows[kA].visible);
    table.OnIconCallback(1000, kLeftUp);
    // The new rectangle is used for restoring although it was never written to the file.
    EXPECT_EQ(fake.windows[kA].placed, (ScreenRectangle{0, 0, 50, 60}));
}

TEST_F(MinimizedToTrayTest, AChildStandsForItsRootAndAGoneWindowOnlyDropsItsIcon) {
    fake.Add(kA);
    fake.Add(kB).root = kA;
    Ready();
    // The request names the child, but the root is what gets recorded and hidden. The child's own
    // visible flag stays as it was.
    table.Minimize(Request(kB));
    ASSERT_EQ(File().size(), 1u);
    EXPECT_EQ(File()[0].hwnd, 0x10u);
    EXPECT_FALSE(fake.windows[kA].visible);
    EXPECT_TRUE(fake.windows[kB].visible);

    // Handle 0x30 was never added to the fake, so it stands for a window that has already closed.
    // No entry is made, but the owned icon is still destroyed.
    table.Minimize(Request(FakeShellWindowPlatform::H(0x30), FakeShellWindowPlatform::H(0x31), true));
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(fake.destroyedIcons, (std::vector<IconHandle>{FakeShellWindowPlatform::H(0x31)}));
}

TEST_F(MinimizedToTrayTest, NothingIsHiddenBeforeTheTableHasItsOwner) {
    fake.Add(kA);
    table.Minimize(Request(kA, FakeShellWindowPlatform::H(0x77), true));
    EXPECT_TRUE(fake.windows[kA].visible);
    EXPECT_EQ(table.Size(), 0u);
    // Refusing the request doesn't hand the icon back: the table destroys it.
    EXPECT_EQ(fake.destroyedIcons.size(), 1u);
}

TEST_F(MinimizedToTrayTest, AButtonReleaseOnTheIconRestoresAtTheRecordedRectangle) {
    fake.Add(kA);
    Ready();
    table.Minimize(Request(kA, FakeShellWindowPlatform::H(0x77), true));
    fake.windows[kA].placed = {500, 500, 900, 900};  // resized while hidden
    for (const std::uint32_t ignored : {kLeftDown, kMouseMove}) table.OnIconCallback(1000, ignored);
    table.OnIconCallback(4242, kLeftUp);  // not ours
    EXPECT_EQ(table.Size(), 1u);
    fake.log.clear();
    table.OnIconCallback(1000, kRightUp);
    // The rectangle is applied after the restore, so it replaces the 500 to 900 placement the
    // window took on while hidden. The file is written last, when the entry is gone.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"delete icon 1000", "w16 restore", "w16 place", "w16 foreground",
                                                  "save"}));
    EXPECT_EQ(fake.windows[kA].placed, (ScreenRectangle{10, 20, 310, 220}));
    EXPECT_TRUE(fake.windows[kA].visible);
    EXPECT_EQ(fake.destroyedIcons, (std::vector<IconHandle>{FakeShellWindowPlatform::H(0x77)}));
    // This was the last entry, so the timer has nothing left to watch and stops.
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::MinimizedUpkeep));
    EXPECT_TRUE(File().empty());
}

TEST_F(MinimizedToTrayTest, RestoreAllBringsEveryWindowBackAndEmptiesTheFile) {
    fake.Add(kA);
    fake.Add(kB);
    Ready();
    table.Minimize(Request(kA));
    table.Minimize(Request(kB));
    fake.windows.erase(kB);  // closed meanwhile: only its icon goes
    table.RestoreAll();
    EXPECT_TRUE(fake.windows[kA].visible);
    EXPECT_TRUE(fake.trayIcons.empty());
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::MinimizedUpkeep));
    EXPECT_TRUE(File().empty());
    const int saves = fake.saves;
    table.RestoreAll();  // nothing to restore: nothing written
    EXPECT_EQ(fake.saves, saves);
}

TEST_F(MinimizedToTrayTest, UpkeepDropsClosedWindowsAndRewritesTheFile) {
    fake.Add(kA);
    fake.Add(kB);
    Ready();
    table.Minimize(Request(kA));
    table.Minimize(Request(kB));
    const int saves = fake.saves;
    table.Upkeep();
    EXPECT_EQ(fake.saves, saves);  // nothing removed, nothing written
    // Removing the window from the fake is how a test closes it behind the table's back.
    fake.windows.erase(kA);
    table.Upkeep();
    // One save covers the whole pass, and only because an entry was dropped.
    EXPECT_EQ(fake.saves, saves + 1);
    ASSERT_EQ(File().size(), 1u);
    EXPECT_EQ(File()[0].hwnd, 0x20u);
    EXPECT_EQ(fake.trayIcons.size(), 1u);
    EXPECT_TRUE(fake.TimerRuns(MainWindowTimer::MinimizedUpkeep));
    fake.windows.erase(kB);
    // With the last entry gone the timer stops and the file is left empty.
    table.Upkeep();
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::MinimizedUpkeep));
    EXPECT_TRUE(File().empty());
}

TEST_F(MinimizedToTrayTest, TaskbarCreatedAddsTheLivingWindowsIconsAgainOrModifiesThem) {
    fake.Add(kA);
    fake.Add(kB);
    fake.refuseAdds = true;  // the first add is refused: the entry is kept all the same
    Ready();
    // The refused icon still uses up id 1000, so the next window gets 1001.
    table.Minimize(Request(kA));
    EXPECT_TRUE(fake.trayIcons.empty());
    EXPECT_FALSE(fake.windows[kA].visible);
    fake.refuseAdds = false;
    table.Minimize(Request(kB));
    fake.log.clear();
    // The icon for 1000 was never accepted and is now added, while 1001 is modified. Both are
    // present afterwards.
    table.ReaddIcons();
    EXPECT_EQ(fake.trayIcons.size(), 2u);
    EXPECT_TRUE(Logged("modify icon 1001"));  // still held by the shell: modified
}

TEST_F(MinimizedToTrayTest, AfterACrashTheLivingWindowsOfTheSameProgramsAreAdopted) {
    // The path is 3 + 300 + 9 = 312 units long, more than the classic Windows limit of 260, so a
    // fixed buffer of that size would cut it and the comparison would fail.
    const std::u16string deep = u"C:\\" + std::u16string(300, u'd') + u"\\tool.exe";
    fake.Add(kA).path = u"c:\\apps\\TOOL.EXE";          // the same program, other case
    fake.Add(kB).path = u"C:\\Apps\\other.exe";         // the handle now belongs to another program
    fake.Add(FakeShellWindowPlatform::H(0x40)).path = deep;
    fake.Add(FakeShellWindowPlatform::H(0x50)).path = u"";  // its program cannot be read
    fake.windows[FakeShellWindowPlatform::H(0x40)].icon = FakeShellWindowPlatform::H(0x41);
    // Only the first entry and the deep one come back. 0x20 now belongs to another program, 0x30
    // has no window and 0 is no handle. 0x50 has no readable path, and two unknown paths don't
    // count as a match. The last entry repeats 0x10, which is already held. That makes 2 of 7.
    File() = {{0x10, u"C:\\Apps\\tool.exe", u"A", 1, 2, 3, 4},
              {0x20, u"C:\\Apps\\tool.exe", u"B", 1, 2, 3, 4},
              {0x30, u"C:\\Apps\\tool.exe", u"gone", 1, 2, 3, 4},
              {0, u"C:\\Apps\\tool.exe", u"null", 1, 2, 3, 4},
              {0x40, deep, u"deep", 5, 6, 7, 8},
              {0x50, u"", u"unreadable", 1, 2, 3, 4},
              {0x10, u"C:\\Apps\\tool.exe", u"A twice", 1, 2, 3, 4}};
    CapturedLines lines;
    table.RestoreAfterRestart(kOwner, kState);
    EXPECT_EQ(lines.System(), (std::vector<std::u16string>{
                                  u"Vantrel: minimized-to-tray windows restored after restart: 2 of 7."}));
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_FALSE(fake.windows[kA].visible);
    EXPECT_TRUE(fake.windows[kB].visible);
    ASSERT_EQ(File().size(), 2u);
    // The path is saved as read from the living window, in its own case, while title and rectangle
    // come from the old entry.
    EXPECT_EQ(File()[0], (config::MinimizedTrayEntry{0x10, u"c:\\apps\\TOOL.EXE", u"A", 1, 2, 3, 4}));
    EXPECT_EQ(File()[1].exe_path, deep);
    // The executable's icon (owned) for the first, the window's own for the deep one.
    EXPECT_EQ(fake.trayIcons[1000].icon, FakeShellWindowPlatform::H(0x5010));
    EXPECT_EQ(fake.trayIcons[1001].icon, FakeShellWindowPlatform::H(0x41));
    EXPECT_TRUE(fake.TimerRuns(MainWindowTimer::MinimizedUpkeep));
    table.OnIconCallback(1000, kLeftUp);
    EXPECT_EQ(fake.windows[kA].placed, (ScreenRectangle{1, 2, 3, 4}));
    // The icon taken from the executable belongs to the table, so it is destroyed when its entry
    // goes.
    EXPECT_EQ(fake.destroyedIcons, (std::vector<IconHandle>{FakeShellWindowPlatform::H(0x5010)}));
}

TEST_F(MinimizedToTrayTest, AfterACrashWithNothingLivingTheLineSaysSoAndTheFileEmpties) {
    File() = {{0x10, u"C:\\Apps\\tool.exe", u"A", 1, 2, 3, 4}};
    fake.Add(kA).icon = nullptr;
    // The window is alive, but its program differs from the saved one, so it must not be hidden.
    fake.windows[kA].path = u"C:\\Apps\\other.exe";
    CapturedLines lines;
    table.RestoreAfterRestart(kOwner, kState);
    EXPECT_EQ(lines.System(), (std::vector<std::u16string>{
                                  u"Vantrel: minimized-to-tray windows restored after restart: 0 of 1."}));
    // The stale entry is cleared at once, so the next start doesn't look at it again.
    EXPECT_TRUE(File().empty());
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::MinimizedUpkeep));
}

TEST_F(MinimizedToTrayTest, WithoutAFileOrStatePathNothingIsPrintedOrWritten) {
    CapturedLines lines;
    table.RestoreAfterRestart(kOwner, kState);
    table.RestoreAfterRestart(kOwner, u"");
    // With no saved entries there is no "0 of 0" line.
    EXPECT_TRUE(lines.System().empty());
    EXPECT_EQ(fake.saves, 0);
    fake.Add(kA);
    table.Minimize(Request(kA));  // the owner is set: hidden, but no file to keep
    EXPECT_EQ(fake.saves, 0);
    EXPECT_EQ(table.Size(), 1u);
}

TEST_F(MinimizedToTrayTest, TheApplicationIconStandsInWhenTheWindowHasNone) {
    fake.Add(kA);
    // Neither the window nor its executable yields an icon now, which forces the last fallback.
    fake.noIcons = true;
    File() = {{0x10, u"C:\\Apps\\tool.exe", u"A", 1, 2, 3, 4}};
    table.RestoreAfterRestart(kOwner, kState);
    EXPECT_EQ(fake.trayIcons[1000].icon, FakeShellWindowPlatform::kApplicationIcon);
    table.RestoreAll();
    EXPECT_TRUE(fake.destroyedIcons.empty());  // the system's icon is not ours to destroy
}

}  // namespace
}  // namespace vn::app::testing
