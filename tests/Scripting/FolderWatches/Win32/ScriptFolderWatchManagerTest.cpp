// Folder watches on real folders under Windows: the changes of files made, renamed and made in a
// subfolder, refused folders and filters, a replacement while the old watch's packets wait in the port,
// an overflow forced while the starter holds the worker, and Shutdown with reads in flight.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Base/Win32/WideText.h"
#include "Builtins/File/FileTestSupport.h"
#include "Scripting/FolderWatches/Win32/ScriptFolderWatchManager.h"
#include "Scripting/Services/RecordingRunStarter.h"
#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using vn::testing::Eventually;

// The values of FILE_NOTIFY_CHANGE_FILE_NAME and FILE_NOTIFY_CHANGE_DIR_NAME in the Windows API.
constexpr std::uint32_t kFileName = 1;
constexpr std::uint32_t kDirName = 2;

struct Change {
    std::u16string watch, action, path;
    bool operator==(const Change&) const = default;
};

// Turns the runs recorded so far into comparable changes, in the order they were started, and
// fails the test if a run came from anything but a folder watch.
std::vector<Change> Changes(RecordingRunStarter& starter) {
    std::vector<Change> changes;
    for (const RecordedRun& run : starter.Runs()) {
        EXPECT_EQ(run.trigger.kind, config::TriggerKind::FolderWatch);
        changes.push_back({run.trigger.watch_name, run.trigger.watch_action, run.trigger.watch_path});
    }
    return changes;
}

void MakeFile(const std::u16string& path) {
    // CREATE_NEW fails if the file exists, so a successful call is a real creation and not a
    // rewrite. Nothing is written, and the watches here filter on names, so one call stands for
    // one "created" change. A failed ASSERT leaves just this helper; the calling test goes on.
    HANDLE file = ::CreateFileW(base::AsWide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
}

std::string Describe(const std::vector<Change>& changes) {
    std::string text;
    for (const Change& c : changes)
        text += base::Utf16ToUtf8(c.watch + u" " + c.action + u" " + c.path) + "; ";
    return text;
}

std::u16string Join(const std::u16string& folder, std::u16string_view name) { return folder + u"\\" + std::u16string(name); }

TEST(ScriptFolderWatchManager, ReportsCreatedRenamedAndSubfolderChanges) {
    TemporaryFolder folder;
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches(starter);
    ASSERT_TRUE(::CreateDirectoryW(base::AsWide(folder.Path("sub")), nullptr));
    ASSERT_TRUE(watches.Create(u"w", folder.Path(), true, kFileName, "s"));
    // Wine watches a subfolder that existed before the watch only once something has opened it.
    WIN32_FIND_DATAW found{};
    const HANDLE listing = ::FindFirstFileW(base::AsWide(Join(folder.Path("sub"), u"*")), &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    ::FindClose(listing);
    MakeFile(Join(folder.Path(), u"a.txt"));
    // Waiting for the creation before renaming keeps the steps apart, so the order of the changes
    // does not depend on timing.
    ASSERT_TRUE(Eventually([&] { return starter.Count() >= 1; }));
    ASSERT_TRUE(::MoveFileW(base::AsWide(folder.Path("a.txt")), base::AsWide(folder.Path("b.txt"))));
    // A rename arrives as two changes, old name and new name, which raises the count from 1 to 3.
    ASSERT_TRUE(Eventually([&] { return starter.Count() >= 3; })) << Describe(Changes(starter));
    MakeFile(Join(folder.Path("sub"), u"a.txt"));
    ASSERT_TRUE(Eventually([&] { return starter.Count() >= 4; })) << Describe(Changes(starter));
    // Leaves time for a surplus change to arrive, which the exact comparison below would then
    // catch.
    std::this_thread::sleep_for(100ms);
    const std::vector<Change> expected = {{u"w", u"created", u"a.txt"},
                                          {u"w", u"renamed-old-name", u"a.txt"},
                                          {u"w", u"renamed-new-name", u"b.txt"},
                                          {u"w", u"created", u"sub\\a.txt"}};
    EXPECT_EQ(Changes(starter), expected);
    EXPECT_EQ(starter.Runs()[0].script, "s");
}

TEST(ScriptFolderWatchManager, RefusesWhatCannotBeWatchedAndKeepsTheOldWatch) {
    TemporaryFolder folder;
    folder.Write("file.txt", "x");
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches(starter);
    // The refused calls below use this same name, so they would replace this watch if they were
    // accepted.
    ASSERT_TRUE(watches.Create(u"w", folder.Path(), false, kFileName, "old"));
    const struct {
        const char* name;
        std::u16string path;
        std::uint32_t filter;
    } kRows[] = {
        {"missing folder", folder.Path("missing"), kFileName},
        {"a file", folder.Path("file.txt"), kFileName},
        {"filter 0", folder.Path(), 0},
        {"a bit beyond the filter bits", folder.Path(), 0x200},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(watches.Create(u"w", row.path, false, row.filter, "new"));
    }
    // The name alone does not show which watch survived. The file made next does: it has to start
    // the script "old".
    EXPECT_EQ(watches.ListNames(), std::vector<std::u16string>{u"w"});
    MakeFile(folder.Path("a.txt"));
    ASSERT_TRUE(Eventually([&] { return starter.Count() >= 1; }));
    EXPECT_EQ(starter.Runs()[0].script, "old");
}

TEST(ScriptFolderWatchManager, NamesAreCaseSensitiveAndDeletedWatchesRunNothing) {
    TemporaryFolder folder;
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches(starter);
    ASSERT_TRUE(watches.Create(u"Docs", folder.Path(), false, kFileName, "D"));
    // Both names watch the same folder and differ only in case; if case were ignored, the second
    // would replace the first and one name would be listed.
    ASSERT_TRUE(watches.Create(u"docs", folder.Path(), false, kFileName, "d"));
    std::vector<std::u16string> names = watches.ListNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Docs", u"docs"}));
    EXPECT_TRUE(watches.Delete(u"Docs"));
    EXPECT_FALSE(watches.Delete(u"Docs"));
    watches.DeleteAll();
    // A second call with nothing left to delete must be harmless.
    watches.DeleteAll();
    EXPECT_TRUE(watches.ListNames().empty());
    MakeFile(folder.Path("a.txt"));
    // The absence of a run cannot be waited for, so the test allows a fixed time in which a wrong
    // one would show up.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(starter.Count(), 0u);
    // Deleted watches are counted as retired for a while, and the count may take some time to
    // reach 0, hence the wait in place of a direct check.
    EXPECT_TRUE(Eventually([&] { return watches.RetiredCount() == 0; }));
}

TEST(ScriptFolderWatchManager, AReplacementDropsThePacketsOfTheOldWatch) {
    TemporaryFolder first, second, blocker;
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches(starter);
    ASSERT_TRUE(watches.Create(u"hold", blocker.Path(), false, kFileName, "hold"));
    ASSERT_TRUE(watches.Create(u"w", first.Path(), false, kFileName, "old"));
    // The hold has to be in place before the blocker's file is made, or the worker could finish
    // that run and go on to handle the old watch's packet.
    starter.Hold();
    MakeFile(blocker.Path("x.txt"));
    ASSERT_TRUE(starter.WaitForRuns(1));  // the worker is held starting the blocker's run
    MakeFile(first.Path("waiting.txt"));  // its packet waits in the port
    // Gives the change time to reach the port while the worker is held; without a waiting packet
    // the test would have nothing to drop.
    std::this_thread::sleep_for(100ms);
    std::atomic<bool> replaced{false};
    // Runs on a thread of its own so that this one stays free to release the worker, even if
    // Create has to wait for it. The pause that follows lets the call begin while the packet is
    // still queued.
    std::thread replacer([&] { replaced = watches.Create(u"w", second.Path(), false, kFileName, "new"); });
    std::this_thread::sleep_for(50ms);
    starter.Release();
    replacer.join();
    ASSERT_TRUE(replaced.load());
    MakeFile(second.Path("fresh.txt"));
    ASSERT_TRUE(Eventually([&] { return starter.Count() >= 2; }));
    std::this_thread::sleep_for(100ms);
    // No entry for "waiting.txt": its packet belonged to the replaced watch, although the new
    // watch has the same name.
    const std::vector<Change> expected = {{u"hold", u"created", u"x.txt"}, {u"w", u"created", u"fresh.txt"}};
    EXPECT_EQ(Changes(starter), expected);
    EXPECT_EQ(starter.Runs().back().script, "new");
}

TEST(ScriptFolderWatchManager, TooManyChangesWhileHeldComeAsAnOverflow) {
    TemporaryFolder folder;
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches(starter);
    ASSERT_TRUE(watches.Create(u"w", folder.Path(), false, kFileName, "s"));
    // While the first file's run is held, the worker cannot collect further changes, so the files
    // below pile up for a single read.
    starter.Hold();
    MakeFile(folder.Path("first.txt"));
    ASSERT_TRUE(starter.WaitForRuns(1));
    // Long names fill the read's buffer quickly. A record takes about 420 bytes, 12 for the header
    // and some 406 for the name, so 500 files come to roughly 210 KB.
    const std::u16string longPart(200, u'n');
    for (int i = 0; i < 500; ++i) MakeFile(Join(folder.Path(), longPart + base::Utf8ToUtf16(std::to_string(i))));
    starter.Release();
    ASSERT_TRUE(Eventually([&] {
        const auto changes = Changes(starter);
        return std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.action == u"overflow"; });
    }));
    // Lets a second overflow or late changes come in before the counts are taken.
    std::this_thread::sleep_for(300ms);
    const auto changes = Changes(starter);
    // Creations after the held read overflowed pile up for the next read, which can overflow once more
    // when they are many: what counts is that the burst comes as overflows, not as hundreds of changes.
    const auto overflows =
        std::count_if(changes.begin(), changes.end(), [](const Change& c) { return c.action == u"overflow"; });
    EXPECT_GE(overflows, 1);
    EXPECT_LE(overflows, 2);
    // 501 is the number of files made, the first one and the 500 after it. Reaching it would mean
    // that the changes came through one by one.
    EXPECT_LT(changes.size(), 501u);
    const auto overflow = std::find_if(changes.begin(), changes.end(), [](const Change& c) { return c.action == u"overflow"; });
    // An overflow says that changes were lost but not which ones, so it carries no path.
    EXPECT_EQ(overflow->path, u"");
}

TEST(ScriptFolderWatchManager, ShutdownWithReadsInFlightDrainsThemAndRefusesLaterCalls) {
    TemporaryFolder first, second;
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches(starter);
    // Nothing changes in either folder before Shutdown, so the reads of both watches are still
    // pending when it is called.
    ASSERT_TRUE(watches.Create(u"a", first.Path(), true, kFileName | kDirName, "a"));
    ASSERT_TRUE(watches.Create(u"b", second.Path(), false, kFileName, "b"));
    watches.Shutdown();
    EXPECT_EQ(watches.LeakedAtShutdown(), 0u);  // both cancelled reads came back in time
    EXPECT_TRUE(watches.ListNames().empty());
    EXPECT_FALSE(watches.Create(u"a", first.Path(), false, kFileName, "a"));
    // The folder was watched until Shutdown, so a read that had survived it would start a run for
    // this file.
    MakeFile(first.Path("late.txt"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(starter.Count(), 0u);
}

}  // namespace
}  // namespace vn::scripting
