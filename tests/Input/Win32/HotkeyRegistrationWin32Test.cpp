// Registered hotkeys under the real system: the manager registers them on its window, a combination
// another window already holds comes back as failed, Stop frees every id, and a hotkey held down runs
// its action once however many WM_HOTKEY the auto-repeat brings.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Harness/ProgramHarness.h"
#include "Input/Hooks/Win32/HookProcedures.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Win32/InputHookManager.h"
#include "Support/Win32/MessagePump.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

constexpr config::ModifierBits kCtrlAlt = config::kModifierCtrl | config::kModifierAlt;

// A visible window that takes WM_HOTKEY for the tests. The ids received go into one static list
// shared by all its instances, in order of arrival, and they get there only when this thread
// dispatches its messages.
class HotkeyWindow {
public:
    explicit HotkeyWindow(const wchar_t* title) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HotkeyWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnHotkeyTestWindow";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 120, 300, 150,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~HotkeyWindow() { ::DestroyWindow(window_); }
    HWND Handle() const { return window_; }

    static inline std::vector<int> hotkeyIds;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_HOTKEY) hotkeyIds.push_back(static_cast<int>(wParam));
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

config::Trigger Registered(std::uint32_t key, config::ModifierBits modifiers) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Hotkey;
    trigger.hotkey.key = key;
    trigger.hotkey.modifiers = modifiers;
    trigger.hotkey.mode = config::HotkeyMode::Registered;
    trigger.hotkey.modifier_handling = config::ModifierHandling::LeaveHeld;
    return trigger;
}

// Two actions that share Ctrl+Alt+K and have one key each of their own, F11 and F12. Their four
// triggers therefore make three distinct pairs; the stop-all hotkey, Ctrl+Alt+Shift+F9, is a
// fourth.
std::shared_ptr<config::Settings> HotkeySettings() {
    auto settings = std::make_shared<config::Settings>();
    settings->general.draw_buttons.clear();
    settings->text_expansion.enabled = false;
    settings->general.stop_all_actions_hotkey.enabled = true;
    settings->general.stop_all_actions_hotkey.hotkey.modifiers = kCtrlAlt | config::kModifierShift;
    settings->general.stop_all_actions_hotkey.hotkey.key = VK_F9;
    config::ApplicationGroup global;
    global.id = "global";
    global.is_global = true;
    config::Action first;
    first.id = first.name = "first";
    first.triggers = {Registered('K', kCtrlAlt), Registered(VK_F11, kCtrlAlt)};
    first.body = config::MakeActionBody("script", "x := 1;");
    config::Action second = first;
    second.id = second.name = "second";
    second.triggers = {Registered('K', kCtrlAlt), Registered(VK_F12, kCtrlAlt)};
    global.actions = {first, second};
    settings->application_groups = {global};
    return settings;
}

// Windows refuses a combination that is already registered, so trying to take it shows whether it
// is held. A successful try is given back at once, or the probe itself would block the next
// registration.
bool FreeToRegister(HWND window, std::uint32_t key, UINT modifiers) {
    if (!::RegisterHotKey(window, 500, modifiers, key)) return false;
    ::UnregisterHotKey(window, 500);
    return true;
}

TEST(HotkeyRegistrationWin32Test, RegistersEachPairOnceReportsTakenPairsAndFreesAllOnStop) {
    testing::DesktopLock desktop;
    HotkeyWindow mainWindow(L"hotkey main");
    HotkeyWindow other(L"hotkey other");
    // Another window holds Ctrl+Alt+F12.
    ASSERT_TRUE(::RegisterHotKey(other.Handle(), 7, MOD_CONTROL | MOD_ALT, VK_F12));

    InputHookManager manager;
    const auto settings = HotkeySettings();
    // Not started there is no window to answer the stop-all hotkey: nothing is taken, nothing fails.
    EXPECT_TRUE(manager.RegisterStopAllActionsHotkey(*settings));
    EXPECT_TRUE(FreeToRegister(other.Handle(), VK_F9, MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    manager.Start({settings, false, mainWindow.Handle(), ""});
    ASSERT_TRUE(manager.IsStarted());
    EXPECT_TRUE(manager.RegisterStopAllActionsHotkey(*settings));
    const std::vector<input::HotkeyKey> failed = manager.RegisterTriggerHotkeys(*settings);
    // F12 fails because the other window holds it under id 7. K, wanted by both actions, is
    // registered once for the two; a second registration of the same pair would have failed and
    // shown up here.
    EXPECT_EQ(failed, (std::vector<input::HotkeyKey>{{VK_F12, kCtrlAlt}}));
    // Registering again gives the same answer (the ids are freed first).
    EXPECT_EQ(manager.RegisterTriggerHotkeys(*settings), failed);
    EXPECT_FALSE(FreeToRegister(other.Handle(), 'K', MOD_CONTROL | MOD_ALT));
    EXPECT_FALSE(FreeToRegister(other.Handle(), VK_F11, MOD_CONTROL | MOD_ALT));
    EXPECT_FALSE(FreeToRegister(other.Handle(), VK_F9, MOD_CONTROL | MOD_ALT | MOD_SHIFT));

    ::UnregisterHotKey(other.Handle(), 7);
    manager.Stop(false);
    // F12 belongs in this list although the manager did not get it: the other window let it go
    // just above, so all four combinations must be free now.
    for (const auto& [key, modifiers] : std::vector<std::pair<UINT, UINT>>{
             {'K', MOD_CONTROL | MOD_ALT}, {VK_F11, MOD_CONTROL | MOD_ALT}, {VK_F12, MOD_CONTROL | MOD_ALT},
             {VK_F9, MOD_CONTROL | MOD_ALT | MOD_SHIFT}})
        EXPECT_TRUE(FreeToRegister(other.Handle(), key, modifiers)) << key;

    // In Safe Mode nothing is registered and nothing fails.
    manager.Start({settings, true, mainWindow.Handle(), ""});
    EXPECT_TRUE(manager.RegisterStopAllActionsHotkey(*settings));
    EXPECT_TRUE(manager.RegisterTriggerHotkeys(*settings).empty());
    EXPECT_TRUE(FreeToRegister(other.Handle(), VK_F9, MOD_CONTROL | MOD_ALT | MOD_SHIFT));
    manager.Stop(false);
}

TEST(HotkeyRegistrationWin32Test, AHeldHotkeyRunsOnceAndAFreshPressRunsAgain) {
    testing::DesktopLock desktop;
    HotkeyWindow mainWindow(L"hotkey main");
    ::SetForegroundWindow(mainWindow.Handle());
    testing::PumpFor(50ms);
    InputHookManager manager;
    const auto settings = HotkeySettings();
    manager.Start({settings, false, mainWindow.Handle(), ""});
    ASSERT_TRUE(manager.KeyboardHookInstalled());
    CheckForegroundElevation();  // this window is trusted: its injected input counts as the user's
    ASSERT_TRUE(manager.RegisterTriggerHotkeys(*settings).empty());

    // Ctrl and Alt down, K pressed eight times as auto-repeat does, released; then pressed once more.
    std::vector<input::InputRecord> records{input::MakeKeyRecord(VK_CONTROL, false, 0), input::MakeKeyRecord(VK_MENU, false, 0)};
    // Eight downs without an up between them look like a held key. With Ctrl and Alt before and
    // K's release after, 11 records go out at 30 ms each, about 330 ms in all.
    for (int i = 0; i < 8; ++i) records.push_back(input::MakeKeyRecord('K', false, 0));
    records.push_back(input::MakeKeyRecord('K', true, 0));
    // The list is static and outlives the windows, so ids from an earlier test could still be in
    // it.
    HotkeyWindow::hotkeyIds.clear();
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (const auto& record : records) {
            input::SendInputBatch(std::span(&record, 1));
            std::this_thread::sleep_for(30ms);
        }
        done = true;
    });
    std::vector<input::HotkeyOutcome> outcomes;
    // Marks how far drain has read: each id goes to OnHotkey once, in order of arrival, however
    // often drain is called.
    std::size_t seen = 0;
    const auto drain = [&] {
        for (; seen < HotkeyWindow::hotkeyIds.size(); ++seen) outcomes.push_back(manager.OnHotkey(HotkeyWindow::hotkeyIds[seen]));
    };
    // Draining inside the predicate hands ids over while the sender is still at work and K still
    // down, so a repeat is judged during the hold rather than after the release.
    testing::PumpUntil([&] {
        drain();
        return done.load();
    });
    sender.join();
    // done says only that the last record was sent; its messages may still be queued, so pump a
    // little more before the last drain.
    testing::PumpFor(100ms);
    drain();
    // How many WM_HOTKEY arrive is left open: one or eight both pass, as long as the first is Run
    // and the rest are Repeat.
    ASSERT_GE(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], input::HotkeyOutcome::Run);
    for (std::size_t i = 1; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i], input::HotkeyOutcome::Repeat) << i;

    // Ctrl and Alt are still down from the first batch, so K alone completes the combination. Both
    // are released at the end, or they would stay held for whatever runs next on this desktop.
    const std::vector<input::InputRecord> again{input::MakeKeyRecord('K', false, 0), input::MakeKeyRecord('K', true, 0),
                                                input::MakeKeyRecord(VK_MENU, true, 0), input::MakeKeyRecord(VK_CONTROL, true, 0)};
    const std::size_t before = outcomes.size();
    for (const auto& record : again) {
        input::SendInputBatch(std::span(&record, 1));
        testing::PumpFor(30ms);
        drain();
    }
    testing::PumpFor(100ms);
    drain();
    // Exactly one outcome is added: K's release in the first batch made this press a new one, and
    // the three releases here add none.
    ASSERT_EQ(outcomes.size(), before + 1);
    EXPECT_EQ(outcomes.back(), input::HotkeyOutcome::Run);
    manager.Stop(false);
}

}  // namespace
}  // namespace vn::app
