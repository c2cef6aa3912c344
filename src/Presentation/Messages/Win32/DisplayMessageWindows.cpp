/*
 * Runs one message window from creation to destruction on the calling thread. RunMessage keeps the
 * window's state on its stack, makes the window, takes over whatever was left in the shared
 * handle, lays the panel out and pumps messages until the window is gone. The window procedure
 * finds that state through the user data and reacts to updates, the duration timer, double clicks
 * and closing. Only the handle is shared with other threads, and its mutex covers the pending
 * update and the window.
 */
#include "Presentation/Messages/Win32/DisplayMessageWindows.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Input/Win32/MonitorQueries.h"
#include "Presentation/Hint/HintPlacement.h"
#include "Presentation/Messages/DisplayMessageLayout.h"
#include "Presentation/Win32/OverlayDrawing.h"
#include "Presentation/Win32/UiReadingLayout.h"

namespace vn::app {
namespace {

constexpr UINT_PTR kDurationTimer = 1;

struct MessageLine {
    std::u16string text;
    // Borrowed from the state's titleFont or messageFont, so lines must be rebuilt whenever those
    // fonts are.
    HFONT font = nullptr;
    RECT rect{};
    UINT flags = 0;
};

// Owned by the message's thread, reached from the window's user data.
struct DisplayMessageWindowState {
    std::int32_t id = 0;
    DisplayMessageOptions options;
    std::shared_ptr<DisplayMessageHandle> handle;
    base::UniqueGdiObject background;
    base::UniqueGdiObject titleFont;
    base::UniqueGdiObject messageFont;
    std::uint32_t fontDpi = 0;
    std::vector<MessageLine> lines;
    std::uint32_t textArgb = 0xFFFFFFFF;
    std::int32_t borderWidth = 1;
};

UINT AlignmentFlags(std::int32_t alignment) {
    switch (alignment) {
        case 1: return DT_CENTER;
        case 2: return DT_RIGHT;
        default: return 0;
    }
}

MessageTextSize Measure(HDC dc, HFONT font, std::u16string_view text, std::int32_t width, UINT flags) {
    // The default result has present set to false, which keeps an empty line out of the layout and
    // removes its gap.
    if (text.empty()) return {};
    // The height starts at 0 and DrawTextW fits the rectangle to the wrapped text. Without a
    // device context the full width and zero height are returned, and the line still counts as
    // present.
    RECT rect{0, 0, width, 0};
    if (dc) {
        const base::SelectedObject selected(dc, font);
        ::DrawTextW(dc, base::AsWide(text).data(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_WORDBREAK | flags);
    }
    return {rect.right - rect.left, rect.bottom - rect.top, true};
}

// Runs for the first showing and again after each update, so it works out the monitor, fonts,
// sizes, position and timer afresh every time. It must run on the window's thread, which is also
// the one that paints from this state.
void LayoutMessage(HWND window, DisplayMessageWindowState& state, bool optionsChanged) {
    const DisplayMessageOptions& options = state.options;
    HMONITOR monitor = nullptr;
    if (options.usePrimaryScreen) {
        monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    } else {
        // The monitor is the one under the cursor at this moment, so an update can move the panel
        // to another screen.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    }
    const MonitorGeometry geometry = GetMonitorGeometry(monitor);
    const std::uint32_t dpi = geometry.dpi;
    // After an update the fonts are made again, so that a changed face or size shows.
    if (optionsChanged || dpi != state.fontDpi || !state.titleFont || !state.messageFont) {
        // Sizes below 1 are raised to 1 before the cast, since a negative number would turn into a
        // huge unsigned one.
        state.titleFont = MakeOverlayFont(options.titleFontFamily, static_cast<std::uint32_t>(std::max(options.titleFontSize, 1)),
                                          options.titleBold, options.titleItalic, dpi);
        state.messageFont =
            MakeOverlayFont(options.messageFontFamily, static_cast<std::uint32_t>(std::max(options.messageFontSize, 1)),
                            options.messageBold, options.messageItalic, dpi);
        state.fontDpi = dpi;
    }
    const UINT rtl = UiReadsRightToLeft() ? DT_RTLREADING : 0;
    const std::int32_t textWidth = ScaleForDpi(kMessageTextWidth, dpi);
    MessageTextSize title;
    MessageTextSize message;
    {
        const base::WindowDc screen(nullptr);
        title = Measure(screen.Get(), static_cast<HFONT>(state.titleFont.Get()), options.title, textWidth, rtl);
        message = Measure(screen.Get(), static_cast<HFONT>(state.messageFont.Get()), options.message, textWidth, rtl);
    }
    const MessageLayout layout = LayoutMessagePanel(options, dpi, title, message);
    const auto toRect = [](const input::ScreenRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; };
    // The old lines may hold handles of fonts just replaced above, so they are dropped and built
    // again from the current ones.
    state.lines.clear();
    if (title.present)
        state.lines.push_back({options.title, static_cast<HFONT>(state.titleFont.Get()), toRect(layout.titleRect),
                               AlignmentFlags(options.titleAlignment) | rtl});
    if (message.present)
        state.lines.push_back({options.message, static_cast<HFONT>(state.messageFont.Get()), toRect(layout.messageRect),
                               AlignmentFlags(options.messageAlignment) | rtl});
    state.textArgb = options.textArgb;
    state.borderWidth = ScaleForDpi(1, dpi);
    state.background.Reset(::CreateSolidBrush(ToColorRef(options.backgroundArgb)));
    const input::ScreenPoint corner = PlaceMessage(options, layout.width, layout.height, geometry.work);
    const std::int32_t radius = ScaleForDpi(8, dpi);
    ::SetWindowPos(window, HWND_TOPMOST, corner.x, corner.y, layout.width, layout.height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::SetWindowRgn(window, ::CreateRoundRectRgn(0, 0, layout.width, layout.height, radius, radius), TRUE);
    ::SetLayeredWindowAttributes(window, 0, AlphaFromOpacity(options.opacity), LWA_ALPHA);
    ::KillTimer(window, kDurationTimer);
    // The old timer is stopped first, so an update with a duration of 0 or less leaves the message
    // open until it is closed. A positive one starts a new wait: with 5000, an update after 4000
    // ms moves the close to about 9000 ms after the first layout.
    if (options.durationMs > 0) ::SetTimer(window, kDurationTimer, static_cast<UINT>(options.durationMs), nullptr);
    ::InvalidateRect(window, nullptr, TRUE);
}

void Paint(HWND window, DisplayMessageWindowState& state) {
    const base::PaintScope paint(window);
    HDC dc = paint.Dc();
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    // The fill has to cover the whole client area, as WM_ERASEBKGND is answered without drawing.
    if (state.background) ::FillRect(dc, &client, static_cast<HBRUSH>(state.background.Get()));
    DrawHintBorder(window, dc, state.options.backgroundArgb, state.borderWidth);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(state.textArgb));
    for (MessageLine& line : state.lines) {
        const base::SelectedObject selected(dc, line.font);
        ::DrawTextW(dc, base::AsWide(line.text), static_cast<int>(line.text.size()), &line.rect, line.flags | DT_WORDBREAK);
    }
}

LRESULT CALLBACK DisplayMessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // CreateWindowExW passes the state's address in here, so it is in place before the call
    // returns. Messages sent earlier than WM_CREATE find no state and get the default handling.
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* state = reinterpret_cast<DisplayMessageWindowState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case kDisplayMessageUpdate: {
            std::optional<DisplayMessageOptions> update;
            {
                // The lock covers only the swap, so a thread posting an update does not wait for
                // the layout. If two updates arrive before the first message is handled, that
                // message takes the newer one and the second finds the slot empty.
                const std::lock_guard lock(state->handle->mutex);
                update.swap(state->handle->pendingUpdate);
            }
            // A post from elsewhere finds nothing pending and changes nothing.
            if (!update) return 0;
            state->options = std::move(*update);
            LayoutMessage(window, *state, true);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kDurationTimer) ::DestroyWindow(window);
            return 0;
        case WM_LBUTTONDBLCLK: ::DestroyWindow(window); return 0;
        // Every way of closing ends here: the timer, a double click, and WM_CLOSE, which
        // DefWindowProcW turns into DestroyWindow.
        case WM_DESTROY: {
            ::KillTimer(window, kDurationTimer);
            state->background.Reset();
            {
                // UpdateMessage and RequestClose check closed and post under this same mutex, so
                // they either post while the window still exists or see that it has closed. The
                // quit message below then ends the loop in RunMessage.
                const std::lock_guard lock(state->handle->mutex);
                state->handle->closed.store(true, std::memory_order_release);
            }
            ::PostQuitMessage(0);
            return 0;
        }
        case WM_PAINT: Paint(window, *state); return 0;
        case WM_ERASEBKGND: return 1;
        default: break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterMessageClass() {
    // Each message has its own thread but the window class is shared by the process, so only the
    // first caller registers it and others wait until that is done.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // Without this style Windows sends no WM_LBUTTONDBLCLK, and a double click would not close
        // the message.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &DisplayMessageWindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kDisplayMessageWindowClass;
        ::RegisterClassExW(&windowClass);
    });
}

}  // namespace

void DisplayMessageWindows::RunMessage(std::int32_t id, DisplayMessageOptions options,
                                       const std::shared_ptr<DisplayMessageHandle>& handle) {
    RegisterMessageClass();
    // Lives on this stack frame while the window's user data points at it, so the function must
    // not return before the loop has ended.
    DisplayMessageWindowState state;
    state.id = id;
    state.options = std::move(options);
    state.handle = handle;
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                    kDisplayMessageWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), &state);
    if (!window) {
        // Marks the entry as finished, so the manager's next purge joins this thread and drops it.
        handle->closed.store(true, std::memory_order_release);
        return;
    }
    bool closeRequested = false;
    {
        // Taking the waiting requests and storing the window happen under one lock. A request made
        // before this is found here, and one made after it sees the window and posts, so none
        // falls in between.
        const std::lock_guard lock(handle->mutex);
        if (handle->pendingUpdate) {
            state.options = std::move(*handle->pendingUpdate);
            handle->pendingUpdate.reset();
        }
        handle->window = window;
        closeRequested = handle->closeRequested;
    }
    // A message closed this early is destroyed without being shown. WM_DESTROY has already queued
    // the quit message by then, so the loop below ends.
    if (closeRequested) {
        ::DestroyWindow(window);
    } else {
        LayoutMessage(window, state, false);
    }
    MSG message{};
    // Zero means the quit message and -1 an error; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // A loop ended otherwise (an error) still leaves the message closed.
    handle->closed.store(true, std::memory_order_release);
}

bool DisplayMessageWindows::PostUpdate(input::WindowHandle window) {
    // The message carries no data. The procedure takes the options from the handle, where the
    // caller put them before posting.
    return ::IsWindow(static_cast<HWND>(window)) && ::PostMessageW(static_cast<HWND>(window), kDisplayMessageUpdate, 0, 0);
}

bool DisplayMessageWindows::PostClose(input::WindowHandle window) {
    // WM_CLOSE has no case in the procedure, so DefWindowProcW handles it and destroys the window
    // on its own thread, which another thread could not do directly.
    return ::IsWindow(static_cast<HWND>(window)) && ::PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
}

}  // namespace vn::app
