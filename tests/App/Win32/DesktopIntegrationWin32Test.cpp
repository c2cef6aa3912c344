// The desktop links on the real registry of the current user and the real file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Win32/DesktopIntegrationWin32.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"

namespace vn::app {
namespace {

// A value of the current user's registry put in place for a case and restored afterwards.
class ScopedRegistryValue {
public:
    // RegCreateKeyExW opens the key or creates it when it is missing, so a case also runs for a
    // user who never had it. A key created here stays behind; only the value is put back.
    ScopedRegistryValue(std::u16string_view key, std::u16string_view name)
        : key_(base::ToWide(key)), name_(base::ToWide(name)) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_, nullptr);
        DWORD size = 0;
        // The first query passes no buffer and learns just the type and the size. The second fills
        // a buffer of exactly that size. Raw bytes are kept, so a value of any type goes back
        // unchanged, and saved_ stays empty when there was no value.
        if (handle_ && ::RegQueryValueExW(handle_, name_.c_str(), nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.emplace(size, 0);
            ::RegQueryValueExW(handle_, name_.c_str(), nullptr, &savedType_, saved_->data(), &size);
        }
    }
    // Runs also when a failed ASSERT leaves the case early. An empty saved_ means the value did
    // not exist before, so whatever the case wrote is deleted.
    ~ScopedRegistryValue() {
        if (!handle_) return;
        if (saved_)
            ::RegSetValueExW(handle_, name_.c_str(), 0, savedType_, saved_->data(), static_cast<DWORD>(saved_->size()));
        else
            ::RegDeleteValueW(handle_, name_.c_str());
        ::RegCloseKey(handle_);
    }
    // The ASSERT returns from this helper only: the calling case is marked as failed but goes on.
    void Set(DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(::RegSetValueExW(handle_, name_.c_str(), 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    }
    void SetText(const std::wstring& text, DWORD type = REG_SZ) {
        // The size is in bytes and counts the terminating null: "STYLES" is stored as 7 units, 14
        // bytes.
        Set(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void Remove() { ::RegDeleteValueW(handle_, name_.c_str()); }
    // The type and text now stored; nothing when the value is gone.
    std::optional<std::pair<DWORD, std::wstring>> Current() const {
        wchar_t buffer[1024] = {};
        DWORD type = 0;
        // The last unit of the zeroed buffer is held back, so text stored without a terminator
        // still ends. A value above 2046 bytes makes the query fail and reads as nothing.
        DWORD size = sizeof buffer - sizeof(wchar_t);
        if (::RegQueryValueExW(handle_, name_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, std::wstring(buffer));
    }

private:
    std::wstring key_;
    std::wstring name_;
    HKEY handle_ = nullptr;
    DWORD savedType_ = 0;
    std::optional<std::vector<BYTE>> saved_;
};

TEST(DesktopIntegrationWin32, AutostartEntryRepairsOnTheRealRunKey) {
    ScopedRegistryValue run(kRunKey, kAutostartValueName);
    WindowsUserRegistry registry;
    WindowsPathProbe files;
    const std::u16string module = u"C:\\Tools\\Vantrel\\Vantrel.exe";
    const std::wstring wanted = L"\"C:\\Tools\\Vantrel\\Vantrel.exe\"";

    run.Remove();
    EXPECT_EQ(RefreshAutostartEntry(registry, files, module), AutostartOutcome::NoEntry);
    EXPECT_FALSE(run.Current());  // nothing is created

    // The program named here does not exist, so the entry is replaced by the quoted module path
    // alone; the old --tray argument goes with it.
    run.SetText(L"\"C:\\Deleted Folder\\Vantrel.exe\" --tray");
    EXPECT_EQ(RefreshAutostartEntry(registry, files, module), AutostartOutcome::Rewritten);
    EXPECT_EQ(run.Current(), std::make_pair(DWORD{REG_SZ}, wanted));

    // This program exists beside the test binary, so the entry is kept with its argument although
    // it names another copy than module.
    const std::wstring existing = L"\"" + vn::testing::TestBinaryFolder() + L"\\Vantrel.exe\" --tray";
    run.SetText(existing);
    EXPECT_EQ(RefreshAutostartEntry(registry, files, module), AutostartOutcome::Kept);
    EXPECT_EQ(run.Current(), std::make_pair(DWORD{REG_SZ}, existing));

    // The text that was just kept is rewritten once its type is REG_EXPAND_SZ, and the new entry
    // is a plain REG_SZ again.
    run.SetText(existing, REG_EXPAND_SZ);
    EXPECT_EQ(RefreshAutostartEntry(registry, files, module), AutostartOutcome::Rewritten);
    EXPECT_EQ(run.Current(), std::make_pair(DWORD{REG_SZ}, wanted));

    run.SetText(std::wstring(300, L'x'));
    EXPECT_EQ(RefreshAutostartEntry(registry, files, module), AutostartOutcome::Rewritten);
    EXPECT_EQ(run.Current(), std::make_pair(DWORD{REG_SZ}, wanted));

    // A folder is no program.
    run.SetText(vn::testing::TestBinaryFolder());
    EXPECT_EQ(RefreshAutostartEntry(registry, files, module), AutostartOutcome::Rewritten);
}

TEST(DesktopIntegrationWin32, FirstRunChoiceIsReadAndDeleted) {
    ScopedRegistryValue choice(kProgramKey, kFirstRunPresentationValueName);
    WindowsUserRegistry registry;
    // The upper-case spelling is accepted, and reading the choice consumes it: the value is gone
    // afterwards.
    choice.SetText(L"STYLES");
    EXPECT_EQ(ReadFirstRunPresentationChoice(registry), FirstRunChoice::Styles);
    EXPECT_FALSE(choice.Current());
    choice.SetText(L"classic");
    EXPECT_EQ(ReadFirstRunPresentationChoice(registry), FirstRunChoice::Classic);
    // A value that is not text counts as no choice, but it is deleted all the same.
    const DWORD number = 1;
    choice.Set(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(ReadFirstRunPresentationChoice(registry), FirstRunChoice::None);
    EXPECT_FALSE(choice.Current());
    // Text that merely begins with a valid choice is not taken for it, and is deleted too. The
    // last read below then finds no value.
    choice.SetText(L"styles but much longer than thirty-one characters");
    EXPECT_EQ(ReadFirstRunPresentationChoice(registry), FirstRunChoice::None);
    EXPECT_FALSE(choice.Current());
    EXPECT_EQ(ReadFirstRunPresentationChoice(registry), FirstRunChoice::None);  // missing
}

TEST(DesktopIntegrationWin32, PathProbeTellsFilesFromFolders) {
    WindowsPathProbe files;
    const std::wstring folder = vn::testing::TestBinaryFolder();
    EXPECT_EQ(files.Probe(base::AsUtf16(folder)), PathKind::Folder);
    // Needs Vantrel.exe in the folder of the test binary.
    EXPECT_EQ(files.Probe(base::ToUtf16(folder + L"\\Vantrel.exe")), PathKind::File);
    EXPECT_EQ(files.Probe(base::ToUtf16(folder + L"\\no such file.exe")), PathKind::Missing);
}

}  // namespace
}  // namespace vn::app
