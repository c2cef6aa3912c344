// The platform's toast kits with real calls: the toast runtime kit where Windows has no toast classes
// (Wine), the Start-menu shortcut with its application user model id, and balloons held until the
// notification-area icon exists.
#include <windows.h>
#include <shellapi.h>
#include <propsys.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/UniqueComInterface.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Scripting/Toasts/ToastKit.h"
#include "Scripting/Toasts/ToastService.h"
#include "Scripting/Toasts/Win32/ToastRuntimeAbi.h"
#include "Scripting/Toasts/Win32/ToastShortcut.h"
#include "Support/CapturedLines.h"

namespace vn::scripting {
namespace {

// Calls the real toast, shortcut and balloon code on the running system, so several tests first
// probe what it supports and skip what it cannot do. The shortcut tests share a fixture that
// starts COM and gives each test a temporary folder for its links. The balloon test is one long
// sequence, because the window set for balloons decides how every later Show answers. Failures are
// judged by the error or its text as well as by the result.
TEST(ToastKitWin32, WithoutTheToastClassesInitialiseFailsNamingTheCall) {
    std::unique_ptr<IToastKit> kit = CreatePlatformToastKit();
    kit->SetAppName(u"Vantrel");
    kit->SetAppUserModelId(BuildAppUserModelId(u"Vantrel", u"Core"));
    kit->SetShortcutPolicy(ToastShortcutPolicy::RequireCreate);
    int error = 0;
    // Where the toast classes exist nothing fails, so the checks below have no subject.
    if (kit->Initialize(error)) GTEST_SKIP() << "this system has Windows' toast runtime";
    EXPECT_EQ(static_cast<HRESULT>(error), REGDB_E_CLASSNOTREG);
    const std::u16string text = kit->ErrorText(error);
    EXPECT_EQ(text.rfind(u"RoGetActivationFactory(Windows.UI.Notifications.ToastNotificationManager) returned 0x80040154",
                         0),
              0u)
        << base::Utf16ToUtf8(text);
    // A kit whose Initialize failed must still answer Show, with a negative value.
    EXPECT_LT(kit->Show({u"t", u"m"}, std::make_unique<NullToastHandler>(), error), 0);
}

class ShortcutFolder : public ::testing::Test {
protected:
    // The guard has already called CoInitializeEx when the fixture was built. The result is
    // checked here because a fatal assertion cannot be used in a constructor.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Result())); }
    std::u16string Shortcut(const wchar_t* name) const { return base::ToUtf16(folder_.File(name)); }
    std::u16string Target() const { return base::ToUtf16(testing::TestBinaryFolder() + L"\\vn_tests_scripting.exe"); }
    static bool Exists(const std::u16string& path) { return ::GetFileAttributesW(base::AsWide(path)) != INVALID_FILE_ATTRIBUTES; }

    // Whether this system's shell links keep a property set on them (Wine's accept it and drop it).
    static bool ShellLinksKeepProperties() {
        base::UniqueComInterface<IShellLinkW> link;
        base::UniqueComInterface<IPropertyStore> store;
        // One call per statement: ComOut hands over what it received at the end of the statement.
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                      base::ComOut(link))))
            return false;
        if (FAILED(link.Get()->QueryInterface(__uuidof(IPropertyStore), base::ComOut(store)))) return false;
        PROPVARIANT value{};
        value.vt = VT_LPWSTR;
        // The structure wants a mutable pointer. It refers to a literal, so this value must not go
        // to PropVariantClear, which would try to free it.
        value.pwszVal = const_cast<wchar_t*>(L"Probe.Id");
        if (FAILED(store.Get()->SetValue(toast_abi::kAppUserModelIdProperty, value))) return false;
        PROPVARIANT read;
        ::PropVariantInit(&read);
        // A successful SetValue proves nothing, so the value is read back and compared. This
        // happens before the clear, which frees the string that read points to.
        const bool kept = SUCCEEDED(store.Get()->GetValue(toast_abi::kAppUserModelIdProperty, &read)) &&
                          read.vt == VT_LPWSTR && std::wstring_view(read.pwszVal) == L"Probe.Id";
        ::PropVariantClear(&read);
        return kept;
    }

    // Declared before the folder, so COM is still initialised while the folder is being removed.
    base::ComUninitializeGuard com_{::CoInitializeEx(nullptr, COINIT_MULTITHREADED)};
    testing::TemporaryFolder folder_;
};

TEST_F(ShortcutFolder, ThePolicyDecidesWhatIsCreatedAndAccepted) {
    const bool keeps = ShellLinksKeepProperties();
    const struct {
        const char* name;
        const char16_t* existingId;  // null: no shortcut beforehand
        ToastShortcutPolicy policy;
        bool succeeds;
        std::optional<std::u16string> idAfter;
        // Marks rows that depend on a link keeping its id; they are passed over where the shell
        // drops it.
        bool needsProperties;
    } kRows[] = {
        {"ignore creates nothing", nullptr, ToastShortcutPolicy::Ignore, true, std::nullopt, false},
        {"require without creating, missing", nullptr, ToastShortcutPolicy::RequireNoCreate, false, std::nullopt, false},
        {"require and create, missing", nullptr, ToastShortcutPolicy::RequireCreate, true, u"Vantrel.Core", true},
        {"require without creating, present", u"Vantrel.Core", ToastShortcutPolicy::RequireNoCreate, true, u"Vantrel.Core", true},
        {"require without creating, another id", u"Other.App", ToastShortcutPolicy::RequireNoCreate, false, u"Other.App", true},
        {"require and create, another id", u"Other.App", ToastShortcutPolicy::RequireCreate, true, u"Vantrel.Core", true},
    };
    int index = 0;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Each row has its own file name, so no row finds a shortcut left by an earlier one.
        const std::u16string path = Shortcut((L"Vantrel" + std::to_wstring(++index) + L".lnk").c_str());
        if (row.needsProperties && !keeps) continue;
        if (row.existingId) {
            // The starting shortcut is made by the function under test, then read back, so a bad
            // setup stops the test before the row's policy is judged.
            ASSERT_TRUE(EnsureToastShortcut(path, Target(), row.existingId, ToastShortcutPolicy::RequireCreate).Succeeded());
            ASSERT_EQ(ReadShortcutAppUserModelId(path), std::u16string(row.existingId));
        }
        const ToastShortcutOutcome outcome = EnsureToastShortcut(path, Target(), u"Vantrel.Core", row.policy);
        EXPECT_EQ(outcome.Succeeded(), row.succeeds) << (outcome.failedCall ? base::Utf16ToUtf8(outcome.failedCall) : "");
        // Covers refusals too: with "Other.App" present and RequireNoCreate, the call fails and
        // the old id must be unchanged.
        EXPECT_EQ(ReadShortcutAppUserModelId(path), row.idAfter);
        EXPECT_EQ(Exists(path), row.idAfter.has_value());
    }
}

TEST_F(ShortcutFolder, AShellThatDropsTheIdGetsNoShortcut) {
    if (ShellLinksKeepProperties()) GTEST_SKIP() << "this system's shell links keep their properties";
    const std::u16string path = Shortcut(L"Vantrel.lnk");
    const ToastShortcutOutcome outcome = EnsureToastShortcut(path, Target(), u"Vantrel.Core", ToastShortcutPolicy::RequireCreate);
    EXPECT_EQ(outcome.result, E_NOTIMPL);
    ASSERT_NE(outcome.failedCall, nullptr);
    // The call named is the read, not SetValue: such a shell accepts the id, and only reading it
    // back shows the loss.
    EXPECT_EQ(std::u16string_view(outcome.failedCall), u"IPropertyStore::GetValue(System.AppUserModel.ID)");
    EXPECT_FALSE(Exists(path)) << "a shortcut without the id is not saved";
}

TEST_F(ShortcutFolder, ACreatedShortcutStartsTheProgram) {
    if (!ShellLinksKeepProperties()) GTEST_SKIP() << "this system's shell links drop the id, so none is created";
    const std::u16string path = Shortcut(L"Vantrel.lnk");
    ASSERT_TRUE(EnsureToastShortcut(path, Target(), u"Vantrel.Core", ToastShortcutPolicy::RequireCreate).Succeeded());
    base::UniqueComInterface<IShellLinkW> link;
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                             base::ComOut(link))));
    base::UniqueComInterface<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(link.Get()->QueryInterface(__uuidof(IPersistFile), base::ComOut(file))));
    // Loads the saved file into a fresh link object, so the target checked is the one on disk.
    ASSERT_TRUE(SUCCEEDED(file.Get()->Load(base::AsWide(path), STGM_READ)));
    wchar_t target[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(link.Get()->GetPath(target, MAX_PATH, nullptr, 0)));
    EXPECT_EQ(std::wstring(target), base::ToWide(Target()));
}

TEST_F(ShortcutFolder, TheStartMenuShortcutIsNamedAfterTheProgram) {
    const std::u16string path = ToastShortcutPath(u"Vantrel");
    ASSERT_FALSE(path.empty());
    // 21 is the length of the expected ending: 9 for the folder part, 8 for the backslash and
    // name, 4 for the extension. The part before it depends on the user's profile and is not
    // checked.
    EXPECT_EQ(path.substr(path.size() - 21), u"\\Programs\\Vantrel.lnk");
}

// A hidden window, carrying a notification-area icon with id 1 as the program's main window does when
// withIcon.
class IconWindow {
public:
    explicit IconWindow(bool withIcon) {
        // The built-in STATIC class needs no registration, and without WS_VISIBLE the window stays
        // hidden.
        window_ = ::CreateWindowExW(0, L"STATIC", L"toast icon", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        NOTIFYICONDATAW data = Data(NIF_ICON);
        data.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        // True only if an icon was asked for, the window exists and the shell took the icon, so
        // the destructor removes nothing that was not added.
        added_ = withIcon && window_ && ::Shell_NotifyIconW(NIM_ADD, &data);
    }
    ~IconWindow() {
        NOTIFYICONDATAW data = Data(0);
        // Removed while the window still exists, because the icon is identified by that window and
        // its id.
        if (added_) ::Shell_NotifyIconW(NIM_DELETE, &data);
        if (window_) ::DestroyWindow(window_);
    }
    HWND Window() const { return window_; }
    bool Added() const { return added_; }

private:
    // Adding and deleting must name the same window and id pair, so both build their data here.
    NOTIFYICONDATAW Data(UINT flags) const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window_;
        data.uID = 1;
        data.uFlags = flags;
        return data;
    }
    HWND window_ = nullptr;
    bool added_ = false;
};

// The balloons' host is the process's: this one case walks it from before the icon to after it is gone.
TEST(ToastKitWin32, BalloonsWaitForTheIconThenGoToItAndFailWithoutIt) {
    std::unique_ptr<IToastKit> kit = CreateBalloonToastKit();
    int error = 0;
    ASSERT_TRUE(kit->Initialize(error));
    // Longer than the 64 and 256 units that the balloon title and text fields of NOTIFYICONDATAW
    // hold, so accepting it requires a cut.
    const std::u16string longTitle(100, u'T');
    EXPECT_GE(kit->Show({longTitle, std::u16string(400, u'm')}, nullptr, error), 0) << "held for the icon";

    // Lives outside the block, so this window is still valid after the icon's window has been
    // destroyed.
    IconWindow withoutIcon(false);
    {
        testing::CapturedLines lines;
        EXPECT_GE(kit->Show({u"second", u"held"}, nullptr, error), 0);
        IconWindow icon(true);
        ASSERT_TRUE(icon.Added());
        // The held balloons are sent during this call, which is why the next line can check for
        // failure lines without waiting.
        SetToastBalloonWindow(icon.Window());
        EXPECT_TRUE(lines.System().empty()) << "both held balloons reached the icon";
        EXPECT_GE(kit->Show({u"now", u"shown at once"}, nullptr, error), 0);
        // The window is real but carries no icon, so the shell refuses the balloon; this differs
        // from having no window at all.
        SetToastBalloonWindow(withoutIcon.Window());
        EXPECT_LT(kit->Show({u"refused", u"no icon on this window"}, nullptr, error), 0);
        EXPECT_EQ(kit->ErrorText(error), base::LoadLocalizedString(base::StringId::ToastBalloonRefused));
    }
    // Null after a window has been set means the icon is gone, so Show now fails at once. Before
    // the first window was set, the same situation held the balloon instead.
    SetToastBalloonWindow(nullptr);
    EXPECT_LT(kit->Show({u"gone", u"the icon was removed"}, nullptr, error), 0);
    EXPECT_EQ(kit->ErrorText(error), base::LoadLocalizedString(base::StringId::ToastNoNotificationArea));
}

}  // namespace
}  // namespace vn::scripting
