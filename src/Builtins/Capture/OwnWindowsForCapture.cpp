#include "Builtins/Capture/OwnWindowsForCapture.h"

#include <mutex>

namespace vn::scripting {
namespace {

std::mutex g_hintMutex;
ICaptureHintWindow* g_hint = nullptr;  // guarded by g_hintMutex
// A capture holds it while it waits for a plugin, so a registration's removal waits for that capture.
std::mutex g_syncMutex;
ICapturePresentationSync* g_sync = nullptr;  // guarded by g_syncMutex

}  // namespace

void RegisterCaptureHintWindow(ICaptureHintWindow* window) {
    const std::lock_guard lock(g_hintMutex);
    g_hint = window;
}

void HideRegisteredHint() {
    const std::lock_guard lock(g_hintMutex);
    if (g_hint) g_hint->HideShownHint();
}

bool RegisteredHintVisible() {
    const std::lock_guard lock(g_hintMutex);
    return g_hint && g_hint->Visible();
}

void RegisterCapturePresentationSync(ICapturePresentationSync* sync) {
    const std::lock_guard lock(g_syncMutex);
    g_sync = sync;
}

std::optional<bool> WaitForRegisteredPresentationSync(std::chrono::milliseconds timeLeft) {
    const std::lock_guard lock(g_syncMutex);
    if (!g_sync) return std::nullopt;
    return g_sync->WaitForPresentationSync(timeLeft);
}

bool HideOwnWindowsForCapture(ICaptureOverlayHost& host) {
    using namespace std::chrono;
    const steady_clock::time_point deadline = host.Now() + kCaptureOverlayDeadline;
    bool answer = true;
    const auto left = duration_cast<milliseconds>(deadline - host.Now());
    if (const std::optional<bool> synced = host.WaitForPresentationSync(left > milliseconds(0) ? left : milliseconds(0)))
        answer = *synced;
    for (;;) {
        host.HideShownHint();
        // A trail still on screen keeps the wait going until it ends or the deadline passes.
        if (!host.TrailBeingDrawn() && !host.HintWindowVisible()) break;
        if (host.Now() >= deadline) {
            answer = false;
            break;
        }
        host.Sleep(milliseconds(1));
    }
    host.FlushComposition();
    return answer;
}

}  // namespace vn::scripting
