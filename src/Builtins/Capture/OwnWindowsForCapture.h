#pragma once
// Before a screen capture: the program's own overlays (the hint, the built-in gesture trail, a
// plugin's presentation) are hidden and waited for, at most 250 ms, so they are not in the picture.
//
// Thread: any run thread.
#include <chrono>
#include <optional>

namespace vn::scripting {

// What the wait asks of the presentation side. The shell's host answers from the live hint window,
// trail and plugins; what does not exist answers "nothing shown".
class ICaptureOverlayHost {
public:
    virtual ~ICaptureOverlayHost() = default;
    // Asks the plugin that owns the gesture trail (else the one that owns the hints) to synchronise
    // its presentation within the time left; nothing when no plugin owns either.
    virtual std::optional<bool> WaitForPresentationSync(std::chrono::milliseconds timeLeft) = 0;
    // Asks the built-in hint window to hide whatever hint it shows; nothing when none is shown.
    virtual void HideShownHint() = 0;
    virtual bool HintWindowVisible() = 0;
    virtual bool TrailBeingDrawn() = 0;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // DwmFlush: the compositor presents a frame without the hidden windows.
    virtual void FlushComposition() = 0;
};

// The built-in hint window as a capture sees it. The shell registers it while the window exists; a
// registration or its removal waits for a capture that is using it.
class ICaptureHintWindow {
public:
    virtual ~ICaptureHintWindow() = default;
    // Hides whatever hint is shown or fading.
    virtual void HideShownHint() = 0;
    virtual bool Visible() const = 0;
};
void RegisterCaptureHintWindow(ICaptureHintWindow* window);  // null: none any more
// The registered window's answers; without one, nothing is hidden and nothing is visible.
void HideRegisteredHint();
bool RegisteredHintVisible();

// The plugins' presentation as a capture sees it: the shell registers it while the plugin host runs.
class ICapturePresentationSync {
public:
    virtual ~ICapturePresentationSync() = default;
    // As ICaptureOverlayHost::WaitForPresentationSync.
    virtual std::optional<bool> WaitForPresentationSync(std::chrono::milliseconds timeLeft) = 0;
};
void RegisterCapturePresentationSync(ICapturePresentationSync* sync);  // null: none any more
// The registered sync's answer; nothing without one.
std::optional<bool> WaitForRegisteredPresentationSync(std::chrono::milliseconds timeLeft);

inline constexpr std::chrono::milliseconds kCaptureOverlayDeadline{250};

// True when everything was gone within the deadline; callers capture whatever the answer.
bool HideOwnWindowsForCapture(ICaptureOverlayHost& host);

}  // namespace vn::scripting
