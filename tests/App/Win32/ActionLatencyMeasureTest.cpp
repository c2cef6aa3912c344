// Not a check but a measurement, disabled in the suite (timings belong to no test); scripts/measure.sh
// runs it on the optimised build. How long a user waits for an action's typed output under this Wine,
// beside the physical limit of the same desktop: a bare low-level hook in this process that produces the
// same output itself.
//   - hotkey: Ctrl+Alt+K (registered, release_and_restore) pressed and let go at once, whose action is
//     KeyboardTypeText("x"); from the press to the character in this process's Edit control;
//   - abbreviation: "btw " typed, replaced by "by the way "; from the space's press to the replacement
//     complete.
// Each with type_text_inter_char_delay_ms 0 and 30 (the bare hook pauses where the program does), over VN_MEASURE_PRESSES presses (200 unless given) at a random 50-150 ms spacing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "App/Win32/ProgramSettingsSupport.h"
#include "Harness/ProgramHarness.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/SentKeys.h"

namespace vn::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr ULONG_PTR kBareHookTag = 0x42415245;  // the bare hook's own output, which it lets pass
constexpr wchar_t kExpansion[] = L"by the way ";

int Presses() {
    const char* text = std::getenv("VN_MEASURE_PRESSES");
    const int presses = text ? std::atoi(text) : 0;
    return presses > 0 ? presses : 200;
}

std::string MeasuredConfig(std::uint32_t delayMs) {
    config::Settings settings = QuietProgramSettings();
    settings.general.type_text_inter_char_delay_ms = delayMs;
    config::Trigger hotkey =
        HotkeyTrigger('K', config::kModifierCtrl | config::kModifierAlt, config::HotkeyMode::Registered);
    hotkey.hotkey.modifier_handling = config::ModifierHandling::ReleaseAndRestore;
    settings.application_groups = {GlobalGroup({
        BodyAction("type-x", "Type x", {hotkey}, "script", "KeyboardTypeText(\"x\");\n"),
        BodyAction("by-the-way", "by the way", {AbbreviationTrigger("btw")}, "script", "KeyboardTypeText(\"by the way\");"),
    })};
    return config::SerializeConfig(settings);
}

// An Edit control on a thread of its own whose subclass notes when the first character arrives and when
// the text becomes the awaited one.
class TimedEdit {
public:
    TimedEdit() {
        thread_ = std::thread([this] { Run(); });
        while (!ready_.load()) std::this_thread::sleep_for(5ms);
    }
    ~TimedEdit() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Top() const { return top_; }
    HWND Edit() const { return edit_; }

    // Empties the control and awaits `text`.
    void Arm(std::wstring text) {
        ::SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        awaited_ = std::move(text);
        first_.store(0);
        complete_.store(0);
        armed_.store(true);
    }
    // QueryPerformanceCounter ticks of the first character and of the complete text; 0 when not (yet).
    std::int64_t FirstCharacter() const { return first_.load(); }
    std::int64_t Complete() const { return complete_.load(); }
    std::wstring Text() const {
        wchar_t text[256]{};
        ::SendMessageW(edit_, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
        return text;
    }

private:
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TimedEdit*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const LRESULT result = ::CallWindowProcW(self->original_, window, message, wParam, lParam);
        if (message == WM_CHAR && self->armed_.load()) {
            LARGE_INTEGER now;
            ::QueryPerformanceCounter(&now);
            if (self->first_.load() == 0) self->first_.store(now.QuadPart);
            wchar_t text[256]{};
            ::CallWindowProcW(self->original_, window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
            if (self->awaited_ == text) {
                self->complete_.store(now.QuadPart);
                self->armed_.store(false);
            }
        }
        return result;
    }

    void Run() {
        threadId_ = ::GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnLatencyTarget";
        ::RegisterClassW(&wc);
        top_ = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"latency target", WS_POPUP | WS_VISIBLE, 150, 150,
                                 500, 80, nullptr, nullptr, wc.hInstance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 480, 30, top_, nullptr,
                                  wc.hInstance, nullptr);
        ::SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        original_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimedEdit::EditProc)));
        ::SetForegroundWindow(top_);
        ::SetFocus(edit_);
        ready_.store(true);
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::DestroyWindow(top_);
    }

    std::thread thread_;
    DWORD threadId_ = 0;
    std::atomic<bool> ready_{false};
    HWND top_ = nullptr;
    HWND edit_ = nullptr;
    WNDPROC original_ = nullptr;
    std::atomic<bool> armed_{false};
    std::wstring awaited_;
    std::atomic<std::int64_t> first_{0};
    std::atomic<std::int64_t> complete_{0};
};

INPUT Tagged(INPUT input) {
    input.ki.dwExtraInfo = kBareHookTag;
    return input;
}

INPUT Unicode(wchar_t c, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = c;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    input.ki.dwExtraInfo = kBareHookTag;
    return input;
}

// The physical limit: a low-level hook on a thread of its own that swallows the hotkey's K (and the space
// after "btw") and has a worker type the same output as the program, with the same pauses (all records in
// one call when the delay is 0).
class BareHook {
public:
    explicit BareHook(std::chrono::milliseconds delay) : delay_(delay) {
        current_ = this;
        worker_ = std::thread([this] { Work(); });
        thread_ = std::thread([this] { Run(); });
        while (!ready_.load()) std::this_thread::sleep_for(5ms);
    }
    ~BareHook() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        stop_.store(true);
        ::SetEvent(wake_);
        worker_.join();
        ::CloseHandle(wake_);
        current_ = nullptr;
    }

private:
    enum class Output { None, Hotkey, Expansion };

    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        BareHook* self = current_;
        if (code != HC_ACTION || !self || key->dwExtraInfo == kBareHookTag)
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        const bool press = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        if (key->vkCode == 'K' && (::GetAsyncKeyState(VK_CONTROL) & 0x8000) && (::GetAsyncKeyState(VK_MENU) & 0x8000)) {
            if (press) self->Post(Output::Hotkey);
            return 1;
        }
        if (!press) return ::CallNextHookEx(nullptr, code, wParam, lParam);
        if (key->vkCode == VK_SPACE && self->typed_ == "BTW") {
            self->typed_.clear();
            self->Post(Output::Expansion);
            return 1;
        }
        if (key->vkCode >= 'A' && key->vkCode <= 'Z') {
            self->typed_.push_back(static_cast<char>(key->vkCode));
            if (self->typed_.size() > 3) self->typed_.erase(0, 1);
        } else {
            self->typed_.clear();
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Post(Output output) {
        pending_.store(output);
        ::SetEvent(wake_);
    }

    // Records sent in one call, after a pause of the delay when `paused` (and the delay is not 0).
    struct Step {
        bool paused = false;
        std::vector<INPUT> records;
    };

    void Send(const std::vector<Step>& steps) {
        if (delay_ == 0ms) {
            std::vector<INPUT> all;
            for (const Step& step : steps) all.insert(all.end(), step.records.begin(), step.records.end());
            ::SendInput(static_cast<UINT>(all.size()), all.data(), sizeof(INPUT));
            return;
        }
        for (const Step& step : steps) {
            if (step.paused) ::Sleep(static_cast<DWORD>(delay_.count()));
            if (!step.records.empty())
                ::SendInput(static_cast<UINT>(step.records.size()), const_cast<INPUT*>(step.records.data()), sizeof(INPUT));
        }
    }

    static Step Pair(bool paused, INPUT press) {
        INPUT release = press;
        release.ki.dwFlags |= KEYEVENTF_KEYUP;
        return {paused, {press, release}};
    }

    // The program's pacing: the modifiers still held released at once (Ctrl, then Alt behind the menu
    // mask); a pause before each typed character; for the abbreviation a pause before each Backspace, one
    // after the last, and one before the boundary key.
    void Work() {
        while (::WaitForSingleObject(wake_, INFINITE) == WAIT_OBJECT_0 && !stop_.load()) {
            const Output output = pending_.exchange(Output::None);
            std::vector<Step> steps;
            if (output == Output::Hotkey) {
                Step releases;
                if (::GetAsyncKeyState(VK_LCONTROL) & 0x8000) releases.records.push_back(Tagged(KeyInput(VK_LCONTROL, true)));
                if (::GetAsyncKeyState(VK_LMENU) & 0x8000) {
                    releases.records.push_back(Tagged(KeyInput(0xFC, false)));
                    releases.records.push_back(Tagged(KeyInput(0xFC, true)));
                    releases.records.push_back(Tagged(KeyInput(VK_LMENU, true)));
                }
                steps.push_back(std::move(releases));
                steps.push_back(Pair(true, Unicode(L'x', false)));
            } else if (output == Output::Expansion) {
                for (int i = 0; i < 3; ++i) steps.push_back(Pair(true, Tagged(KeyInput(VK_BACK, false))));
                steps.push_back({true, {}});
                const std::wstring_view text(kExpansion);
                for (const wchar_t c : text.substr(0, text.size() - 1)) steps.push_back(Pair(true, Unicode(c, false)));
                steps.push_back(Pair(true, Tagged(KeyInput(VK_SPACE, false))));
            }
            if (output != Output::None) Send(steps);
        }
    }

    void Run() {
        threadId_ = ::GetCurrentThreadId();
        HHOOK hook = ::SetWindowsHookExW(WH_KEYBOARD_LL, &BareHook::Proc, nullptr, 0);
        ready_.store(true);
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
        ::UnhookWindowsHookEx(hook);
    }

    static inline BareHook* current_ = nullptr;
    std::chrono::milliseconds delay_;
    std::thread thread_;
    std::thread worker_;
    DWORD threadId_ = 0;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    HANDLE wake_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<Output> pending_{Output::None};
    std::string typed_;  // the hook thread's own
};

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
    int missed = 0;
};

Percentiles Summarise(std::vector<double> ms, int missed) {
    Percentiles result;
    result.missed = missed;
    if (ms.empty()) return result;
    std::sort(ms.begin(), ms.end());
    result.p50 = ms[ms.size() / 2];
    result.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    return result;
}

class ActionLatencyMeasure : public ::testing::Test {
protected:
    void SetUp() override {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        ticksPerMs_ = static_cast<double>(frequency.QuadPart) / 1000.0;
        ASSERT_TRUE(BringToFront(edit_.Top()));
        ClickIntoEdit();
    }

    void ClickIntoEdit() {
        RECT frame;
        ::GetWindowRect(edit_.Edit(), &frame);
        ClickAt(POINT{frame.left + 20, frame.top + 10});
        std::this_thread::sleep_for(200ms);
    }

    static void Send(std::vector<INPUT> keys) {
        ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    }
    static std::int64_t Now() {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
    void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(spacing_(random_))); }

    // Ctrl+Alt+K pressed and let go at once: milliseconds to the first character.
    std::optional<double> PressHotkey() {
        edit_.Arm(L"x");
        const std::int64_t start = Now();
        Send({KeyInput(VK_CONTROL, false), KeyInput(VK_MENU, false), KeyInput('K', false), KeyInput('K', true),
              KeyInput(VK_MENU, true), KeyInput(VK_CONTROL, true)});
        const bool typed = Eventually([&] { return edit_.FirstCharacter() != 0; }, 5s, 1ms);
        return typed ? std::optional<double>((edit_.FirstCharacter() - start) / ticksPerMs_) : std::nullopt;
    }

    // "btw " typed with the random spacing: milliseconds from the space's press to the replacement complete.
    std::optional<double> TypeAbbreviation() {
        edit_.Arm(kExpansion);
        for (const WORD key : {WORD('B'), WORD('T'), WORD('W')}) {
            Send({KeyInput(key, false), KeyInput(key, true)});
            Pause();
        }
        const std::int64_t start = Now();
        Send({KeyInput(VK_SPACE, false), KeyInput(VK_SPACE, true)});
        const bool complete = Eventually([&] { return edit_.Complete() != 0; }, 10s, 1ms);
        return complete ? std::optional<double>((edit_.Complete() - start) / ticksPerMs_) : std::nullopt;
    }

    template <typename Press>
    Percentiles Measure(Press press) {
        std::vector<double> ms;
        int missed = 0;
        for (int i = 0; i < Presses(); ++i) {
            if (const auto taken = press()) {
                ms.push_back(*taken);
            } else if (++missed == 1) {
                std::printf("  missed: the Edit control holds \"%ls\"\n", edit_.Text().c_str());
            }
            Pause();
        }
        const Percentiles result = Summarise(std::move(ms), missed);
        std::printf("  measured: p50 %.1f p99 %.1f ms, missed %d\n", result.p50, result.p99, missed);
        std::fflush(stdout);
        return result;
    }

    void Report(const char* what, std::uint32_t delay, Percentiles ours, Percentiles bare) {
        std::printf("%-34s delay %2u ms: ours p50 %6.1f p99 %6.1f ms | bare hook p50 %6.1f p99 %6.1f ms | "
                    "ratio p50 %.2f p99 %.2f | missed %d/%d\n",
                    what, delay, ours.p50, ours.p99, bare.p50, bare.p99, bare.p50 > 0 ? ours.p50 / bare.p50 : 0.0,
                    bare.p99 > 0 ? ours.p99 / bare.p99 : 0.0, ours.missed, bare.missed);
        std::fflush(stdout);
    }

    DesktopLock desktop_;
    TimedEdit edit_;
    double ticksPerMs_ = 1;
    std::mt19937 random_{20261219};
    std::uniform_int_distribution<int> spacing_{50, 150};
};

TEST_F(ActionLatencyMeasure, DISABLED_HotkeyAndAbbreviationBesideABareHook) {
    for (const std::uint32_t delay : {0u, 30u}) {
        Percentiles bareHotkey, bareExpansion;
        {
            BareHook bare{std::chrono::milliseconds(delay)};
            std::this_thread::sleep_for(200ms);
            bareHotkey = Measure([&] { return PressHotkey(); });
            bareExpansion = Measure([&] { return TypeAbbreviation(); });
        }
        PortableInstall install(MeasuredConfig(delay));
        ASSERT_TRUE(install.Ready());
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        HWND window = run->WaitUntilStarted();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(BringToFront(edit_.Top()));
        ClickIntoEdit();
        // The program's foreground check trusts this window once it has seen input from it.
        Send({KeyInput(VK_SHIFT, false), KeyInput(VK_SHIFT, true)});
        std::this_thread::sleep_for(500ms);
        const Percentiles oursHotkey = Measure([&] { return PressHotkey(); });
        const Percentiles oursExpansion = Measure([&] { return TypeAbbreviation(); });
        Report("hotkey press -> first character", delay, oursHotkey, bareHotkey);
        Report("\"btw \" -> \"by the way \" complete", delay, oursExpansion, bareExpansion);
        EXPECT_TRUE(ProgramRun::PostClose(window));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
}

}  // namespace
}  // namespace vn::testing
