// The state files on disk: written in place (creating the folder), read back, forgiving when absent or
// broken.
#include "Storage/Win32/StateFileStore.h"

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "Harness/ProgramHarness.h"

namespace vn::config {
namespace {

using testing::U16;
using vn::testing::TemporaryFolder;

// The cfg folder is missing at first, so the first save has to create it and the next two find it
// there. Loading starts only after all three saves, which would also show one save disturbing
// another's file.
TEST(StateFileStore, EachFileRoundTripsInAFolderThatDidNotExist) {
    TemporaryFolder folder;
    const std::u16string profile = U16(folder.File(L"cfg\\gesture_profile.dat"));
    const std::u16string tray = U16(folder.File(L"cfg\\minimized_tray.dat"));
    const std::u16string hidden = U16(folder.File(L"cfg\\hidden_windows.dat"));
    // The four numbers differ, so swapped fields would break the equality check, as would damaged
    // accents or backslashes.
    const std::vector<MinimizedTrayEntry> trayEntries = {{0x40, u"C:\\Éditeur\\e.exe", u"Fenêtre", 1, 2, 3, 4}};
    const std::vector<HiddenWindowEntry> hiddenEntries = {{0x50, u"C:\\h.exe"}};

    EXPECT_TRUE(SaveGestureProfileState(profile, "travel"));
    EXPECT_TRUE(SaveMinimizedTrayState(tray, trayEntries));
    EXPECT_TRUE(SaveHiddenWindowState(hidden, hiddenEntries));
    EXPECT_EQ(LoadGestureProfileState(profile), "travel");
    EXPECT_EQ(LoadMinimizedTrayState(tray), trayEntries);
    EXPECT_EQ(LoadHiddenWindowState(hidden), hiddenEntries);

    // Rewritten in full: a shorter list leaves nothing of the longer one.
    EXPECT_TRUE(SaveMinimizedTrayState(tray, {}));
    EXPECT_TRUE(LoadMinimizedTrayState(tray).empty());
    // An empty result alone proves little, since a broken file also reads as empty. Comparing the
    // whole text shows that no tail of the longer list remains.
    EXPECT_EQ(folder.ReadFile(L"cfg\\minimized_tray.dat"), FormatMinimizedTrayState({}));
}

TEST(StateFileStore, MissingOrBrokenFilesReadAsEmpty) {
    TemporaryFolder folder;
    EXPECT_EQ(LoadGestureProfileState(U16(folder.File(L"gesture_profile.dat"))), "");
    EXPECT_TRUE(LoadMinimizedTrayState(U16(folder.File(L"minimized_tray.dat"))).empty());
    EXPECT_TRUE(LoadHiddenWindowState(U16(folder.File(L"hidden_windows.dat"))).empty());
    // The table header lacks its second closing bracket, so the entry is dropped although its hwnd
    // line is well formed.
    ASSERT_TRUE(folder.WriteFile(L"hidden_windows.dat", "[[window]\nhwnd = 1\n"));
    EXPECT_TRUE(LoadHiddenWindowState(U16(folder.File(L"hidden_windows.dat"))).empty());
    // Windows does not allow a bar in a folder name, so the folder cannot be created and the save
    // must return false.
    EXPECT_FALSE(SaveGestureProfileState(U16(folder.File(L"bad|name\\gesture_profile.dat")), "x"));
}

}  // namespace
}  // namespace vn::config
