// Text expansion and autocorrect end to end: Vantrel.exe with a global "btw" expansion and an
// autocorrect.txt holding "teh" and "recieve" watches keys typed into an Edit of this (other) process at
// 15 and at 30 characters per second, each press released 50 ms later and Shift let go before the next
// press, so the typing goes on while each replacement is being typed. The Edit must end up holding
// exactly the corrected text, pasted or typed, and the clipboard must hold what it held before.
//
// Keys are sent as virtual keys with their scan codes: the program reads typed characters through the
// keyboard layout, which gives nothing for VK_PACKET. Input from here counts as the user's only once the
// program's foreground check has trusted this window, so one priming move goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "App/Win32/PasswordDialogDriving.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Support/Win32/MessagePump.h"
#include "Support/Win32/SentKeys.h"

namespace vn::testing {
namespace {

constexpr wchar_t kTyped[] = L"Btw I recieve teh mail btw ";
constexpr wchar_t kExpected[] = L"By the way I receive the mail by the way ";

std::string TypedTextConfig(bool useClipboard, bool passwordCachingOff) {
    config::Settings settings;
    settings.general.splash_display_duration_ms = 0;
    if (passwordCachingOff) settings.general.password_cache_seconds = 0;
    settings.general.draw_buttons.clear();
    settings.autocorrect.enabled = true;
    settings.autocorrect.use_clipboard = useClipboard;
    settings.autocorrect.restore_clipboard = true;
    settings.autocorrect.clipboard_restore_delay_ms = 150;
    config::Trigger trigger = AbbreviationTrigger("btw");
    trigger.text_expansion.follow_case = true;
    settings.application_groups = {
        GlobalGroup({BodyAction("by-the-way", "by the way", {trigger}, "script", "KeyboardTypeText(\"by the way\");")})};
    return config::SerializeConfig(settings);
}

// A top-level window of this thread with an Edit that scrolls as text is typed into it.
class EditTarget {
public:
    EditTarget() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VnTypedTextTarget";
        ::RegisterClassW(&wc);
        frame_ = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"typed text target", WS_POPUP | WS_VISIBLE, 150,
                                   150, 700, 120, nullptr, nullptr, wc.hInstance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 680, 30, frame_,
                                  nullptr, wc.hInstance, nullptr);
    }
    ~EditTarget() { ::DestroyWindow(frame_); }
    bool Ok() const { return frame_ && edit_; }
    void Focus() const {
        ::SetForegroundWindow(frame_);
        ::SetFocus(edit_);
        PumpFor(std::chrono::milliseconds(100));
    }
    void Clear() const { ::SetWindowTextW(edit_, L""); }
    std::wstring Text() const {
        const int length = ::GetWindowTextLengthW(edit_);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        ::GetWindowTextW(edit_, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    HWND Frame() const { return frame_; }

private:
    HWND frame_ = nullptr;
    HWND edit_ = nullptr;
};

struct TimedInput {
    std::chrono::milliseconds at;
    INPUT input;
};

// A typist at the given rate: each press released 50 ms later; a capital's Shift goes down just before
// its press and up halfway to the next press.
std::vector<TimedInput> Typist(std::wstring_view text, int charactersPerSecond) {
    const auto period = std::chrono::milliseconds(1000 / charactersPerSecond);
    std::vector<TimedInput> timeline;
    auto start = std::chrono::milliseconds(20);
    for (const wchar_t c : text) {
        const bool capital = c >= L'A' && c <= L'Z';
        const WORD vk = c == L' ' ? VK_SPACE : static_cast<WORD>(capital ? c : c - L'a' + L'A');
        if (capital) timeline.push_back({start - std::chrono::milliseconds(8), KeyInput(VK_LSHIFT, false)});
        timeline.push_back({start, KeyInput(vk, false)});
        if (capital) timeline.push_back({start + period / 2, KeyInput(VK_LSHIFT, true)});
        timeline.push_back({start + std::chrono::milliseconds(50), KeyInput(vk, true)});
        start += period;
    }
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const TimedInput& a, const TimedInput& b) { return a.at < b.at; });
    return timeline;
}

// Sends the timeline from another thread while this one pumps the target's messages.
void Type(std::wstring_view text, int charactersPerSecond) {
    const std::vector<TimedInput> timeline = Typist(text, charactersPerSecond);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        const auto begin = std::chrono::steady_clock::now();
        for (TimedInput entry : timeline) {
            std::this_thread::sleep_until(begin + entry.at);
            ::SendInput(1, &entry.input, sizeof(INPUT));
        }
        done = true;
    });
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(30));
    sender.join();
}

bool SetClipboardText(HWND owner, const std::wstring& text) {
    if (!::OpenClipboard(owner)) return false;
    ::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory) {
        std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
        ::GlobalUnlock(memory);
        placed = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return placed;
}

std::wstring ClipboardText(HWND owner) {
    std::wstring text = L"(closed)";
    if (!::OpenClipboard(owner)) return text;
    text.clear();
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// Protected: config.toml and autocorrect.txt both under one password, typed at start with caching off,
// so no cached password is left once the program runs.
enum class Files { Plain, Protected };

void ExpectExactTextAtBothRates(bool useClipboard, Files files = Files::Plain) {
    DesktopLock desktop;
    EditTarget target;
    ASSERT_TRUE(target.Ok());
    const bool protect = files == Files::Protected;
    const std::string config = TypedTextConfig(useClipboard, protect);
    const std::string list = "teh\tthe\nrecieve\treceive\n";
    const auto stored = [&](const std::string& text) {
        return protect ? config::EncryptProtectedBytes(text, u"right", 1000).value_or("") : text;
    };
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", stored(config)));
    ASSERT_TRUE(install.Folder().WriteFile(L"autocorrect.txt", stored(list)));
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    if (protect) EnterPassword(*run, L"right");
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    target.Focus();

    // Priming: a move the program's hook takes as foreign, which makes it check this foreground window.
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    move.mi.dx = 400 * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = 170 * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    ::SendInput(1, &move, sizeof(INPUT));
    PumpFor(500ms);

    const std::wstring kept = L"kept on the clipboard";
    for (const int rate : {15, 30}) {
        SCOPED_TRACE(::testing::Message() << rate << " characters per second, use_clipboard " << useClipboard);
        target.Clear();
        ASSERT_TRUE(SetClipboardText(target.Frame(), kept));
        const DWORD sequenceBefore = ::GetClipboardSequenceNumber();
        Type(kTyped, rate);
        EXPECT_TRUE(PumpUntil([&] { return target.Text() == kExpected; }, 10s)) << "got: " << base::Utf16ToUtf8(base::ToUtf16(target.Text()));
        // Let late output show itself: nothing may follow the expected text.
        PumpFor(700ms);
        EXPECT_EQ(target.Text(), kExpected);
        EXPECT_TRUE(PumpUntil([&] { return ClipboardText(target.Frame()) == kept; }, 5s));
        // Pasting takes the clipboard and puts the user's text back; typing leaves it alone.
        if (useClipboard) EXPECT_NE(::GetClipboardSequenceNumber(), sequenceBefore);
        else EXPECT_EQ(::GetClipboardSequenceNumber(), sequenceBefore);
    }
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

TEST(TypedTextProgram, ExpansionAndAutocorrectTypeExactlyTheExpectedText) { ExpectExactTextAtBothRates(false); }

TEST(TypedTextProgram, PastedCorrectionsGiveTheSameTextAndTheClipboardComesBack) { ExpectExactTextAtBothRates(true); }

TEST(TypedTextProgram, AProtectedListIsReadWithThePasswordTypedAtStartWhenNoneIsCached) {
    ExpectExactTextAtBothRates(false, Files::Protected);
}

}  // namespace
}  // namespace vn::testing
