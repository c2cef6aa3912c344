/*
 * Creates one window, shows it as a centred splash and later restyles that same window into a
 * layered overlay across all monitors. Procedure ties the window to its object through the user
 * data and offers messages to the handler map, with default processing for those the map leaves
 * unhandled. Create has to come first; until then the members that act on the window leave it
 * alone. Mode, alpha and z-order mode are kept as fields so that later calls can consult or
 * reapply them.
 */
#include "App/Win32/MainWindow.h"

#include <dwmapi.h>

#include "Base/Strings/LocalizedStrings.h"
#include "App/Win32/MainThreadCalls.h"
#include "Presentation/Win32/SystemTheme.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

constexpr int kMainIconGroup = 200;
// Values of DWMWA_WINDOW_CORNER_PREFERENCE (newer than the headers): attribute 33, 1 = square corners.
constexpr DWORD kWindowCornerPreference = 33;
constexpr DWORD kCornerDoNotRound = 1;
constexpr DWORD kOverlayExtendedStyles =
    WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

std::u16string LoadTextOr(base::StringId id, std::u16string_view fallback) {
    std::u16string text = base::LoadLocalizedString(static_cast<unsigned>(id), fallback, 256);
    return text;
}

}  // namespace

MainWindow::MainWindow(const MessageHandlerMap& handlers) : handlers_(handlers) {}

MainWindow::~MainWindow() {
    // The services the handlers reach may already be gone: destroy the window without them.
    detached_ = true;
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so Procedure still works
    // on a whole object here, payload table included. It must run on the thread that created the
    // window.
    if (Exists()) ::DestroyWindow(window_);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        // lpCreateParams is the this pointer passed to CreateWindowExW. Storing the handle now,
        // before that call returns, lets handlers of messages sent during creation already find
        // the window.
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, WM_GETMINMAXINFO among them, can arrive before WM_NCCREATE, when no object is
    // attached yet.
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);

    LRESULT result;
    std::optional<std::intptr_t> handled;
    // An empty result means that no handler took the message. Zero could not serve as that sign,
    // because it is a valid answer to many messages.
    if (!self->detached_) handled = self->handlers_.Dispatch(message, window, wParam, lParam);
    result = handled ? static_cast<LRESULT>(*handled) : ::DefWindowProcW(window, message, wParam, lParam);
    // This is the last message a window receives, so the tie to the object is cut only after the
    // handlers or default processing have had it. The branch does not depend on detached_, so
    // waiters are also woken when the destructor destroys the window.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // Cleared before the calls are abandoned: a poster that puts its call after the sweep then
        // finds no window to post to and fails at once, instead of waiting on a message that is lost.
        self->window_ = nullptr;
        AbandonPostedMainThreadCalls(*self);
    }
    return result;
}

bool MainWindow::Create(HINSTANCE module, std::wstring_view className, Theme theme) {
    // The system setting is looked up only for Theme::System; the other themes pass a fixed true
    // in its place.
    dark_ = SplashUsesDarkPicture(theme, theme == Theme::System ? SystemAppsUseLightTheme() : true);
    splashPicture_ = LoadSplashPicture(module, dark_ ? kDarkSplashResource : kLightSplashResource);

    // A string_view need not end in a null character, which the Win32 calls below require, hence
    // the copy.
    const std::wstring classNameText(className);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = module;
    // LR_SHARED leaves both icons in the system's ownership, so nothing here destroys them.
    windowClass.hIcon = static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(kMainIconGroup), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(kMainIconGroup), IMAGE_ICON,
                                                          ::GetSystemMetrics(SM_CXSMICON),
                                                          ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is given as its index plus one, so that index 0 is not mistaken for a null
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = classNameText.c_str();
    if (!::RegisterClassExW(&windowClass)) return false;

    title_ = LoadTextOr(base::StringId::SplashTitle, u"Vantrel");
    tagline_ = LoadTextOr(base::StringId::SplashTagline, u"");
    status_ = LoadTextOr(base::StringId::SplashStatusLoading, u"");
    version_ = LoadTextOr(base::StringId::SplashVersionPrefix, u"v") + std::u16string(kProgramVersion);

    ::CreateWindowExW(WS_EX_TOOLWINDOW, classNameText.c_str(), base::AsWide(title_), WS_POPUP | WS_BORDER, 0, 0,
                      kSplashWidth, kSplashHeight, nullptr, nullptr, module, this);
    // Procedure sets window_ while CreateWindowExW runs and clears it again if the window is
    // destroyed during creation, so the field alone tells the outcome.
    return window_ != nullptr;
}

void MainWindow::ShowSplash() {
    if (!Exists()) return;
    const int dpi = static_cast<int>(::GetDpiForWindow(window_));
    const int width = ScaleForDpi(kSplashWidth, dpi);
    const int height = ScaleForDpi(kSplashHeight, dpi);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres the window in the primary monitor's work area, which leaves out the taskbar: a width
    // of 600 in an area from 0 to 1920 gives x = 660.
    const int x = work.left + (work.right - work.left - width) / 2;
    const int y = work.top + (work.bottom - work.top - height) / 2;
    ::SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    mode_ = Mode::Splash;
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    ::SetForegroundWindow(window_);
}

void MainWindow::BecomeOverlay(double opacity) {
    if (!Exists()) return;
    alpha_ = OpacityToAlpha(opacity);
    ::ShowWindow(window_, SW_HIDE);
    ::SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP);
    ::SetWindowLongPtrW(window_, GWL_EXSTYLE, kOverlayExtendedStyles);
    // The results of both DWM calls are ignored: a Windows that does not know the corner attribute
    // rejects it, and the change to an overlay goes on.
    const DWORD ncRenderingDisabled = DWMNCRP_DISABLED;
    ::DwmSetWindowAttribute(window_, DWMWA_NCRENDERING_POLICY, &ncRenderingDisabled, sizeof ncRenderingDisabled);
    ::DwmSetWindowAttribute(window_, kWindowCornerPreference, &kCornerDoNotRound, sizeof kCornerDoNotRound);
    // SWP_FRAMECHANGED makes Windows apply the new styles, part of which it otherwise keeps
    // cached; SWP_HIDEWINDOW keeps the window hidden through the move.
    CoverVirtualScreen(SWP_FRAMECHANGED | SWP_HIDEWINDOW);
    FillColorKey();
    ::SetLayeredWindowAttributes(window_, kOverlayColorKey, alpha_, LWA_ALPHA | LWA_COLORKEY);
    mode_ = Mode::Overlay;
    // Applies a mode that may have been stored while the splash was still showing.
    SetOverlayZOrder(zOrderMode_);
    splashPicture_.Reset();
}

// The virtual screen spans all monitors and its origin can be negative: a monitor 1920 pixels wide
// to the left of the primary one gives x = -1920.
void MainWindow::CoverVirtualScreen(UINT extraFlags) {
    if (!Exists()) return;
    ::SetWindowPos(window_, HWND_TOPMOST, ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                   ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN),
                   SWP_NOOWNERZORDER | SWP_NOACTIVATE | extraFlags);
}

// Applies a mode without recording it; zOrderMode_ changes only through StoreZOrderMode, so
// callers that want the mode to last must store it as well.
void MainWindow::SetOverlayZOrder(std::int32_t mode, UINT extraFlags) {
    if (!Exists() || !IsOverlayZOrderMode(mode)) return;
    const UINT kKeep = SWP_NOOWNERZORDER | SWP_NOACTIVATE | extraFlags;
    switch (static_cast<OverlayZOrderMode>(mode)) {
        case OverlayZOrderMode::TopmostFullScreen:
            CoverVirtualScreen(extraFlags);
            break;
        case OverlayZOrderMode::BottomFullScreen:
            ::SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kKeep);
            ::SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kKeep);
            break;
        // Shrinks the window to one pixel at the virtual screen's top left corner, below the other
        // windows, so that it covers next to nothing yet still exists to receive messages.
        case OverlayZOrderMode::Parked:
            ::SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kKeep);
            ::SetWindowPos(window_, HWND_BOTTOM, ::GetSystemMetrics(SM_XVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_YVIRTUALSCREEN), 1, 1, kKeep);
            break;
    }
}

// LWA_COLORKEY makes pixels of this colour fully transparent, so filling the client area with it
// in effect erases what was drawn on the overlay.
void MainWindow::FillColorKey() {
    if (!Exists()) return;
    base::WindowDc dc(window_);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window_, &client);
    base::UniqueGdiObject brush(::CreateSolidBrush(kOverlayColorKey));
    ::FillRect(dc.Get(), &client, static_cast<HBRUSH>(brush.Get()));
}

// During the splash only the field changes, as the window is not layered yet. BecomeOverlay then
// sets alpha_ from its own argument, so a value given earlier does not carry over.
void MainWindow::SetOpacity(double fraction) {
    alpha_ = OpacityToAlpha(fraction);
    if (mode_ == Mode::Overlay && Exists())
        ::SetLayeredWindowAttributes(window_, kOverlayColorKey, alpha_, LWA_ALPHA | LWA_COLORKEY);
}

void MainWindow::SetStatusText(std::u16string text) { status_ = std::move(text); }

bool MainWindow::Post(MainWindowMessage message, WPARAM wParam, LPARAM lParam) const {
    // The atomic is read once because the main thread may clear it between the test and the post.
    // PostMessageW with a null window would post to the calling thread's own queue and could
    // report success.
    HWND window = window_;
    return window && ::PostMessageW(window, MessageId(message), wParam, lParam) != 0;
}

}  // namespace vn::app
