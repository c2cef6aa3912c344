// The real hooks under the real system: installed by the hook manager on this thread, fed by SendInput
// from another thread while this thread pumps its messages (low-level hooks run in the installing
// thread's message loop).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <variant>

#include "Harness/ProgramHarness.h"
#include "Input/Hooks/Win32/HookProcedures.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Input/InputEventQueue.h"
#include "Input/Win32/InputHookManager.h"
#include "Support/Win32/MessagePump.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// A top-level window with an edit control that has the focus; it counts the private messages the hook
// side posts to it. It holds the desktop, whose keyboard and focus every test process shares.
class TestWindows {
public:
    TestWindows() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TestWindows::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnHookTestWindow";
        ::RegisterClassW(&wc);
        frame_ = ::CreateWindowExW(0, wc.lpszClassName, L"hook test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                                   200, nullptr, nullptr, wc.hInstance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 30, frame_, nullptr,
                                  wc.hInstance, nullptr);
        ::SetForegroundWindow(frame_);
        ::SetFocus(edit_);
        testing::PumpFor(50ms);
    }
    ~TestWindows() { ::DestroyWindow(frame_); }

    HWND Frame() const { return frame_; }
    std::wstring EditText() const {
        wchar_t text[256] = {};
        ::GetWindowTextW(edit_, text, 256);
        return text;
    }
    void ClearEdit() { ::SetWindowTextW(edit_, L""); }

    static inline std::atomic<int> stopAllPosts{0};
    static inline std::atomic<int> foregroundPosts{0};

private:
    testing::DesktopLock desktop_;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == input::kHookPostsKeyboardRecovery) ++stopAllPosts;
        if (message == input::kHookPostsForegroundNotice) ++foregroundPosts;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND frame_ = nullptr;
    HWND edit_ = nullptr;
};

// Sends the records from another thread and waits for it while pumping.
void SendFromOtherThread(std::vector<input::InputRecord> records) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (const auto& record : records) {
            input::SendInputBatch(std::span(&record, 1));
            std::this_thread::sleep_for(2ms);
        }
        done = true;
    });
    testing::PumpUntil([&] { return done.load(); });
    sender.join();
    testing::PumpFor(100ms);
}

std::vector<input::InputRecord> TypeKeys(std::initializer_list<std::uint16_t> keys, std::uint64_t tag) {
    std::vector<input::InputRecord> records;
    for (auto key : keys) {
        records.push_back(input::MakeKeyRecord(key, false, tag));
        records.push_back(input::MakeKeyRecord(key, true, tag));
    }
    return records;
}

std::shared_ptr<config::Settings> KeyboardOnlySettings() {
    auto settings = std::make_shared<config::Settings>();
    settings->general.draw_buttons.clear();
    settings->text_expansion.enabled = false;
    settings->general.stop_all_actions_hotkey.enabled = true;
    settings->general.stop_all_actions_hotkey.hotkey.modifiers = 0;
    settings->general.stop_all_actions_hotkey.hotkey.key = VK_F9;
    return settings;
}

TEST(InputHookManagerWin32Test, EachFlagCombinationInstallsTheRightHooks) {
    TestWindows windows;
    InputHookManager manager;
    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    EXPECT_TRUE(manager.KeyboardHookInstalled());
    EXPECT_FALSE(manager.MouseHookInstalled());
    manager.SetTrainingMode(true);
    EXPECT_TRUE(manager.MouseHookInstalled());
    manager.SetTrainingMode(false);
    EXPECT_FALSE(manager.MouseHookInstalled());
    manager.SetMacroRecording(true);
    EXPECT_TRUE(manager.MouseHookInstalled());
    manager.SetSuspended(true);
    EXPECT_FALSE(manager.KeyboardHookInstalled());
    EXPECT_FALSE(manager.MouseHookInstalled());
    manager.SetSuspended(false);
    EXPECT_TRUE(manager.KeyboardHookInstalled());
    manager.TriggerRecovery();
    EXPECT_FALSE(manager.KeyboardHookInstalled());
    manager.UpdateHooks();
    EXPECT_FALSE(manager.KeyboardHookInstalled());
    manager.Stop(false);
    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    EXPECT_TRUE(manager.KeyboardHookInstalled());

    auto withGlobalClick = KeyboardOnlySettings();
    for (auto& event : withGlobalClick->global_events)
        if (event.kind == config::GlobalEventKind::MouseLeft) event.enabled = true;
    manager.Stop(false);
    manager.Start({withGlobalClick, false, windows.Frame(), ""});
    EXPECT_TRUE(manager.MouseHookInstalled());
    manager.Stop(false);
    EXPECT_FALSE(manager.KeyboardHookInstalled());
    EXPECT_FALSE(manager.MouseHookInstalled());
    manager.Start({KeyboardOnlySettings(), true, windows.Frame(), ""});  // Safe Mode
    EXPECT_FALSE(manager.IsStarted());
}

TEST(InputHookManagerWin32Test, TheHooksSeeTheConfiguredDrawButtonsAndTrainingWithoutAnyDrawsWithTheRightButton) {
    TestWindows windows;
    InputHookManager manager;
    auto drawing = KeyboardOnlySettings();
    drawing->general.draw_buttons = {0, 1, 5};
    drawing->general.draw_key = 'G';
    manager.Start({drawing, false, windows.Frame(), ""});
    const input::HookThreadSettings& published = input::ProcessHookCore().Published().settings;
    EXPECT_EQ(published.drawButtonMask, 0x3);
    EXPECT_EQ(published.drawKey, 'G');
    EXPECT_TRUE(manager.MouseHookInstalled());
    manager.SetTrainingMode(true);
    EXPECT_EQ(input::ProcessHookCore().Published().settings.drawButtonMask, 0x3);
    manager.Stop(false);

    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    EXPECT_EQ(input::ProcessHookCore().Published().settings.drawButtonMask, 0);
    manager.SetTrainingMode(true);
    EXPECT_EQ(input::ProcessHookCore().Published().settings.drawButtonMask, 0x2);
    manager.SetTrainingMode(false);
    EXPECT_EQ(input::ProcessHookCore().Published().settings.drawButtonMask, 0);
    manager.Stop(false);
}

TEST(InputHookManagerWin32Test, ALeaseSwallowsTrustedInputButPassesTaggedInputAndTheStopAllKey) {
    TestWindows windows;
    InputHookManager manager;
    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    ASSERT_TRUE(manager.KeyboardHookInstalled());
    CheckForegroundElevation();  // every process here runs at one level: this window is trusted
    EXPECT_EQ(input::ProcessHookCore().TrustedForegroundWindow(), windows.Frame());

    SendFromOtherThread(TypeKeys({'A'}, 0));
    EXPECT_TRUE(testing::PumpUntil([&] { return windows.EditText() == L"a"; })) << windows.EditText().size();
    windows.ClearEdit();

    input::ScopedPhysicalInputLease lease(60'000);
    SendFromOtherThread(TypeKeys({'B'}, 0));
    SendFromOtherThread(TypeKeys({'C'}, input::kOwnInputTag));
    EXPECT_TRUE(testing::PumpUntil([&] { return windows.EditText() == L"c"; })) << windows.EditText().size();
    const int before = TestWindows::stopAllPosts.load();
    SendFromOtherThread(TypeKeys({VK_F9}, 0));
    EXPECT_TRUE(testing::PumpUntil([&] { return TestWindows::stopAllPosts.load() == before + 1; }));
    manager.Stop(false);
}

TEST(InputHookManagerWin32Test, ForeignInputAsksForTheElevationCheck) {
    TestWindows windows;
    InputHookManager manager;
    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    input::ProcessHookCore().SetForegroundTrust(nullptr, nullptr);
    const int before = TestWindows::foregroundPosts.load();
    SendFromOtherThread(TypeKeys({'D'}, 0));
    EXPECT_TRUE(testing::PumpUntil([&] { return TestWindows::foregroundPosts.load() > before; }));
    // Foreign input passes: the key reached the edit.
    EXPECT_TRUE(testing::PumpUntil([&] { return windows.EditText() == L"d"; }));
    manager.Stop(false);
}

TEST(InputHookManagerWin32Test, AStallWithNewerInputReinstallsBothHooks) {
    TestWindows windows;
    InputHookManager manager;
    auto settings = KeyboardOnlySettings();
    settings->general.draw_buttons = {1};  // the mouse hook too
    manager.Start({settings, false, windows.Frame(), ""});
    ASSERT_TRUE(manager.MouseHookInstalled());
    const std::uint32_t installs = manager.InstallCount();

    manager.OnHealthTimer();  // no stall: nothing happens
    EXPECT_EQ(manager.InstallCount(), installs);

    SendFromOtherThread(TypeKeys({VK_SHIFT}, 0));
    // The hooks last ran long before the newest input, and the main thread stalled for 400 ms.
    input::ProcessHookCore().SetLastHookCallTick(::GetTickCount() - 1000);
    manager.SimulateStallForTesting(400);
    manager.OnHealthTimer();
    EXPECT_EQ(manager.InstallCount(), installs + 2);
    EXPECT_TRUE(manager.MouseHookInstalled());
    EXPECT_TRUE(manager.KeyboardHookInstalled());
    manager.Stop(false);
}

// A focused top-level window that counts the wheel turns that reach it.
class WheelProbe {
public:
    WheelProbe() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &WheelProbe::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnWheelProbe";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"wheel probe", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200,
                                    nullptr, nullptr, wc.hInstance, nullptr);
        ::SetForegroundWindow(window_);
        ::SetFocus(window_);
        testing::PumpFor(50ms);
    }
    ~WheelProbe() { ::DestroyWindow(window_); }
    HWND Window() const { return window_; }
    static inline std::atomic<int> wheels{0};

private:
    testing::DesktopLock desktop_;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_MOUSEWHEEL) {
            ++wheels;
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

// A wheel turn at a screen point, after the cursor was put there; true when it reached the probe.
bool WheelReachesProbe(POINT at) {
    ::SetCursorPos(at.x, at.y);
    testing::PumpFor(200ms);  // the tracker reads the cursor every 50 ms
    const int before = WheelProbe::wheels.load();
    input::InputRecord wheel = input::MakeWheelRecord(false, 120);
    wheel.mi.dwExtraInfo = 0;  // a hand's turn, not the program's own
    SendFromOtherThread({wheel});
    testing::PumpFor(100ms);
    return WheelProbe::wheels.load() > before;
}

// A consuming wheel event swallows turns outside its exclusion zones and lets those inside through; a zone
// anchored to a window follows the window.
TEST(InputHookManagerWin32Test, AWheelZoneAnchoredToAWindowFollowsTheWindow) {
    WheelProbe probe;
    auto settings = KeyboardOnlySettings();
    config::DefaultGlobalEvents(settings->global_events);
    for (config::GlobalEvent& event : settings->global_events) {
        if (event.kind != config::GlobalEventKind::WheelVertical) continue;
        event.enabled = true;
        event.consume_event = true;
        event.body = config::MakeActionBody("script", "x = 1;");
    }
    config::ExclusionZone zone;
    zone.anchor = config::ZoneAnchor::RelativeToWindow;
    zone.left = 0;
    zone.top = 0;
    zone.right = 200;  // the probe's left half
    zone.bottom = 200;
    zone.vertical_wheel = true;
    settings->exclusion_zones.push_back(zone);
    InputHookManager manager;
    manager.Start({settings, false, probe.Window(), ""});
    ASSERT_TRUE(manager.MouseHookInstalled());
    CheckForegroundElevation();  // the probe, at this process's level, is trusted: its input is a hand's

    EXPECT_TRUE(WheelReachesProbe({150, 150})) << "inside the zone: the turn passes";
    EXPECT_FALSE(WheelReachesProbe({450, 150})) << "outside the zone: the event swallows the turn";
    ::SetWindowPos(probe.Window(), nullptr, 300, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    testing::PumpFor(100ms);
    EXPECT_TRUE(WheelReachesProbe({450, 150})) << "the zone moved with the window";
    EXPECT_FALSE(WheelReachesProbe({650, 150}));
    manager.Stop(false);
}

TEST(InputHookManagerWin32Test, AStopDuringARecordingOfThisThreadsOwnWindowReturnsAndTheWindowAnswersAfterwards) {
    TestWindows windows;
    InputHookManager manager;
    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    ASSERT_TRUE(manager.StartMacroRecording());
    // Queued events that name this thread's window, as with one of the program's message boxes under the
    // pointer: the worker reads its title, which this thread answers only while it handles sent messages.
    for (int i = 0; i < 40; ++i)
        input::GetInputEventQueue().Push({std::chrono::steady_clock::now(), input::RecordedKeyEvent{'A', i % 2 == 1, windows.Frame()}});
    const auto started = std::chrono::steady_clock::now();
    manager.Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the stop's wait is half a second";

    std::atomic<bool> answered{false};
    std::thread reader([&] {
        wchar_t title[64] = {};
        DWORD_PTR length = 0;
        answered = ::SendMessageTimeoutW(windows.Frame(), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(title), SMTO_BLOCK, 5000,
                                         &length) != 0;
    });
    EXPECT_TRUE(testing::PumpUntil([&] { return answered.load(); }));
    reader.join();

    // The events recorded while the stop waited go on in the next chain, with the window's title.
    manager.Start({KeyboardOnlySettings(), false, windows.Frame(), ""});
    const std::vector<input::RecordedInputEvent> recorded = manager.StopMacroRecording();
    EXPECT_FALSE(recorded.empty());
    for (const input::RecordedInputEvent& event : recorded) EXPECT_EQ(event.window.title, u"hook test");
    manager.Stop(false);
}

// An action that asks this thread for its window's title with a plain send, as reading the title of one
// of the program's own windows does: it waits for as long as this thread does not answer.
class AskingAction final : public input::IUserAction {
public:
    explicit AskingAction(HWND window) : window_(window) {}
    input::HandleResult OnEvent(const input::InputEvent& event) override {
        if (!std::holds_alternative<input::PluginPreviewEvent>(event.payload)) return input::HandleResult::NotHandled;
        wchar_t title[64] = {};
        if (::SendMessageW(window_, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(title)) > 0) ++answered;
        return input::HandleResult::Handled;
    }
    std::atomic<int> answered{0};

private:
    HWND window_;
};

TEST(InputHookManagerWin32Test, AStopAnswersWhatTheWorkerAsksThisThreadAndJoinsIt) {
    TestWindows windows;
    AskingAction asking(windows.Frame());  // outlives the manager's chain
    InputHookManager manager;
    InputHookManager::StartArguments arguments{KeyboardOnlySettings(), false, windows.Frame(), ""};
    arguments.pluginPreview = &asking;
    manager.Start(arguments);
    for (int i = 0; i < 20; ++i)
        input::GetInputEventQueue().Push({std::chrono::steady_clock::now(), input::PluginPreviewEvent{}});
    const auto started = std::chrono::steady_clock::now();
    manager.Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(asking.answered.load(), 20) << "each question was answered while the stop waited, and the worker ended";
}

}  // namespace
}  // namespace vn::app
