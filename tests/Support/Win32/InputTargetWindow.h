/*
 * Starts a thread that creates the windows, installs the hooks and then dispatches messages until
 * it is told to quit. The window procedure and the hooks find the object through one static
 * pointer and append records under a mutex, from which the test thread takes copies. A test sends
 * input, calls Settle() and then reads the records or the edit text. Destruction ends the loop and
 * joins the thread, which takes down its own hooks and windows.
 */
#pragma once
// A window that receives synthesised input in tests: a top-level window with an Edit control and a
// pad that records its mouse messages (client coordinates, double clicks enabled), plus low-level
// keyboard and mouse hooks that note the extra-information tag of every event on the desktop.
// Everything runs on a thread of its own with a message loop; the test thread reads snapshots.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vn::testing {

// One mouse message at the pad. The wParam is kept raw, so key state and wheel delta take part in
// the comparison too.
struct PadMessage {
    UINT message = 0;
    int x = 0;
    int y = 0;
    WPARAM wParam = 0;
    bool operator==(const PadMessage&) const = default;
};

struct HookedEvent {
    bool keyboard = false;
    WPARAM message = 0;  // WM_KEYDOWN, WM_LBUTTONDOWN, ...
    // For the mouse the high word holds the wheel delta or the X button.
    DWORD code = 0;      // virtual key, or mouseData for the mouse
    ULONG_PTR extraInfo = 0;
    bool injected = false;
};

class InputTargetWindow {
public:
    // Screen position of the top window. As a popup without a frame its client area starts right
    // here, so the pad, a child at (10, 90), has its client origin at (130, 180).
    static constexpr int kLeft = 120;
    static constexpr int kTop = 90;

    // Returns only once Run() has set ready_, after which the handles and the thread id are no
    // longer written. Failed creation still ends the wait, so check Ok().
    InputTargetWindow() {
        thread_ = std::thread([this] { Run(); });
        while (!ready_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // WM_QUIT makes GetMessageW return 0 and ends the loop. The join must finish before the
    // members go, as the thread still uses them.
    ~InputTargetWindow() {
        if (threadId_ != 0) ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    InputTargetWindow(const InputTargetWindow&) = delete;
    InputTargetWindow& operator=(const InputTargetWindow&) = delete;

    // Covers the three windows, not the hooks.
    bool Ok() const { return top_ != nullptr && edit_ != nullptr && pad_ != nullptr; }
    HWND Top() const { return top_; }
    HWND Edit() const { return edit_; }
    HWND Pad() const { return pad_; }

    // A client point of a child on the screen.
    static POINT ScreenPoint(HWND window, int x, int y) {
        POINT point{x, y};
        ::ClientToScreen(window, &point);
        return point;
    }

    // Each SendMessageW blocks until the window's thread has answered. The length leaves out the
    // terminator: for "abc" it is 3, the buffer gets 4 characters and is cut back to 3.
    std::wstring EditText() const {
        const int length = static_cast<int>(::SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0));
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(edit_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    void ClearEdit() const { ::SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")); }

    std::vector<PadMessage> PadMessages() const {
        const std::lock_guard lock(mutex_);
        return pad_messages_;
    }
    std::vector<HookedEvent> HookedEvents() const {
        const std::lock_guard lock(mutex_);
        return hooked_;
    }
    void ClearRecords() {
        const std::lock_guard lock(mutex_);
        pad_messages_.clear();
        hooked_.clear();
    }
    // Lets the message loop run until everything sent so far has arrived.
    void Settle() const {
        // Sent messages overtake queued input, so one answer to WM_NULL does not show that the
        // input has been handled; hence the pauses and repeats. A responsive window costs about 90
        // ms.
        for (int i = 0; i < 3; ++i) {
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(top_, WM_NULL, 0, 0, SMTO_BLOCK, 2000, &answer);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

private:
    // The callbacks get no user pointer and reach the object through this slot. It holds one
    // object, so only one may be alive at a time.
    static InputTargetWindow*& Current() {
        static InputTargetWindow* current = nullptr;
        return current;
    }

    static LRESULT CALLBACK PadProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        switch (message) {
            case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_XBUTTONDOWN: case WM_XBUTTONUP:
            case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL: case WM_MOUSEMOVE: {
                // Plain hovering is not recorded, only moves with the left or right button held.
                if (message == WM_MOUSEMOVE && (wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) break;
                // The casts to short keep the sign: a low word of 0xFFFF becomes -1, not 65535.
                PadMessage record{message, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam};
                // Wheel messages carry screen coordinates, unlike the others here. Screen (140,
                // 200) becomes (10, 20) in the pad.
                if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
                    POINT point{record.x, record.y};
                    ::ScreenToClient(window, &point);
                    record.x = point.x;
                    record.y = point.y;
                }
                const std::lock_guard lock(Current()->mutex_);
                Current()->pad_messages_.push_back(record);
                // X button messages are answered with TRUE when handled, the rest with 0.
                if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP) return TRUE;
                return 0;
            }
            default:
                break;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // Called on the installing thread through its message loop. The lock ends with the block,
    // before the event is passed on, so nothing is swallowed.
    static LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
        if (code == HC_ACTION) {
            const auto& raw = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
            const std::lock_guard lock(Current()->mutex_);
            Current()->hooked_.push_back({true, wParam, raw.vkCode, raw.dwExtraInfo, (raw.flags & LLKHF_INJECTED) != 0});
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
        // Moves are left out, so buttons and wheels remain.
        if (code == HC_ACTION && wParam != WM_MOUSEMOVE) {
            const auto& raw = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
            const std::lock_guard lock(Current()->mutex_);
            Current()->hooked_.push_back({false, wParam, raw.mouseData, raw.dwExtraInfo, (raw.flags & LLMHF_INJECTED) != 0});
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Run() {
        // Set before any window or hook exists, so no callback finds it null.
        Current() = this;
        threadId_ = ::GetCurrentThreadId();
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSW padClass{};
        // Without this style the second press of a double click would arrive as another
        // WM_LBUTTONDOWN.
        padClass.style = CS_DBLCLKS;
        padClass.lpfnWndProc = PadProc;
        padClass.hInstance = instance;
        padClass.hCursor = ::LoadCursorW(nullptr, IDC_CROSS);
        padClass.lpszClassName = L"VnTestInputPad";
        ::RegisterClassW(&padClass);
        WNDCLASSW topClass{};
        topClass.lpfnWndProc = ::DefWindowProcW;
        topClass.hInstance = instance;
        topClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        topClass.lpszClassName = L"VnTestInputTarget";
        ::RegisterClassW(&topClass);
        top_ = ::CreateWindowExW(0, L"VnTestInputTarget", L"Input target", WS_POPUP | WS_VISIBLE, kLeft, kTop, 640, 420,
                                 nullptr, nullptr, instance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 10, 10, 600,
                                  60, top_, nullptr, instance, nullptr);
        pad_ = ::CreateWindowExW(0, L"VnTestInputPad", L"", WS_CHILD | WS_VISIBLE, 10, 90, 600, 300, top_, nullptr,
                                 instance, nullptr);
        ::SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
        // Thread id 0 hooks the whole desktop. Both hooks need this thread to keep pumping
        // messages.
        keyboardHook_ = ::SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, instance, 0);
        mouseHook_ = ::SetWindowsHookExW(WH_MOUSE_LL, MouseHook, instance, 0);
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before ready
        // Publishes the plain members written above to the waiting constructor, so set them before
        // this line.
        ready_.store(true);
        // Stops on WM_QUIT (0) and on an error (-1) alike.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::UnhookWindowsHookEx(mouseHook_);
        ::UnhookWindowsHookEx(keyboardHook_);
        ::DestroyWindow(top_);
        // Cleared last, once the hooks are removed and the top window is destroyed along with its
        // children.
        Current() = nullptr;
    }

    std::thread thread_;
    std::atomic<bool> ready_{false};
    DWORD threadId_ = 0;
    HWND top_ = nullptr;
    HWND edit_ = nullptr;
    HWND pad_ = nullptr;
    HHOOK keyboardHook_ = nullptr;
    HHOOK mouseHook_ = nullptr;
    // Guards the two record lists below; mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<PadMessage> pad_messages_;
    std::vector<HookedEvent> hooked_;
};

}  // namespace vn::testing
