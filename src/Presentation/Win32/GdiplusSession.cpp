/*
 * Counts the holders of one GDI+ session: the first Acquire starts it and the last Release shuts
 * it down, both under the same mutex.
 */
#include "Presentation/Win32/GdiplusSession.h"

#include <windows.h>
#include <objidl.h>

#include <algorithm>
#include <mutex>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace vn::app {
namespace {

struct SessionState {
    std::mutex mutex;
    int uses = 0;
    ULONG_PTR token = 0;
};

SessionState& State() {
    static SessionState state;
    return state;
}

}  // namespace

void GdiplusSession::Acquire(bool& started) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.uses > 0) {
        ++state.uses;
        started = true;
        return;
    }
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
    started = Gdiplus::GdiplusStartup(&state.token, &input, nullptr) == Gdiplus::Ok;
    // A failed start leaves the count at 0, so the next Acquire tries again.
    if (started) state.uses = 1;
}

void GdiplusSession::Release(bool& started) {
    if (!started) return;
    // Clearing the holder's flag makes a second Release with it do nothing, so one holder cannot
    // give up another's use.
    started = false;
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.uses > 0 && --state.uses == 0) Gdiplus::GdiplusShutdown(state.token);
}

int GdiplusSession::UseCountForTesting() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.uses;
}

}  // namespace vn::app
