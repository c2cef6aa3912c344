// The program with a password-protected config.toml: the password dialog at start, three wrong
// passwords leading to the load-failure flow, the protected backup an exit leaves, and the password the
// tray's Global Actions switch asks for to save.
#include <gtest/gtest.h>

#include <windows.h>

#include "App/Win32/PasswordDialogDriving.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Support/Eventually.h"
#include "Settings/Seed/SeedTestSupport.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::testing {
namespace {

std::wstring English(base::StringId id) { return base::ToWide(base::EnglishText(id)); }

std::string ProtectedConfig(std::u16string password) {
    config::Settings settings;
    settings.renderer_plugin = "protected";
    return config::EncryptProtectedBytes(config::SerializeConfig(settings), std::move(password), 1000).value_or("");
}

bool Contains(const std::wstring& texts, base::StringId id) { return texts.find(English(id)) != std::wstring::npos; }

TEST(ProtectedConfigProgram, ThreeWrongPasswordsOpenTheLoadFailureFlow) {
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    const std::string file = ProtectedConfig(u"right");
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", file));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    EnterPassword(*run, L"one");
    EnterPassword(*run, L"two");
    EnterPassword(*run, L"three");
    const auto box = run->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(English(base::StringId::ConfigLoadFailedHeading)), std::wstring::npos);
    // The details are in the load-failure dialog's read-only text box.
    EXPECT_NE(ChildTexts(box->window).find(L"the password was entered incorrectly too many times"), std::wstring::npos);
    ASSERT_TRUE(ProgramRun::PressButton(box->window, 1003));  // "Close Vantrel"
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), file);
}

TEST(ProtectedConfigProgram, TheRightPasswordStartsTheProgramAndAnExitLeavesAProtectedBackup) {
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", ProtectedConfig(u"right")));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    EnterPassword(*run, L"wrong");
    EnterPassword(*run, L"right");
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_TRUE(config::IsProtectedFile(base::ToUtf16(install.Folder().File(L"config.toml"))));
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(install.Folder().File(L"Backup\\config.*Z.toml").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    EXPECT_TRUE(config::IsProtectedFile(base::ToUtf16(install.Folder().File(std::wstring(L"Backup\\") + found.cFileName))));
}

// A protected configuration that records an older seed version is seeded with the password typed at
// start (password caching off) and written once, still protected: the next start finds the current seed
// version and writes nothing.
TEST(ProtectedConfigProgram, AnOlderProtectedConfigurationIsSeededAndWrittenOnce) {
    config::Settings older = config::testing::SeededDefaults();
    older.general.seed_version = 0;
    older.general.splash_display_duration_ms = 0;
    older.general.password_cache_seconds = 0;
    for (auto& group : older.application_groups)
        if (group.is_global) group.actions.erase(group.actions.begin(), group.actions.begin() + 3);  // copy, paste, cut
    config::Settings restored = older;
    ASSERT_EQ(config::ApplyDefaultSeed(restored, 0, config::testing::EnglishSeedText), 3u);
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(
        L"config.toml", config::EncryptProtectedBytes(config::SerializeConfig(older), u"right", 1000).value_or("")));
    const auto plain = [&]() -> std::string {
        std::string text;
        const std::string file = install.Folder().ReadFile(L"config.toml").value_or("");
        if (config::DecryptProtectedBytes(file, u"right", text) != config::ProtectedReadResult::Decrypted) return "(not opened)";
        return text;
    };
    const auto startAndClose = [&] {
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        EnterPassword(*run, L"right");
        HWND window = run->WaitUntilStarted();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(ProgramRun::PostClose(window));
        EXPECT_EQ(run->WaitForExit(30s), 0u);
    };
    startAndClose();
    EXPECT_EQ(plain(), config::SerializeConfig(restored));
    // The file is encrypted anew at every write: the same bytes mean nothing was written.
    const std::optional<std::string> seededFile = install.Folder().ReadFile(L"config.toml");
    startAndClose();
    EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), seededFile);
}

// The Global Actions group's switch as the file holds it; nothing when the password does not open it.
std::optional<bool> SavedGlobalGroupEnabled(const std::string& file, std::u16string password) {
    std::string plain;
    if (config::DecryptProtectedBytes(file, std::move(password), plain) != config::ProtectedReadResult::Decrypted)
        return std::nullopt;
    config::Settings settings;
    (void)config::ParseConfigText(plain, settings, {});
    for (const config::ApplicationGroup& group : settings.application_groups)
        if (group.is_global) return group.enabled;
    return std::nullopt;
}

TEST(ProtectedConfigProgram, TheGlobalActionsSwitchAsksForThePasswordToSaveAndCancelKeepsItForThisRun) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.password_cache_seconds = 0;  // no password at hand after the start
    config::ApplicationGroup global;
    global.id = "global";
    global.name = "Global";
    global.is_global = true;
    settings.application_groups = {global};
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(
        L"config.toml", config::EncryptProtectedBytes(config::SerializeConfig(settings), u"right", 1000).value_or("")));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    EnterPassword(*run, L"right");
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    const auto saved = [&] { return SavedGlobalGroupEnabled(install.Folder().ReadFile(L"config.toml").value_or(""), u"right"); };
    ASSERT_EQ(saved(), true);

    constexpr WPARAM kToggleGlobalActions = 40013;
    ASSERT_TRUE(::PostMessageW(window, WM_COMMAND, kToggleGlobalActions, 0));  // off
    const std::wstring first = EnterPassword(*run, L"wrong");
    EXPECT_TRUE(Contains(first, base::StringId::EnterPasswordGlobalActionsPrompt));
    // The wrong password brings the prompt back (its retry line is a child whether shown or not).
    const std::wstring second = EnterPassword(*run, L"right");
    EXPECT_TRUE(Contains(second, base::StringId::EnterPasswordGlobalActionsPrompt));
    EXPECT_TRUE(Eventually([&] { return saved() == false; }, 20s));

    ASSERT_TRUE(::PostMessageW(window, WM_COMMAND, kToggleGlobalActions, 0));  // on again, for this run only
    const std::wstring third = EnterPassword(*run, nullptr);
    EXPECT_TRUE(Contains(third, base::StringId::EnterPasswordGlobalActionsPrompt));
    EXPECT_TRUE(ProgramRun::Responds(window, 10s));
    EXPECT_EQ(saved(), false);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
