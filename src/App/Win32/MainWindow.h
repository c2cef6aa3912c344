#pragma once
// The program's one top-level window, class "Vantrel": the splash during start-up, then a borderless,
// click-through, layered overlay over the virtual screen (transparent where it is magenta) on which the
// built-in gesture trail is drawn; throughout, the target of the main-thread message bus.
//
// Other threads reach it only by posting: a message that carries a payload carries a token of the
// window's payload table, never a pointer. Queued messages are lost with the window, so as it is
// destroyed the main-thread calls still waiting for theirs are abandoned and their waiters woken.
//
// Thread: main, except the Post* members and Payloads(), which any thread may call.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "App/Shell/MainWindowMessages.h"
#include "App/Shell/MessageHandlerMap.h"
#include "App/Shell/OverlayZOrder.h"
#include "App/Shell/PayloadTable.h"
#include "App/Shell/SplashLayout.h"
#include "Base/Win32/UniqueHandle.h"

namespace vn::app {

static_assert(sizeof(LPARAM) == sizeof(PayloadTable::Token), "a token travels whole in lParam");

inline constexpr COLORREF kOverlayColorKey = RGB(255, 0, 255);

class MainWindow {
public:
    enum class Mode : std::int32_t { Splash = 0, Overlay = 1 };

    // Messages go to handlers, which must outlive the window.
    explicit MainWindow(const MessageHandlerMap& handlers);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    // Chooses the picture, registers the class and creates the hidden splash window; false when the
    // class cannot be registered or the window cannot be created.
    bool Create(HINSTANCE module, std::wstring_view className, Theme theme);
    void ShowSplash();
    void BecomeOverlay(double opacity);
    void CoverVirtualScreen(UINT extraFlags);
    // Modes other than 0, 1 and 2 do nothing. extraFlags are added to every SetWindowPos (the trail,
    // on the input worker, passes SWP_ASYNCWINDOWPOS so that it never waits for the main thread).
    void SetOverlayZOrder(std::int32_t mode, UINT extraFlags = 0);
    void FillColorKey();
    void SetOpacity(double fraction);
    void SetStatusText(std::u16string text);

    // The WM_PAINT handler's body.
    LRESULT Paint();

    HWND Window() const { return window_.load(); }
    bool Exists() const { return window_ && ::IsWindow(window_); }
    Mode CurrentMode() const { return mode_; }
    std::uint8_t Alpha() const { return alpha_; }
    std::int32_t ZOrderMode() const { return zOrderMode_; }
    void StoreZOrderMode(std::int32_t mode) { zOrderMode_ = mode; }
    bool HasSplashPicture() const { return static_cast<bool>(splashPicture_); }
    bool IsDark() const { return dark_; }

    // Any thread. False when the window does not exist or the message could not be posted.
    bool Post(MainWindowMessage message, WPARAM wParam, LPARAM lParam) const;
    // Any thread. Puts the payload in the table and posts its token; a payload that could not be posted
    // is taken back out and released here.
    template <typename T>
    bool PostWithPayload(MainWindowMessage message, WPARAM wParam, std::shared_ptr<T> payload) {
        const PayloadTable::Token token = payloads_.Put(MessageId(message), std::move(payload));
        if (token == PayloadTable::kNoToken) return false;
        if (Post(message, wParam, static_cast<LPARAM>(token))) return true;
        payloads_.Discard(token);
        return false;
    }
    // Main thread. The payload posted with that message, or empty for a token the table does not hold
    // for it (forged, repeated or stale).
    template <typename T>
    std::shared_ptr<T> TakePayload(MainWindowMessage message, LPARAM lParam) {
        return payloads_.Take<T>(MessageId(message), static_cast<PayloadTable::Token>(lParam));
    }
    PayloadTable& Payloads() { return payloads_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void DrawSplashTitle(HDC dc, int dpi) const;
    void DrawSplashTagline(HDC dc, int dpi) const;
    void DrawSplashFooter(HDC dc, int dpi) const;
    const SplashPalette& Palette() const { return dark_ ? kDarkSplashPalette : kLightSplashPalette; }

    std::atomic<HWND> window_{nullptr};  // read by posting threads
    Mode mode_ = Mode::Splash;
    std::uint8_t alpha_ = 255;
    std::int32_t zOrderMode_ = 0;
    base::UniqueGdiObject splashPicture_;
    bool dark_ = false;
    std::u16string title_;
    std::u16string tagline_;
    std::u16string status_;
    std::u16string version_;

    const MessageHandlerMap& handlers_;
    bool detached_ = false;  // set while the object is going away: messages then get default processing
    PayloadTable payloads_;
};

// Decodes the RT_RCDATA PNG resource with GDI+ into a bitmap (opaque white behind transparency);
// empty on any failure.
base::UniqueGdiObject LoadSplashPicture(HINSTANCE module, int resourceId);

}  // namespace vn::app
