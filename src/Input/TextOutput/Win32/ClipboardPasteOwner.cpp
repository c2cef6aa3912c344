/*
 * Pastes one replacement text by offering it on the clipboard with delayed rendering, sending
 * Ctrl+V and supplying the data when a targeted process asks. SetText must come before PasteText,
 * and both belong on the thread that created the window, because the window procedure answers
 * render requests while that thread pumps messages. The flags carry the offer's state between the
 * procedure and the waiting loop. PasteText waits until the text is handed out, the clipboard is
 * taken over, a stop comes or time runs out; without a hand-out or a stop it withdraws the offer
 * and types the text instead.
 */
#include "Input/TextOutput/Win32/ClipboardPasteOwner.h"

#include <cstring>
#include <vector>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/TextOutput/ShiftRelease.h"

namespace vn::input {
namespace {

constexpr wchar_t kClassName[] = L"Vantrel.AutocorrectPaste";
constexpr auto kRenderWait = std::chrono::milliseconds(1000);
constexpr DWORD kPollMs = 50;

ATOM RegisterOwnerClass(WNDPROC procedure) {
    // The static registers the class once per process; later owners, made on other threads, reuse
    // the atom.
    static const ATOM atom = [&] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = procedure;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc);
    }();
    return atom;
}

UINT RegisteredFormat(const wchar_t* name) { return ::RegisterClipboardFormatW(name); }

// A 4-byte zero value in moveable memory.
bool PutZeroDword(UINT format) {
    if (format == 0) return false;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    if (!memory) return false;
    if (void* p = ::GlobalLock(memory)) {
        std::memset(p, 0, sizeof(DWORD));
        ::GlobalUnlock(memory);
    }
    // On success the system owns the memory, so it is freed here only when the call fails.
    if (!::SetClipboardData(format, memory)) {
        ::GlobalFree(memory);
        return false;
    }
    return true;
}

DWORD WindowProcess(HWND window) {
    DWORD process = 0;
    if (window) ::GetWindowThreadProcessId(window, &process);
    return process;
}

}  // namespace

bool OpenClipboardWithRetry(HWND window) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::OpenClipboard(window)) return true;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_SENDMESSAGE, 0);
        // Another program may hold the clipboard open while it waits for this window to render.
        // The peek lets that sent message through without removing posted ones, so the two do not
        // block each other.
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return false;
}

ClipboardPasteOwner::ClipboardPasteOwner() {
    if (!RegisterOwnerClass(&PasteOwnerWindowProc)) return;
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    // Set only after creation, so the procedure meets a null owner for messages sent while the
    // window is being made.
    if (window_) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ClipboardPasteOwner::~ClipboardPasteOwner() {
    if (window_) {
        // Destroying the clipboard owner sends WM_RENDERALLFORMATS: an offer never taken back must not
        // be rendered then.
        if (set_ && !rendered_) abandoned_ = true;
        ::DestroyWindow(window_);
    }
    WipeText();
}

void ClipboardPasteOwner::WipeText() {
    // clear() alone would leave the characters in the buffer, so they are overwritten before the
    // memory is released.
    std::fill(text_.begin(), text_.end(), u'\0');
    text_.clear();
    text_.shrink_to_fit();
}

bool ClipboardPasteOwner::SetText(std::u16string text) {
    // One owner carries one offer: after a success a second text is refused, and wiped.
    if (!window_ || set_) {
        std::fill(text.begin(), text.end(), u'\0');
        return false;
    }
    text_ = std::move(text);
    if (!OpenClipboardWithRetry(window_)) {
        WipeText();
        return false;
    }
    // Emptying makes window_ the clipboard owner, which it must be to receive the render requests.
    bool ok = ::EmptyClipboard() != FALSE;
    static const UINT excludeFormat = RegisteredFormat(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT historyFormat = RegisteredFormat(L"CanIncludeInClipboardHistory");
    static const UINT cloudFormat = RegisteredFormat(L"CanUploadToCloudClipboard");
    ok = ok && PutZeroDword(excludeFormat) && PutZeroDword(historyFormat) && PutZeroDword(cloudFormat);
    // With a null handle SetClipboardData returns null on success too, so only the last error,
    // cleared first, reveals a failure.
    if (ok) {
        ::SetLastError(0);
        ::SetClipboardData(CF_UNICODETEXT, nullptr);
        ok = ::GetLastError() == 0;
    }
    if (!ok) {
        // This emptying also sends WM_DESTROYCLIPBOARD to the window; the flag keeps it from
        // counting as a takeover.
        emptying_ = true;
        ::EmptyClipboard();
        emptying_ = false;
    }
    ::CloseClipboard();
    sequence_ = ::GetClipboardSequenceNumber();
    set_ = ok;
    if (!ok) WipeText();
    return ok;
}

void ClipboardPasteOwner::Render() {
    // Nothing is handed out before SendPasteKeys has recorded its targets and set armed_, nor a
    // second time.
    if (rendered_ || !set_ || abandoned_ || !armed_) return;
    const DWORD asker = WindowProcess(::GetOpenClipboardWindow());
    // Zero is refused explicitly, since unfilled target slots are zero too and would match.
    if (asker == 0 || (asker != targets_[0] && asker != targets_[1] && asker != targets_[2])) return;
    // The asker holds the clipboard open: place the data alone, without opening or emptying it.
    const std::size_t bytes = (text_.size() + 1) * sizeof(char16_t);
    // The size includes the terminating null: five characters take (5 + 1) * 2 = 12 bytes.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return;
    if (void* p = ::GlobalLock(memory)) {
        std::memcpy(p, text_.c_str(), bytes);
        ::GlobalUnlock(memory);
    }
    if (!::SetClipboardData(CF_UNICODETEXT, memory)) {
        ::GlobalFree(memory);
        return;
    }
    rendered_ = true;
    sequence_ = ::GetClipboardSequenceNumber();
    receiver_ = asker;
    WipeText();
}

void ClipboardPasteOwner::RenderAll() {
    if (!set_ || rendered_ || replaced_ || abandoned_) return;
    if (!OpenClipboardWithRetry(window_)) return;
    // Ownership may have passed to another program before the clipboard could be opened, so it is
    // checked before data is placed.
    if (::GetClipboardOwner() == window_) {
        const std::size_t bytes = (text_.size() + 1) * sizeof(char16_t);
        if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* p = ::GlobalLock(memory)) {
                std::memcpy(p, text_.c_str(), bytes);
                ::GlobalUnlock(memory);
            }
            if (::SetClipboardData(CF_UNICODETEXT, memory)) rendered_ = true;
            else ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
    WipeText();
}

LRESULT CALLBACK ClipboardPasteOwner::PasteOwnerWindowProc(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam) noexcept {
    auto* owner = reinterpret_cast<ClipboardPasteOwner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner) {
        switch (message) {
            case WM_RENDERFORMAT:
                if (wParam == CF_UNICODETEXT) owner->Render();
                return 0;
            case WM_RENDERALLFORMATS: owner->RenderAll(); return 0;
            case WM_DESTROYCLIPBOARD:
                // Another program emptied the clipboard before the text was handed out;
                // PasteText's loop sees this and falls back to typing.
                if (!owner->rendered_ && !owner->emptying_) owner->replaced_ = true;
                return 0;
            default: break;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool ClipboardPasteOwner::PumpMessagesFor(std::chrono::milliseconds duration, const std::stop_token& stop) {
    const auto end = std::chrono::steady_clock::now() + duration;
    // Messages are drained before the stop check, so pending render requests are answered even
    // with a zero duration or a stop already requested. A stop does not wake the wait, so each
    // wait is capped: with no messages, 120 ms are waited as 50, 50 and 20 ms.
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (stop.stop_requested()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<long long>(left, kPollMs)),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

std::uint32_t ClipboardPasteOwner::SendPasteKeys(std::chrono::milliseconds delay, const std::stop_token& stop,
                                                 std::size_t& wanted) {
    std::vector<InputRecord> keys = {MakeKeyRecord(VK_CONTROL, false), MakeKeyRecord('V', false),
                                     MakeKeyRecord('V', true), MakeKeyRecord(VK_CONTROL, true)};
    if (!PumpMessagesFor(delay, stop)) return 0;
    // A held Shift would turn the paste into Ctrl+Shift+V, so its state is read after the delay,
    // just before sending; the high bit means down.
    const bool leftShift = (::GetAsyncKeyState(VK_LSHIFT) & 0x8000) != 0;
    const bool rightShift = (::GetAsyncKeyState(VK_RSHIFT) & 0x8000) != 0;
    keys = WrapWithShiftRelease(keys, leftShift, rightShift);
    wanted = keys.size();

    // The foreground window, its focused control and a hosted CoreWindow can belong to different
    // processes, and the one that reads the clipboard may be any of them.
    HWND foreground = ::GetForegroundWindow();
    targets_[0] = WindowProcess(foreground);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (foreground && ::GetGUIThreadInfo(::GetWindowThreadProcessId(foreground, nullptr), &info))
        targets_[1] = WindowProcess(info.hwndFocus);
    if (foreground) targets_[2] = WindowProcess(::FindWindowExW(foreground, nullptr, L"Windows.UI.Core.CoreWindow", nullptr));
    armed_ = true;

    if (delay.count() <= 0) return SendInputBatch(keys);
    std::uint32_t sent = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Pumping between keys lets the target get its data before the last key-up is sent.
        if (i != 0 && !PumpMessagesFor(delay, stop)) break;
        sent += SendInputBatch(std::span<const InputRecord>(&keys[i], 1));
    }
    return sent;
}

void ClipboardPasteOwner::WithdrawOffer() {
    if (set_ && !rendered_ && !replaced_ && window_) {
        if (OpenClipboardWithRetry(window_)) {
            if (::GetClipboardOwner() == window_) {
                emptying_ = true;
                ::EmptyClipboard();
                emptying_ = false;
            }
            ::CloseClipboard();
            // A render request can be answered while the open is being retried; set_ then stays
            // true and PasteText finds rendered_ set.
            if (rendered_) return;
            set_ = false;
            sequence_ = ::GetClipboardSequenceNumber();
        } else {
            // The offer could not be removed and may stay on the clipboard, so Render and
            // RenderAll refuse it from now on.
            abandoned_ = true;
        }
    }
    WipeText();
}

bool ClipboardPasteOwner::PasteText(std::chrono::milliseconds delay, const std::stop_token& stop) {
    std::u16string text = text_;  // for the typing fallback; wiped below
    std::size_t wanted = 0;
    const std::uint32_t sent = SendPasteKeys(delay, stop, wanted);
    enum class Outcome { Success, Failure, Stopped, TimedOut } outcome = Outcome::TimedOut;
    if (sent != 0) {
        const auto deadline = std::chrono::steady_clock::now() + kRenderWait;
        for (;;) {
            PumpMessagesFor(std::chrono::milliseconds(0), stop);
            // The hand-out is checked first, so it counts even when a stop or the deadline arrives
            // at the same moment.
            if (rendered_) { outcome = Outcome::Success; break; }
            if (replaced_ || !set_) { outcome = Outcome::Failure; break; }
            if (stop.stop_requested()) { outcome = Outcome::Stopped; break; }
            if (std::chrono::steady_clock::now() >= deadline) break;
            ::MsgWaitForMultipleObjectsEx(0, nullptr, kPollMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    } else if (stop.stop_requested()) {
        // Without a stop, sending nothing leaves TimedOut, which leads to typing.
        outcome = Outcome::Stopped;
    }
    auto wipeCopy = [](std::u16string& copy) {
        std::fill(copy.begin(), copy.end(), u'\0');
        copy.clear();
        copy.shrink_to_fit();
    };
    if (outcome == Outcome::Success) {
        wipeCopy(text);
        return sent == wanted;
    }
    WithdrawOffer();
    // The application got the text during the withdrawal; typing it now would insert it twice.
    if (rendered_) {
        wipeCopy(text);
        return true;
    }
    if (outcome == Outcome::Stopped) {
        wipeCopy(text);
        return false;
    }
    const bool typed = TypeUnicodeText(text, delay, stop);
    wipeCopy(text);
    return typed;
}

PasteOwnerFactory Win32PasteOwnerFactory() {
    return []() -> std::unique_ptr<IPasteOwner> {
        auto owner = std::make_unique<ClipboardPasteOwner>();
        if (!owner->Created()) return nullptr;
        return owner;
    };
}

}  // namespace vn::input
