// storage.toml on disk: the first save creates it, unusable files are moved aside and never lost, and a
// file that cannot be opened or whose status cannot be read is left alone.
#include "Storage/Win32/ScriptStorageStore.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>

#include "Base/Win32/WideText.h"
#include "Storage/ConfigPaths.h"
#include "FileTestSupport.h"
#include "Harness/ProgramHarness.h"

namespace vn::config {
namespace {

using testing::FilesStartingWith;
using testing::HeldFile;
using testing::U16;
using vn::testing::TemporaryFolder;

// Loads before anything is saved, so the first status must be NoFile with an empty map, then saves
// and loads the same path again.
TEST(ScriptStorageStore, TheFirstSaveCreatesTheFileAndValuesComeBack) {
    TemporaryFolder folder;
    const std::u16string path = U16(folder.File(L"storage.toml"));
    ScriptStorageLoadResult result = LoadScriptStorage(path);
    EXPECT_EQ(result.status, ScriptStorageLoadStatus::NoFile);
    EXPECT_TRUE(result.values.empty());

    // Mixes a boolean, a 64-bit integer, a fraction and text with a non-ASCII letter, so the
    // equality check at the end fails if a value comes back changed. 0.5 is exact in binary, so
    // comparing it needs no tolerance.
    const PersistentValueMap values = {{u"flag", true}, {u"count", std::int64_t{42}}, {u"ratio", 0.5},
                                       {u"name", std::u16string(u"Zoë")}};
    EXPECT_TRUE(SaveScriptStorage(path, values));
    result = LoadScriptStorage(path);
    EXPECT_EQ(result.status, ScriptStorageLoadStatus::Loaded);
    EXPECT_EQ(result.values, values);
}

// Two unusable files in a row: the second aside copy must not replace the first, or the user's values
// in it would be lost.
TEST(ScriptStorageStore, UnusableFilesAreMovedAsideAndAsideCopiesNeverReplaceEachOther) {
    TemporaryFolder folder;
    const std::u16string path = U16(folder.File(L"storage.toml"));
    // Matches eight digits, a hyphen and six digits, with an optional numeric suffix: both
    // unreadable-12345678-123456 and unreadable-12345678-123456-1 pass. The suffix leaves room for
    // two copies whose digits are the same.
    const std::wregex kName(LR"(storage\.toml\.unreadable-\d{8}-\d{6}(-\d+)?)");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // A key without a value is not valid TOML. The round number makes the texts differ (kept0,
        // then kept1), so an aside path that led to the other round's copy would fail the content
        // check.
        const std::string broken = "[values]\nkept" + std::to_string(i) + " = \n";
        ASSERT_TRUE(folder.WriteFile(L"storage.toml", broken));
        const ScriptStorageLoadResult result = LoadScriptStorage(path);
        EXPECT_EQ(result.status, ScriptStorageLoadStatus::MovedAside);
        EXPECT_TRUE(result.values.empty());
        const std::wstring name = base::ToWide(FileNamePart(result.asidePath));
        EXPECT_TRUE(std::regex_match(name, kName));
        EXPECT_EQ(folder.ReadFile(name), broken);
    }
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"storage.toml.unreadable-").size(), 2u);
    // Both loads moved the file away, so nothing is left under the original name and this load
    // finds no file.
    EXPECT_EQ(LoadScriptStorage(path).status, ScriptStorageLoadStatus::NoFile);
}

TEST(ScriptStorageStore, AFileAboveTheCapIsMovedAsideWithoutBeingRead) {
    TemporaryFolder folder;
    HANDLE file = ::CreateFileW(folder.File(L"storage.toml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(kMaxScriptStorageBytes + 1);
    // Moving the pointer past the end and setting the end there gives the file its size, one byte
    // above the cap, without writing any content.
    EXPECT_TRUE(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
    ::CloseHandle(file);
    // The handle above shares nothing, so it has to be closed before this load can open the file.
    const ScriptStorageLoadResult result = LoadScriptStorage(U16(folder.File(L"storage.toml")));
    EXPECT_EQ(result.status, ScriptStorageLoadStatus::MovedAside);
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"storage.toml.unreadable-").size(), 1u);
}

TEST(ScriptStorageStore, AFileThatCannotBeOpenedOrQueriedIsLeftAlone) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"storage.toml", "[values]\nkeep = 1\n"));
    {
        // With no sharing, other opens fail until the block ends. The block must close before the
        // content is read back below.
        HeldFile held(folder.File(L"storage.toml"), HeldFile::Sharing::None);
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(LoadScriptStorage(U16(folder.File(L"storage.toml"))).status, ScriptStorageLoadStatus::Unusable);
    }
    EXPECT_EQ(folder.ReadFile(L"storage.toml"), "[values]\nkeep = 1\n");
    // The trailing dot in the prefix leaves out storage.toml itself but would match an aside copy.
    EXPECT_TRUE(FilesStartingWith(folder.Path(), L"storage.toml.").empty());
    EXPECT_EQ(LoadScriptStorage(u"\\\\unreachable-host\\share\\storage.toml").status, ScriptStorageLoadStatus::Unusable);
    // A question mark is not allowed in a Windows file name, so this must count as Unusable, not
    // as a missing file.
    EXPECT_EQ(LoadScriptStorage(U16(folder.File(L"st?rage.toml"))).status, ScriptStorageLoadStatus::Unusable);
}

}  // namespace
}  // namespace vn::config
