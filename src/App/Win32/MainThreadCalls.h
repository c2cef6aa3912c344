#pragma once
// Running a callable on the main thread from another thread, through the main window's queue.
#include <windows.h>

#include <chrono>
#include <functional>

#include "App/Win32/MainWindow.h"

namespace vn::app {

// Any thread but the main one (there the call could never start while its caller waits: refused).
// True when the callable ran on the main thread; false when there is no window, posting failed, the
// callable threw, or the deadline passed before the main thread started it (it will then never run). A
// call that started is awaited to its end.
bool InvokeOnMainThread(MainWindow* target, std::function<void()> callable, std::chrono::milliseconds timeout);

// Any thread. True when the call was posted; nothing waits for it.
bool PostToMainThread(MainWindow* target, std::function<void()> callable);

// Main thread: the body of the main-thread-call message. A token the window does not hold is ignored.
void RunPostedMainThreadCall(MainWindow& target, LPARAM token);

// Main thread, as the window goes away (its queued messages go with it): every call still waiting for
// its message is abandoned, its waiter woken at once, and released.
void AbandonPostedMainThreadCalls(MainWindow& target);

}  // namespace vn::app
