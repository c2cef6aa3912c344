// Opening the console when a file it needs is protected, end to end through the program and its real
// password dialog: a locked configuration asks with its own prompt until the password opens it, and its
// wrong passwords count together with those typed at start-up, so the third ends in the load-failure
// flow; a protected console.toml asks with the console's prompt (a cancel opens nothing, the right
// password opens it on its saved tab); a console.toml that cannot be read opens nothing.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Console/ConsoleState.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

constexpr WPARAM kShowConsole = 40008;
constexpr wchar_t kConsoleClass[] = L"VantrelDiagnosticTerminal";
constexpr int kRetryLineControl = 2002;

std::wstring English(base::StringId id) { return base::ToWide(base::EnglishText(id)); }

std::string Protect(const std::string& plain, std::u16string password) {
    return config::EncryptProtectedBytes(plain, std::move(password), 1000).value_or("");
}

// config.toml protected with "right"; with cacheSeconds 0 no password is at hand once the start-up used it.
std::string LockedConfig(std::uint32_t cacheSeconds) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    settings.general.password_cache_seconds = cacheSeconds;
    return Protect(config::SerializeConfig(settings), u"right");
}

struct PasswordPrompt {
    bool shown = false;
    std::wstring texts;
    bool retryLine = false;
};

// Waits for the password dialog, notes its texts and whether its retry line shows, then types the
// password and presses OK (Cancel for none).
PasswordPrompt Answer(const ProgramRun& run, const wchar_t* password) {
    PasswordPrompt prompt;
    const auto dialog = run.WaitForMessageBox(20s);
    if (!dialog) return prompt;
    prompt.shown = dialog->caption == English(base::StringId::EnterPasswordTitle);
    prompt.texts = ChildTexts(dialog->window);
    const HWND retry = ::GetDlgItem(dialog->window, kRetryLineControl);
    prompt.retryLine = retry && ::IsWindowVisible(retry);
    if (password) {
        EXPECT_TRUE(::SetDlgItemTextW(dialog->window, 2003, password));
    }
    EXPECT_TRUE(ProgramRun::PressButton(dialog->window, password ? IDOK : IDCANCEL));
    EXPECT_TRUE(Eventually([&] { return !::IsWindow(dialog->window); }, 20s));
    return prompt;
}

bool Asks(const PasswordPrompt& prompt, base::StringId text) {
    return prompt.shown && prompt.texts.find(English(text)) != std::wstring::npos;
}

// Starts the program and answers the start-up's password prompts in turn; the main window once the
// start-up has ended, else null.
HWND StartPastTheUnlock(const PortableInstall& install, std::optional<ProgramRun>& run,
                        std::initializer_list<const wchar_t*> startupAnswers) {
    std::optional<ProgramRun> started = ProgramRun::Start(install.ExePath());
    if (!started) return nullptr;
    run.emplace(std::move(*started));
    for (const wchar_t* answer : startupAnswers) {
        const PasswordPrompt prompt = Answer(*run, answer);
        if (!prompt.shown) {
            ADD_FAILURE() << "the start asked for no password; "
                          << (prompt.texts.empty() ? std::string("no box came")
                                                   : "a box came: " + base::Utf16ToUtf8(base::AsUtf16(prompt.texts)));
            return nullptr;
        }
    }
    const HWND window = run->WaitForWindow(L"Vantrel", 30s);
    if (window && run->WaitUntilStarted(20s) == nullptr) return nullptr;
    return window;
}

void ShowConsole(HWND mainWindow) { EXPECT_TRUE(::PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kShowConsole, 0), 0)); }

// Neither a console nor another dialog comes within a while; the program still answers.
void ExpectNothingOpens(const ProgramRun& run, HWND mainWindow) {
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(run.FindWindowOfClass(kConsoleClass), nullptr);
    EXPECT_FALSE(run.WaitForMessageBox(200ms));
    EXPECT_TRUE(ProgramRun::Responds(mainWindow));
}

void CloseProgram(ProgramRun& run, HWND mainWindow) {
    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run.WaitForExit(30s), 0u);
}

TEST(ConsolePasswordProgram, ALockedConfigurationAsksUntilItsPasswordOpensTheConsole) {
    DesktopLock desktop;
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", LockedConfig(0)));
    std::optional<ProgramRun> run;
    const HWND mainWindow = StartPastTheUnlock(install, run, {L"right"});
    ASSERT_NE(mainWindow, nullptr);

    ShowConsole(mainWindow);
    const PasswordPrompt first = Answer(*run, L"wrong");
    EXPECT_TRUE(Asks(first, base::StringId::EnterPasswordConfigPrompt)) << first.texts;
    EXPECT_FALSE(first.retryLine);
    const PasswordPrompt second = Answer(*run, L"right");
    EXPECT_TRUE(Asks(second, base::StringId::EnterPasswordConfigPrompt)) << second.texts;
    EXPECT_TRUE(second.retryLine);
    const HWND console = run->WaitForWindow(kConsoleClass, 20s);
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(console) != FALSE; }, 10s, 20ms));
    CloseProgram(*run, mainWindow);
}

TEST(ConsolePasswordProgram, WrongPasswordsCountWithTheStartsSoTheThirdEndsInTheLoadFailureFlow) {
    DesktopLock desktop;
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    const std::string file = LockedConfig(0);
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", file));
    std::optional<ProgramRun> run;
    const HWND mainWindow = StartPastTheUnlock(install, run, {L"wrong at start", L"right"});  // one wrong password
    ASSERT_NE(mainWindow, nullptr);

    ShowConsole(mainWindow);
    const PasswordPrompt first = Answer(*run, L"second wrong");
    EXPECT_TRUE(Asks(first, base::StringId::EnterPasswordConfigPrompt)) << first.texts;
    EXPECT_FALSE(first.retryLine);  // this opening had not tried a password yet
    const PasswordPrompt second = Answer(*run, L"third wrong");
    EXPECT_TRUE(Asks(second, base::StringId::EnterPasswordConfigPrompt)) << second.texts;
    EXPECT_TRUE(second.retryLine);
    // The third wrong password of the run: no fourth prompt, the load-failure flow instead.
    const auto box = run->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(English(base::StringId::ConfigLoadFailedHeading)), std::wstring::npos) << box->text;
    EXPECT_NE(ChildTexts(box->window).find(L"the password was entered incorrectly too many times"), std::wstring::npos);
    EXPECT_EQ(run->FindWindowOfClass(kConsoleClass), nullptr);
    ASSERT_TRUE(ProgramRun::PressButton(box->window, 1003));  // "Close Vantrel"
    EXPECT_EQ(run->WaitForExit(30s), 0u);
    EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), file);
}

// Both files protected, console.toml under a password of its own: the configuration's password, still
// at hand from the start-up, does not open it.
TEST(ConsolePasswordProgram, AProtectedConsoleFileAsksForItsOwnPassword) {
    DesktopLock desktop;
    PortableInstall install(LockedConfig(60));
    ASSERT_TRUE(install.Ready());
    app::ConsoleState saved;
    saved.selectedTab = 1;
    saved.scriptText = "UtilityPrint(\"kept\")";
    ASSERT_TRUE(install.Folder().WriteFile(L"console.toml", Protect(app::ConsoleSettingsStore::Write(saved), u"console")));
    std::optional<ProgramRun> run;
    const HWND mainWindow = StartPastTheUnlock(install, run, {L"right"});
    ASSERT_NE(mainWindow, nullptr);

    ShowConsole(mainWindow);
    const PasswordPrompt first = Answer(*run, L"nope");
    EXPECT_TRUE(Asks(first, base::StringId::EnterPasswordConsolePrompt)) << first.texts;
    EXPECT_FALSE(first.retryLine);
    const PasswordPrompt second = Answer(*run, nullptr);
    EXPECT_TRUE(Asks(second, base::StringId::EnterPasswordConsolePrompt)) << second.texts;
    EXPECT_TRUE(second.retryLine);
    ExpectNothingOpens(*run, mainWindow);  // a cancel ends the opening

    ShowConsole(mainWindow);
    const PasswordPrompt third = Answer(*run, L"console");
    EXPECT_TRUE(Asks(third, base::StringId::EnterPasswordConsolePrompt)) << third.texts;
    EXPECT_FALSE(third.retryLine);  // a new opening
    const HWND console = run->WaitForWindow(kConsoleClass, 20s);
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(Eventually([&] { return ::IsWindowVisible(console) != FALSE; }, 10s, 20ms));
    // The saved User tab: its button is the tab bar's pressed one.
    const HWND tabBar = ::FindWindowExW(console, nullptr, TOOLBARCLASSNAMEW, nullptr);
    ASSERT_NE(tabBar, nullptr);
    EXPECT_TRUE(::SendMessageW(tabBar, TB_ISBUTTONCHECKED, 2014, 0));
    EXPECT_FALSE(::SendMessageW(tabBar, TB_ISBUTTONCHECKED, 2013, 0));
    CloseProgram(*run, mainWindow);
}

TEST(ConsolePasswordProgram, AnUnreadableProtectedConsoleFileOpensNothing) {
    DesktopLock desktop;
    PortableInstall install(LockedConfig(60));
    ASSERT_TRUE(install.Ready());
    std::string file = Protect(app::ConsoleSettingsStore::Write(app::ConsoleState{}), u"console");
    ASSERT_GT(file.size(), 8u);
    file[8] = 9;  // a format version this program does not read
    ASSERT_TRUE(install.Folder().WriteFile(L"console.toml", file));
    std::optional<ProgramRun> run;
    const HWND mainWindow = StartPastTheUnlock(install, run, {L"right"});
    ASSERT_NE(mainWindow, nullptr);

    // The password at hand does not read it, so it asks for one; with that it still cannot be read.
    ShowConsole(mainWindow);
    EXPECT_TRUE(Asks(Answer(*run, L"console"), base::StringId::EnterPasswordConsolePrompt));
    ExpectNothingOpens(*run, mainWindow);
    EXPECT_EQ(install.Folder().ReadFile(L"console.toml"), file);
    CloseProgram(*run, mainWindow);
}

}  // namespace
}  // namespace vn::testing
