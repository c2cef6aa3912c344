// Held modifiers end to end: Vantrel.exe with a registered Ctrl+Alt+K hotkey whose action types "x"
// into this process's Edit control. This process presses the hotkey as a hand does, holding all three
// keys for a while before letting go. With release_and_restore the Ctrl and Alt still held change no
// typed character, however long they are held, and when they are still held after the action they
// are down again; with leave_held they apply to the typed text.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "App/Win32/ProgramSettingsSupport.h"
#include "Harness/ProgramHarness.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/InputTargetWindow.h"
#include "Support/Win32/SentKeys.h"

namespace vn::testing {
namespace {

using namespace std::chrono_literals;

std::string TypingHotkeyConfig(config::ModifierHandling handling, config::HotkeyMode mode) {
    config::Settings settings = QuietProgramSettings();
    config::Trigger trigger = HotkeyTrigger('K', config::kModifierCtrl | config::kModifierAlt, mode);
    trigger.hotkey.modifier_handling = handling;
    settings.application_groups = {
        GlobalGroup({BodyAction("type-x", "Type x", {trigger}, "script", "KeyboardTypeText(\"x\");\n")})};
    return config::SerializeConfig(settings);
}

void Send(std::vector<INPUT> keys) { ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)); }

bool Down(int key) { return (::GetAsyncKeyState(key) & 0x8000) != 0; }

// Which side-specific modifiers are down, for a failure's message.
std::string DownModifiers() {
    std::string names;
    for (const auto& [key, name] : {std::pair{VK_LCONTROL, "LCtrl"}, std::pair{VK_RCONTROL, "RCtrl"},
                                    std::pair{VK_LMENU, "LAlt"}, std::pair{VK_RMENU, "RAlt"}})
        if (Down(key)) names += std::string(names.empty() ? "" : " ") + name;
    return names.empty() ? "none" : names;
}

class ModifierReleaseProgram : public ::testing::Test {
protected:
    // Starts the program with that handling, clicks into the Edit control and taps Shift, which makes the
    // program's foreground check trust this window (its input then counts as the user's).
    void Start(config::ModifierHandling handling, config::HotkeyMode mode = config::HotkeyMode::Registered) {
        ASSERT_TRUE(target_.Ok());
        install_.emplace(TypingHotkeyConfig(handling, mode));
        ASSERT_TRUE(install_->Ready());
        auto started = ProgramRun::Start(install_->ExePath());
        ASSERT_TRUE(started);
        run_.emplace(std::move(*started));
        window_ = run_->WaitUntilStarted();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(BringToFront(target_.Top()));
        ClickAt(InputTargetWindow::ScreenPoint(target_.Edit(), 20, 10));
        // Without a mouse feature the program has no mouse hook: a Shift tap is what its keyboard hook
        // first takes as foreign.
        Send({KeyInput(VK_SHIFT, false), KeyInput(VK_SHIFT, true)});
        std::this_thread::sleep_for(500ms);
    }

    void TearDown() override {
        for (const WORD key : {WORD(VK_CONTROL), WORD(VK_MENU), WORD('K')})
            if (Down(key)) Send({KeyInput(key, true)});
        if (!run_) return;
        EXPECT_TRUE(ProgramRun::PostClose(window_));
        EXPECT_EQ(run_->WaitForExit(20s), 0u);
    }

    // Ctrl, Alt and K pressed, held for `hold` and let go (K first); then what the Edit control got once
    // it got something and nothing more came for a while.
    std::wstring PressHotkey(std::chrono::milliseconds hold) {
        target_.ClearEdit();
        Send({KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput('K', false)});
        if (hold > 0ms) std::this_thread::sleep_for(hold);
        // SendInput waits for the desktop's low-level hooks, at most two seconds each: a release that
        // took that long went past a hook that did not answer, which may then act on it too late.
        const auto sent = std::chrono::steady_clock::now();
        Send({KeyInput('K', true), KeyInput(VK_MENU, true), KeyInput(VK_CONTROL, true)});
        lastReleaseSend_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        return TypedText();
    }

    std::wstring TypedText() {
        Eventually([&] { return !target_.EditText().empty(); }, 5s, 5ms);
        std::this_thread::sleep_for(150ms);
        target_.Settle();
        return target_.EditText();
    }

    // Presses the hotkey `tries` times with each hold; every text must be exactly "x", with no modifier
    // left down afterwards.
    void ExpectExactTextForEveryHold(int tries) {
        for (const auto hold : {80ms, 200ms, 0ms}) {
            int exact = 0;
            std::wstring wrong;
            for (int i = 0; i < tries; ++i) {
                const std::wstring text = PressHotkey(hold);
                if (text == L"x") ++exact; else wrong = text;
                if (Down(VK_CONTROL) || Down(VK_MENU)) {
                    const std::string now = DownModifiers();
                    std::this_thread::sleep_for(500ms);
                    ADD_FAILURE() << "a modifier is left down after a hold of " << hold.count() << " ms (press "
                                  << i << ", text of " << text.size() << " units, the release sent in "
                                  << lastReleaseSend_.count() << " ms): " << now << "; 500 ms later " << DownModifiers();
                    for (const WORD key : {WORD(VK_CONTROL), WORD(VK_MENU)})
                        if (Down(key)) Send({KeyInput(key, true)});
                }
            }
            EXPECT_EQ(exact, tries) << "held " << hold.count() << " ms; a wrong text had " << wrong.size() << " units";
        }
    }

    DesktopLock desktop_;
    InputTargetWindow target_;
    std::optional<PortableInstall> install_;
    std::optional<ProgramRun> run_;
    HWND window_ = nullptr;
    std::chrono::milliseconds lastReleaseSend_{0};
};

TEST_F(ModifierReleaseProgram, ReleaseAndRestoreTypesExactlyTheTextHoweverLongTheHotkeyIsHeld) {
    Start(config::ModifierHandling::ReleaseAndRestore);
    ExpectExactTextForEveryHold(20);
}

TEST_F(ModifierReleaseProgram, AHookHotkeyWithReleaseAndRestoreTypesExactlyTheTextToo) {
    Start(config::ModifierHandling::ReleaseAndRestore, config::HotkeyMode::Unregistered);
    ExpectExactTextForEveryHold(10);
}

TEST_F(ModifierReleaseProgram, ModifiersStillHeldAfterTheActionAreDownAgain) {
    Start(config::ModifierHandling::ReleaseAndRestore);
    for (int i = 0; i < 5; ++i) {
        target_.ClearEdit();
        Send({KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput('K', false), KeyInput('K', true)});
        EXPECT_EQ(TypedText(), L"x");
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(Down(VK_CONTROL));
        EXPECT_TRUE(Down(VK_MENU));
        Send({KeyInput(VK_MENU, true), KeyInput(VK_CONTROL, true)});
        EXPECT_TRUE(Eventually([] { return !Down(VK_CONTROL) && !Down(VK_MENU); }, 2s, 10ms));
    }
}

// The other handling, for contrast: the user's Ctrl and Alt apply to what the action types.
TEST_F(ModifierReleaseProgram, LeaveHeldLetsTheHeldModifiersApplyToTheText) {
    Start(config::ModifierHandling::LeaveHeld);
    for (int i = 0; i < 3; ++i) EXPECT_NE(PressHotkey(200ms), L"x");
}

}  // namespace
}  // namespace vn::testing
