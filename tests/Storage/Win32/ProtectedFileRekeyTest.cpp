// A password change killed at any moment leaves every file of the set encrypted under the old or the
// new password, never in plain text: the change runs in a second process that is ended at random points.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Base/Win32/WideText.h"
#include "Storage/Protection/ProtectedFileSet.h"
#include "Storage/Protection/ProtectionTestSupport.h"
#include "Support/Win32/SelfChildProcess.h"

namespace vn::config {
namespace {

constexpr wchar_t kFolderVariable[] = L"VN_REKEY_FOLDER";
const char* const kMembers[] = {"config.toml", "console.toml", "autocorrect.txt"};

TEST(ProtectedFileRekey, ChildRekeys) {
    wchar_t folder[MAX_PATH * 4] = {};
    if (::GetEnvironmentVariableW(kFolderVariable, folder, MAX_PATH * 4) == 0) GTEST_SKIP() << "run by the parent test";
    const ProtectedFileSet set(base::ToUtf16(std::wstring(folder) + L"\\config.toml"));
    for (;;) {  // back and forth until the parent ends this process
        (void)set.RekeyAll(u"old", u"new");
        (void)set.RekeyAll(u"new", u"old");
    }
}

TEST(ProtectedFileRekey, AKilledChangeLeavesEveryFileEncryptedUnderTheOldOrTheNewPassword) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        testing::ScratchFolder folder;
        for (const char* name : kMembers)
            ASSERT_EQ(WriteProtectedFile(folder.Path(name), std::string("text of ") + name, u"old", 1000),
                      ProtectedWriteResult::Written);
        HANDLE child = vn::testing::StartSelfAsChild(L"ProtectedFileRekey.ChildRekeys",
                                                     {{kFolderVariable, base::ToWide(folder.Path())}});
        ASSERT_NE(child, nullptr);
        ::Sleep(std::uniform_int_distribution<DWORD>(200, 4000)(random));
        ::TerminateProcess(child, 9);
        ::WaitForSingleObject(child, 10000);
        ::CloseHandle(child);
        for (const char* name : kMembers) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(IsProtectedFile(folder.Path(name)));
            std::string plain;
            const bool opens = ReadProtectedFile(folder.Path(name), u"old", plain) == ProtectedReadResult::Decrypted ||
                               ReadProtectedFile(folder.Path(name), u"new", plain) == ProtectedReadResult::Decrypted;
            EXPECT_TRUE(opens);
            EXPECT_EQ(plain, std::string("text of ") + name);
        }
    }
}

}  // namespace
}  // namespace vn::config
