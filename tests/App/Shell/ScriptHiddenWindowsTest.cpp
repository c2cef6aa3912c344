/*
 * Tests the table of windows that scripts have hidden, over a fake platform that holds the
 * windows, clock, timers and state file in memory. A hide takes two steps: ReserveAndHide takes a
 * place and runs the hide, then Add turns the notice into an entry and saves it.
 * RestoreAfterRestart has to come first, as it names the state file and opens the table for
 * reservations; ShowAllForExit closes it again. Forget, Upkeep and the show-all calls take entries
 * out, and the upkeep timer stops once none are left.
 */
#include "App/Shell/ScriptHiddenWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "App/Shell/FakeShellWindowPlatform.h"
#include "Support/CapturedLines.h"
#include "Support/SpinLatch.h"

namespace vn::app::testing {
namespace {

using vn::testing::CapturedLines;
using vn::testing::SpinLatch;

const WindowHandle kOwner = FakeShellWindowPlatform::H(1);
const WindowHandle kA = FakeShellWindowPlatform::H(0x10);
const WindowHandle kB = FakeShellWindowPlatform::H(0x20);
const std::u16string kState = u"C:\\cfg\\hidden_windows.dat";

class ScriptHiddenWindowsTest : public ::testing::Test {
protected:
    // With no state file there is nothing to adopt, so this call just opens the table.
    void Ready() { table.RestoreAfterRestart(kOwner, kState); }
    // Indexing creates an empty list when there is no file, so an empty result cannot tell an
    // absent file from an emptied one; the tests count saves for that.
    std::vector<config::HiddenWindowEntry>& File() { return fake.hiddenFiles[kState]; }
    void Place(WindowHandle window, bool visible, std::u16string path = u"C:\\Apps\\tool.exe") {
        FakeWindow& facts = fake.Add(window);
        facts.visible = visible;
        facts.path = std::move(path);
    }
    // WindowHide's way: a reservation that hides, then the notice.
    HideReservation Hide(WindowHandle window) {
        // The hide runs inside the reservation call and is skipped when the reservation is
        // refused, so no window is hidden without a place in the table.
        const HideReservation answer =
            table.ReserveAndHide(window, [this, window] { fake.ShowAsync(window, AsyncShow::Hide); });
        // Adding the notice turns the reserved place into an entry instead of taking a second one.
        if (answer == HideReservation::Reserved)
            table.Add(std::make_shared<HiddenWindowNotice>(HiddenWindowNotice{window, fake.windows[window].path}));
        return answer;
    }

    // Declared before the table, which refers to it and so has to be destroyed first.
    FakeShellWindowPlatform fake;
    ScriptHiddenWindows table{fake};
};

TEST_F(ScriptHiddenWindowsTest, HidingRecordsOnceWithTheFirstTimeAndSavesEachNotice) {
    fake.Add(kA);
    Ready();
    EXPECT_EQ(Hide(kA), HideReservation::Reserved);
    EXPECT_FALSE(fake.windows[kA].visible);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_TRUE(table.HasEntries());
    EXPECT_EQ(File(), (std::vector<config::HiddenWindowEntry>{{0x10, u"C:\\Apps\\tool.exe"}}));
    EXPECT_EQ(fake.timers[MainWindowTimer::HiddenUpkeep], std::chrono::milliseconds(5000));
    fake.now += 4000;
    // The second hide reports a different path, but the entry keeps the path and the time of the
    // first hide.
    fake.windows[kA].path = u"C:\\Apps\\later.exe";
    EXPECT_EQ(Hide(kA), HideReservation::Reserved);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(fake.saves, 2);  // written again, unchanged
    EXPECT_EQ(File()[0].exe_path, u"C:\\Apps\\tool.exe");
    // Shown by its own program: kept through the grace time from the first hide, dropped after it.
    fake.windows[kA].visible = true;
    // The grace time of 5000 ms counts from the first hide: 4000 + 999 = 4999 keeps the entry and
    // one more millisecond drops it. Had the second hide restarted it, the entry would still be
    // kept at 5000.
    fake.now += 999;
    table.Upkeep();
    EXPECT_EQ(table.Count(), 1u);
    fake.now += 1;
    table.Upkeep();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(File().empty());
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::HiddenUpkeep));
}

TEST_F(ScriptHiddenWindowsTest, NoticesForGoneWindowsAndForgettingUnknownOnesChangeNothing) {
    fake.Add(kA);
    Ready();
    table.Add(nullptr);
    // kB was not added to the fake platform, so the notice is about a window that no longer
    // exists.
    table.Add(std::make_shared<HiddenWindowNotice>(HiddenWindowNotice{kB, u"x"}));
    table.Forget(kB);
    EXPECT_EQ(fake.saves, 0);
    EXPECT_EQ(table.Count(), 0u);
    Hide(kA);
    table.Forget(kA);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(File().empty());
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::HiddenUpkeep));
}

TEST_F(ScriptHiddenWindowsTest, UpkeepDropsDeadWindows) {
    fake.Add(kA);
    fake.Add(kB);
    Ready();
    Hide(kA);
    Hide(kB);
    const int saves = fake.saves;
    table.Upkeep();
    // An upkeep that drops nothing must not write the file.
    EXPECT_EQ(fake.saves, saves);
    // Removing the window from the fake stands for its destruction; kB is still hidden, so its
    // entry and the timer stay.
    fake.windows.erase(kA);
    table.Upkeep();
    EXPECT_EQ(File(), (std::vector<config::HiddenWindowEntry>{{0x20, u"C:\\Apps\\tool.exe"}}));
    EXPECT_TRUE(fake.TimerRuns(MainWindowTimer::HiddenUpkeep));
}

TEST_F(ScriptHiddenWindowsTest, ShowAllShowsTheLivingAndReservedWindowsWithoutActivation) {
    fake.Add(kA);
    fake.Add(kB);
    const WindowHandle reservedOnly = FakeShellWindowPlatform::H(0x30);
    fake.Add(reservedOnly);
    Ready();
    Hide(kA);
    Hide(kB);
    // A run hid this one; its notice is still on the way.
    table.ReserveAndHide(reservedOnly, [&] { fake.ShowAsync(reservedOnly, AsyncShow::Hide); });
    // Two entries and one bare reservation: places without a notice count too.
    EXPECT_EQ(table.Count(), 3u);
    fake.windows.erase(kB);
    fake.log.clear();
    table.ShowAll();
    // The log names windows in decimal: 0x10 is w16 and 0x30 is w48. kB (w32) is gone and gets no
    // show, and a single save covers the whole call.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"w16 show", "w48 show", "save"}));
    EXPECT_TRUE(fake.windows[kA].visible);
    EXPECT_TRUE(fake.windows[reservedOnly].visible);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(File().empty());
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::HiddenUpkeep));
    // The tray's show-all leaves the table open; an empty table shows and writes nothing.
    const int saves = fake.saves;
    table.ShowAll();
    EXPECT_EQ(fake.saves, saves);
    EXPECT_EQ(Hide(kA), HideReservation::Reserved);
}

TEST_F(ScriptHiddenWindowsTest, ReservationsAreRefusedBeforeTheTableIsReadyAndAfterTheFinalShowAll) {
    fake.Add(kA);
    fake.Add(kB);
    // Stays false through both refusals, the one before the table is ready and the one after it
    // has closed, which shows that a refused call does not run its hide.
    bool hid = false;
    EXPECT_EQ(table.ReserveAndHide(kA, [&] { hid = true; }), HideReservation::NotReady);
    Ready();
    EXPECT_EQ(table.ReserveAndHide(kB, [] {}), HideReservation::Reserved);  // its notice still on the way
    EXPECT_EQ(Hide(kA), HideReservation::Reserved);
    table.ShowAllForExit();
    EXPECT_TRUE(fake.windows[kA].visible);
    const int saves = fake.saves;
    // This notice belongs to a reservation made before the exit and arrives after its window was
    // already shown.
    table.Add(std::make_shared<HiddenWindowNotice>(HiddenWindowNotice{kB, u"C:\\Apps\\tool.exe"}));
    EXPECT_EQ(fake.saves, saves);  // shown already: not recorded again
    EXPECT_EQ(table.ReserveAndHide(kA, [&] { hid = true; }), HideReservation::Closed);
    EXPECT_FALSE(hid);
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(ScriptHiddenWindowsTest, ACancelledReservationFreesItsPlace) {
    fake.Add(kA);
    Ready();
    EXPECT_EQ(table.ReserveAndHide(kA, [] {}), HideReservation::Reserved);
    // Both reservations share one place but are counted, so it takes two cancellations to free it.
    // A single one must not release a window that another run still holds.
    EXPECT_EQ(table.ReserveAndHide(kA, [] {}), HideReservation::Reserved);
    EXPECT_EQ(table.Count(), 1u);  // one window, one place
    table.CancelReservation(kA);
    EXPECT_EQ(table.Count(), 1u);
    table.CancelReservation(kA);
    EXPECT_EQ(table.Count(), 0u);
    table.CancelReservation(kA);  // nothing left to give back
    EXPECT_EQ(table.Count(), 0u);
    // Reservations live in memory; the file is written for entries.
    EXPECT_EQ(fake.saves, 0);
}

TEST_F(ScriptHiddenWindowsTest, EightThreadsRacingGetExactly256Places) {
    Ready();
    const WindowHandle first = FakeShellWindowPlatform::H(0x1);
    // Takes one of the 256 places before the race, which leaves 255 for the threads.
    ASSERT_EQ(table.ReserveAndHide(first, [] {}), HideReservation::Reserved);
    constexpr int kThreads = 8, kEach = 64;
    std::atomic<int> reserved{0}, full{0};
    // Holds the threads back until all eight have arrived, so that they really compete for the
    // places.
    SpinLatch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.ArriveAndWait();
            for (int i = 0; i < kEach; ++i) {
                // The handles run from 0x1000 to 0x11FF without repeats and do not include the
                // first one, so each call asks for a place of its own.
                const WindowHandle window = FakeShellWindowPlatform::H(0x1000 + t * kEach + i);
                const HideReservation answer = table.ReserveAndHide(window, [] {});
                (answer == HideReservation::Reserved ? reserved : full)++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // 8 * 64 = 512 calls compete for 255 places, so 257 of them must be told the table is full.
    EXPECT_EQ(reserved.load(), 255);
    EXPECT_EQ(full.load(), kThreads * kEach - 255);
    EXPECT_EQ(table.Count(), 256u);
    // A window already held still takes no second place, even at the cap.
    EXPECT_EQ(table.ReserveAndHide(first, [] {}), HideReservation::Reserved);
    EXPECT_EQ(table.Count(), 256u);
}

TEST_F(ScriptHiddenWindowsTest, AfterACrashTheStillHiddenWindowsOfTheSameProgramsAreAdopted) {
    // The path is 3 + 300 + 9 = 312 characters long, beyond the classic Windows limit of 260, and
    // must still be matched whole.
    const std::u16string deep = u"C:\\" + std::u16string(300, u'd') + u"\\tool.exe";
    Place(kA, false, u"c:\\APPS\\tool.exe");
    Place(kB, true);  // shown by the user
    Place(FakeShellWindowPlatform::H(0x40), false, deep);
    Place(FakeShellWindowPlatform::H(0x50), false, u"C:\\Apps\\other.exe");
    // Two of the seven are adopted: the first 0x10, whose path differs just in case, and 0x40.
    // 0x20 is visible, 0x30 has no window, 0 is no handle, 0x50 now belongs to another program,
    // and the last row repeats 0x10.
    File() = {{0x10, u"C:\\Apps\\tool.exe"}, {0x20, u"C:\\Apps\\tool.exe"}, {0x30, u"C:\\Apps\\tool.exe"},
              {0, u"C:\\Apps\\tool.exe"},     {0x40, deep},                     {0x50, u"C:\\Apps\\tool.exe"},
              {0x10, u"C:\\Apps\\tool.exe"}};
    CapturedLines lines;
    table.RestoreAfterRestart(kOwner, kState);
    EXPECT_EQ(lines.System(), (std::vector<std::u16string>{
                                  u"Vantrel: windows a script hid that are still hidden after restart: 2 of 7. "
                                  u"Show Hidden Windows on the tray menu brings them back."}));
    EXPECT_EQ(table.Count(), 2u);
    // The rewritten file holds the path as the living window reports it, not the spelling that was
    // stored.
    EXPECT_EQ(File(), (std::vector<config::HiddenWindowEntry>{{0x10, u"c:\\APPS\\tool.exe"}, {0x40, deep}}));
    EXPECT_FALSE(fake.windows[kA].visible);  // nothing is shown
    EXPECT_TRUE(fake.TimerRuns(MainWindowTimer::HiddenUpkeep));
}

TEST_F(ScriptHiddenWindowsTest, AfterACrashWithNothingAdoptedNoLineIsWrittenButTheFileEmpties) {
    CapturedLines lines;
    table.RestoreAfterRestart(kOwner, kState);  // no file: nothing written
    EXPECT_EQ(fake.saves, 0);
    Place(kA, true);
    File() = {{0x10, u"C:\\Apps\\tool.exe"}, {0x30, u"C:\\Apps\\tool.exe"}};
    // A second table over the same fake platform plays the restarted program and reads the file
    // set up above.
    ScriptHiddenWindows next(fake);
    next.RestoreAfterRestart(kOwner, kState);
    EXPECT_TRUE(lines.System().empty());
    // This one save belongs to the second table: neither stored window qualifies, so the old
    // entries are cleared from the file.
    EXPECT_EQ(fake.saves, 1);
    EXPECT_TRUE(File().empty());
    EXPECT_FALSE(fake.TimerRuns(MainWindowTimer::HiddenUpkeep));
}

}  // namespace
}  // namespace vn::app::testing
