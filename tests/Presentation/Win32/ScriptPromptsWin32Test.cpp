// The script prompts under Wine: real dialogs and menus on a thread of their own, answered with keys sent
// with SendInput, read back from their window texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Presentation/Dialogs/ScriptPromptGate.h"
#include "Presentation/Dialogs/ScriptPrompts.h"
#include "Support/Win32/MessagePump.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// Sends a key press and its release as one SendInput call, with the scan code looked up from the
// virtual key. The input goes to whatever window has the keyboard, so a caller brings its dialog
// to the front first. The pause after it spaces the keys out and is part of any time measured
// around a Tap.
void Tap(WORD key) {
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
    std::this_thread::sleep_for(30ms);
}

// Virtual key codes of letters equal their upper-case ASCII codes, so 'a' (0x61) is sent as 0x41;
// sent unchanged, 0x61 would be the numeric keypad's 1. Digits already match their key codes.
// Shift is not pressed, so "abc" arrives in lower case.
void TypeLetters(std::string_view letters) {
    for (const char c : letters) Tap(static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
}

// A prompt on a thread of its own, under a stop source the test may use.
class PromptThread {
public:
    // Starts the prompt at once and returns when the new thread has published its id, because
    // WaitForWindow looks windows up by that id. Zero can mark "not started yet" since Windows
    // gives no thread the id 0.
    explicit PromptThread(std::function<std::int64_t()> prompt)
        : thread_([this, prompt = std::move(prompt)] {
              threadId_ = ::GetCurrentThreadId();
              // The watch has to exist before the prompt opens and live until it returns, so that
              // Stop or the destructor can close the prompt at any moment between.
              const ScriptPromptStopWatch watch(stop_.get_token());
              result_ = prompt();
              // Set after the result, so whoever sees done_ as true can rely on result_ being
              // filled in.
              done_ = true;
          }) {
        while (threadId_ == 0) std::this_thread::yield();
    }
    // Covers a test that leaves early through a failed ASSERT: the stop closes a prompt nobody
    // will answer, and the join keeps std::thread from terminating the program, which it does when
    // destroyed while joinable. After Join there is nothing left to do here.
    ~PromptThread() {
        if (thread_.joinable()) {
            stop_.request_stop();
            thread_.join();
        }
    }
    // The visible window of that class on the prompt's thread, or null at the deadline.
    HWND WaitForWindow(const wchar_t* className, std::chrono::milliseconds timeout = 10s) {
        HWND found = nullptr;
        // Looks again on each round until a match turns up. Only windows of the prompt's own
        // thread are enumerated, so a dialog of another thread is not taken for this one, and one
        // that exists but is not yet shown does not count.
        vn::testing::PumpUntil(
            [&] {
                ::EnumThreadWindows(
                    threadId_,
                    [](HWND window, LPARAM param) noexcept -> BOOL {
                        auto& wanted = *reinterpret_cast<std::pair<const wchar_t*, HWND>*>(param);
                        if (vn::testing::WindowClassName(window) == wanted.first && ::IsWindowVisible(window)) {
                            wanted.second = window;
                            // Ends the enumeration at the first match, so a later window cannot
                            // overwrite it.
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&(pair_ = {className, nullptr})));
                // pair_ was reset to a null window for this round, so a non-null value here was
                // found just now and is not left over from an earlier search.
                found = pair_.second;
                return found != nullptr;
            },
            timeout);
        return found;
    }
    bool WaitDone(std::chrono::milliseconds timeout = 10s) {
        return vn::testing::PumpUntil([&] { return done_.load(); }, timeout);
    }
    // Pumps meanwhile: giving the foreground back to a window of this thread needs this thread to answer.
    std::int64_t Join() {
        WaitDone(30s);
        thread_.join();
        // Read after the join, when the prompt's thread can no longer write it. Join may be called
        // once per object, since a second join of the same thread throws.
        return result_;
    }
    // Returns without waiting. The prompt closes on its own thread, so follow this with WaitDone
    // or Join.
    void Stop() { stop_.request_stop(); }

private:
    std::stop_source stop_;
    std::atomic<DWORD> threadId_{0};
    // A starting value that no test expects as an answer: prompts here give -1, 0 or 1.
    std::atomic<std::int64_t> result_{-100};
    std::atomic<bool> done_{false};
    std::pair<const wchar_t*, HWND> pair_{};
    // Must stay the last member. Members are initialised in the order of declaration, and the
    // thread starts using the stop source and the atomics as soon as it is constructed.
    std::thread thread_;
};

// A plain window that holds the foreground before a prompt opens, on a thread of its own that keeps
// answering its messages, as another program's window does.
class ForegroundWindow {
public:
    // The window is created on the thread that runs the message loop, because Windows delivers a
    // window's messages to the thread that created it. The constructor waits for the handle before
    // bringing the window to the front.
    ForegroundWindow()
        : thread_([this] {
              WNDCLASSW wc{};
              wc.lpfnWndProc = ::DefWindowProcW;
              wc.hInstance = ::GetModuleHandleW(nullptr);
              // The class stays registered for the whole process. A later ForegroundWindow finds
              // the name taken, its own registration fails, and its window is created from the
              // first one.
              wc.lpszClassName = L"VnPromptForeground";
              ::RegisterClassW(&wc);
              window_ = ::CreateWindowExW(0, wc.lpszClassName, L"editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                          300, 200, nullptr, nullptr, wc.hInstance, nullptr);
              MSG message{};
              while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
                  ::TranslateMessage(&message);
                  ::DispatchMessageW(&message);
              }
          }) {
        while (!window_) std::this_thread::yield();
        vn::testing::BringToFront(window_);
    }
    ~ForegroundWindow() {
        ::PostMessageW(window_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Get() const { return window_; }

private:
    std::atomic<HWND> window_{nullptr};
    std::thread thread_;
};

// Carries the typed text out of the prompt's thread, whose own result is just a number. The tests
// read it after Join, so the two threads do not touch it at the same time.
std::optional<std::u16string> g_text;

TEST(ScriptPromptsWin32, InputBoxTakesTypedTextAndEscCancelsGivingTheForegroundBack) {
    // Keys and the foreground belong to the whole desktop, so the test does not go on unless it
    // holds the lock.
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    // Declared outside the prompt's block, so it is in front before the prompt opens and still
    // exists when the foreground should come back.
    ForegroundWindow editor;
    {
        PromptThread prompt([] {
            g_text = ShowScriptInputBox(u"Rename the selected file to:", u"", u"report.docx");
            return g_text ? 1 : 0;
        });
        // #32770 is the window class Windows gives to dialog boxes; #32768, used further down, is
        // the one of popup menus.
        HWND dialog = prompt.WaitForWindow(L"#32770");
        ASSERT_NE(dialog, nullptr);
        // The prompt was given an empty title, and the dialog then shows a default caption.
        EXPECT_EQ(vn::testing::WindowText(dialog), L"Vantrel");
        EXPECT_EQ(vn::testing::WindowText(::GetDlgItem(dialog, 2051)), L"Rename the selected file to:");
        EXPECT_EQ(vn::testing::WindowText(::GetDlgItem(dialog, 2052)), L"report.docx");
        ASSERT_TRUE(vn::testing::BringToFront(dialog));
        // The default text is replaced rather than extended: the answer below is "abc", without
        // any of "report.docx".
        TypeLetters("abc");
        Tap(VK_RETURN);
        EXPECT_EQ(prompt.Join(), 1);
        EXPECT_EQ(g_text, std::optional<std::u16string>(u"abc"));
    }
    // The foreground changes hands shortly after the dialog is gone, so this waits up to two
    // seconds. Its own result is ignored, since the expectation after it decides.
    vn::testing::PumpUntil([&] { return ::GetForegroundWindow() == editor.Get(); }, 2s);
    EXPECT_EQ(::GetForegroundWindow(), editor.Get());
    {
        PromptThread prompt([] { return ShowScriptInputBox(u"Search for:", u"Find", u"").has_value() ? 1 : 0; });
        HWND dialog = prompt.WaitForWindow(L"#32770");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(vn::testing::WindowText(dialog), L"Find");
        vn::testing::TypeKeyInto(dialog, VK_ESCAPE);
        EXPECT_EQ(prompt.Join(), 0);
    }
    vn::testing::PumpUntil([&] { return ::GetForegroundWindow() == editor.Get(); }, 2s);
    EXPECT_EQ(::GetForegroundWindow(), editor.Get());
}

// "pa" leaves Paint and Notepad. Down and Up end on Paint again, which is row 0 of the filtered
// list but item 1 of the three given, so the answer 1 shows that the position is counted over the
// unfiltered items.
TEST(ScriptPromptsWin32, ListPickerFiltersAndAnswersThePositionAmongAllItems) {
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    PromptThread prompt([] { return ShowScriptListPicker(u"Open which program?", u"Launcher", {u"Calculator", u"Paint", u"Notepad"}); });
    HWND dialog = prompt.WaitForWindow(L"#32770");
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog, 2055);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    ASSERT_TRUE(vn::testing::BringToFront(dialog));
    TypeLetters("pa");
    // The list is refreshed on the dialog's thread some time after the key, so the count is polled
    // before it is checked.
    vn::testing::PumpUntil([&] { return ::SendMessageW(list, LB_GETCOUNT, 0, 0) == 2; }, 5s);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    Tap(VK_DOWN);
    Tap(VK_UP);
    Tap(VK_RETURN);
    EXPECT_EQ(prompt.Join(), 1);

    // An empty prompt text hides the label above the field instead of leaving it blank.
    PromptThread none([] { return ShowScriptListPicker(u"", u"Launcher", {u"Calculator", u"Paint"}); });
    dialog = none.WaitForWindow(L"#32770");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, 2053)));
    ASSERT_TRUE(vn::testing::BringToFront(dialog));
    TypeLetters("zzz");
    // Control 1 is IDOK. With no item matching "zzz" the button is disabled, and Enter has nothing
    // to confirm.
    vn::testing::PumpUntil([&] { return !::IsWindowEnabled(::GetDlgItem(dialog, 1)); }, 5s);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, 1)));
    Tap(VK_RETURN);  // nothing to pick: the dialog stays
    // That the dialog does not close is nothing one can wait for, so Enter simply gets some time
    // to take effect.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(::IsWindow(dialog));
    Tap(VK_ESCAPE);
    EXPECT_EQ(none.Join(), -1);
}

TEST(ScriptPromptsWin32, InputBoxWithChoicesCopiesAPickedSuggestion) {
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    PromptThread prompt([] {
        g_text = ShowScriptInputBoxWithChoices(u"Project name:", u"New project",
                                               {u"Website redesign", u"Quarterly report"}, u"draft");
        return g_text ? 1 : 0;
    });
    HWND dialog = prompt.WaitForWindow(L"#32770");
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog, 2055);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);  // the default text does not filter
    // No suggestion is selected at the start, which is why Up below wraps to the last one.
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    ASSERT_TRUE(vn::testing::BringToFront(dialog));
    Tap(VK_UP);  // from none: the last suggestion
    EXPECT_EQ(vn::testing::WindowText(::GetDlgItem(dialog, 2054)), L"Quarterly report");
    // Had the copied text been used as a filter, only "Quarterly report" itself would be left and
    // the count would be 1.
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);  // copying does not filter
    Tap(VK_RETURN);
    EXPECT_EQ(prompt.Join(), 1);
    EXPECT_EQ(g_text, std::optional<std::u16string>(u"Quarterly report"));
}

TEST(ScriptPromptsWin32, PopupMenuAnswersKeysAndEsc) {
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    ForegroundWindow editor;
    // The flag marks a separator. The first Down selects A, the second passes over the separator
    // to B, and the answer is 1, not 2: separators are not counted.
    const std::vector<scripting::ScriptMenuItem> items{{false, u"A"}, {true, u""}, {false, u"B"}};
    {
        PromptThread prompt([&] { return ShowScriptPopupMenu(items); });
        ASSERT_NE(prompt.WaitForWindow(L"#32768"), nullptr);
        Tap(VK_DOWN);
        Tap(VK_DOWN);
        Tap(VK_RETURN);
        EXPECT_EQ(prompt.Join(), 1);
    }
    {
        PromptThread prompt([&] { return ShowScriptPopupMenu(items); });
        ASSERT_NE(prompt.WaitForWindow(L"#32768"), nullptr);
        Tap(VK_ESCAPE);
        EXPECT_EQ(prompt.Join(), -1);
    }
    vn::testing::PumpUntil([&] { return ::GetForegroundWindow() == editor.Get(); }, 2s);
    EXPECT_EQ(::GetForegroundWindow(), editor.Get());
}

TEST(ScriptPromptsWin32, AStopClosesEachKindOfPromptAsCancelled) {
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    const std::vector<scripting::ScriptMenuItem> items{{false, u"A"}};
    // The cancelled value depends on the prompt: the input boxes return no text, which the lambdas
    // turn into 0, while the picker and the menu answer -1 themselves.
    const struct {
        const char* name;
        const wchar_t* windowClass;
        std::function<std::int64_t()> prompt;
        std::int64_t cancelled;
    } kCases[] = {
        {"input box", L"#32770", [] { return ShowScriptInputBox(u"p", u"t", u"").has_value() ? 1 : 0; }, 0},
        {"list picker", L"#32770", [] { return ShowScriptListPicker(u"p", u"t", {u"a"}); }, -1},
        {"choices", L"#32770", [] { return ShowScriptInputBoxWithChoices(u"p", u"t", {u"a"}, u"").has_value() ? 1 : 0; }, 0},
        {"menu", L"#32768", [&] { return ShowScriptPopupMenu(items); }, -1},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        PromptThread prompt(row.prompt);
        ASSERT_NE(prompt.WaitForWindow(row.windowClass), nullptr);
        const auto stopped = std::chrono::steady_clock::now();
        prompt.Stop();
        // Five seconds is the limit that can fail the test; the time printed below is for
        // information only.
        EXPECT_TRUE(prompt.WaitDone(5s));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
        std::printf("stop closed the %s in %lld ms\n", row.name, static_cast<long long>(took.count()));
        EXPECT_EQ(prompt.Join(), row.cancelled);
    }
}

// Reports (does not judge) how long one keystroke's filter and list refresh take over 5,000 items of 260
// characters; the goal is 50 ms.
TEST(ScriptPromptsWin32, FilterOverFiveThousandLongItems) {
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    PromptThread prompt([] {
        std::vector<std::u16string> items;
        for (int i = 0; i < 5000; ++i) {
            // The letter runs from a to t and then starts over, so item 25 is 260 times 'f'. The
            // replacement below swaps two characters for two and keeps the length at 260.
            std::u16string item(260, static_cast<char16_t>(u'a' + i % 20));
            // A tenth match "z": one in a hundred through the linguistic search (an accent), the rest plain
            // ASCII; the other items hold only a to t.
            if (i % 10 == 0) item.replace(130, 2, i % 100 == 0 ? u"Z\u00E9" : u"Z9");
            items.push_back(std::move(item));
        }
        return ShowScriptListPicker(u"Pick one:", u"Many items", std::move(items));
    });
    HWND dialog = prompt.WaitForWindow(L"#32770");
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog, 2055);
    // The timing must not include filling the list, so all items have to be there before the clock
    // starts.
    ASSERT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 5000);
    ASSERT_TRUE(vn::testing::BringToFront(dialog));
    const auto typed = std::chrono::steady_clock::now();
    Tap('Z');
    // One item in ten has a Z, so 500 of the 5,000 remain. The key types a small z, so case has to
    // be ignored for this count.
    EXPECT_TRUE(vn::testing::PumpUntil([&] { return ::SendMessageW(list, LB_GETCOUNT, 0, 0) == 500; }, 10s));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typed);
    std::printf("filter and refresh over 5,000 items of 260 characters: %lld ms (including the key's 30-ms pause)\n",
                static_cast<long long>(took.count()));
    Tap(VK_ESCAPE);
    EXPECT_EQ(prompt.Join(), -1);
}

// The plain ASCII path must give the linguistic search's answer: the same rows asked both ways, and rows
// with accents or full-width letters, which the linguistic search still folds.
TEST(ScriptPromptsWin32, PlainAsciiFilterAgreesWithTheLinguisticSearch) {
    EXPECT_TRUE(scripting::PlainAsciiSearchIsExact());  // the test prefix's locale has no letter pairs
    const struct {
        std::u16string_view item, filter;
    } kPlainRows[] = {
        {u"Calculator", u"CALC"}, {u"Paint 3D", u"t 3"},  {u"notepad", u"PAD"},  {u"Notepad", u"pads"},
        {u"a b", u"ab"},          {u"ab", u"a b"},        {u"Z9", u"z9"},        {u"abc", u"abd"},
        {u"chocolate", u"c"},     {u"aardvark", u"a"},    {u"dzsungel", u"z"},   {u"Istanbul", u"i"},
        {u"Version 10", u"N 1"},  {u"x", u"xx"},          {u"   ", u" "},        {u"llama", u"L"},
    };
    for (const auto& row : kPlainRows) {
        // Copying the UTF-16 units into bytes works because these rows are plain ASCII.
        SCOPED_TRACE(std::string(row.item.begin(), row.item.end()) + " / " + std::string(row.filter.begin(), row.filter.end()));
        EXPECT_EQ(scripting::ContainsIgnoringAsciiCase(row.item, row.filter),
                  scripting::ListItemContainsFilter(row.item, row.filter));
    }
    const std::vector<std::u16string> items{u"R\u00E9sum\u00E9", u"RESUME", u"\uFF21\uFF22", u"xaby", u"\u00C9t\u00E9 2"};
    EXPECT_EQ(scripting::FilterItemIndices(items, u"resume"), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(scripting::FilterItemIndices(items, u"ab"), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(scripting::FilterItemIndices(items, u"ete 2"), (std::vector<std::uint32_t>{4}));
    // Accents are folded in the filter as well, so a lone accented e also finds the plain E of
    // RESUME.
    EXPECT_EQ(scripting::FilterItemIndices(items, u"\u00E9"), (std::vector<std::uint32_t>{0, 1, 4}));
}

TEST(ScriptPromptsWin32, TwoRunsPromptInTurn) {
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    std::atomic<int> open{0};
    std::atomic<int> mostOpen{0};
    const auto prompt = [&] {
        // Held until the lambda returns, so the count has been lowered again before the other
        // thread gets its turn.
        const auto turn = WaitForScriptPromptTurn({});
        const int now = ++open;
        // Two dialogs open together would raise the count to 2, and this keeps the highest value
        // seen for the check at the end.
        mostOpen = std::max(mostOpen.load(), now);
        const auto answer = ShowScriptInputBox(u"p", u"In turn", u"");
        --open;
        return answer ? 1 : 0;
    };
    PromptThread first(prompt);
    PromptThread second(prompt);
    for (int i = 0; i < 2; ++i) {
        HWND dialog = nullptr;
        vn::testing::PumpUntil([&] {
            // Found by title rather than by thread, because either thread may get the first turn.
            dialog = ::FindWindowW(L"#32770", L"In turn");
            return dialog != nullptr && ::IsWindowVisible(dialog);
        });
        ASSERT_NE(dialog, nullptr);
        vn::testing::TypeKeyInto(dialog, VK_ESCAPE);
        // The next round searches for the same title, so it must not start while the dialog just
        // cancelled still exists.
        vn::testing::PumpUntil([&] { return !::IsWindow(dialog); }, 5s);
    }
    EXPECT_EQ(first.Join(), 0);
    EXPECT_EQ(second.Join(), 0);
    EXPECT_EQ(mostOpen.load(), 1);
}

}  // namespace
}  // namespace vn::app
