/*
 * Carries callables to the window's thread as shared MainThreadCall objects, kept in the window's
 * payload table and announced by a posted message. The message's handler takes the object out and
 * runs it; if the window goes first, the sweep abandons what is left.
 */
#include "App/Win32/MainThreadCalls.h"

#include <memory>

#include "App/Shell/MainThreadCall.h"

namespace vn::app {
namespace {

// For a window that is already destroyed the thread id is 0, which matches no running thread.
bool IsWindowThread(HWND window) { return ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId(); }

}  // namespace

bool InvokeOnMainThread(MainWindow* target, std::function<void()> callable, std::chrono::milliseconds timeout) {
    if (!target || !target->Exists() || !callable) return false;
    if (IsWindowThread(target->Window())) return false;
    // Ownership is shared with the payload table, so a call whose waiter has timed out and left
    // still exists when its message arrives.
    auto call = std::make_shared<MainThreadCall>(std::move(callable));
    if (!target->PostWithPayload(MainWindowMessage::MainThreadCall, 0, call)) return false;
    return call->WaitUntilDone(timeout) == MainThreadCall::Outcome::Ran;
}

bool PostToMainThread(MainWindow* target, std::function<void()> callable) {
    if (!target || !target->Exists() || !callable) return false;
    return target->PostWithPayload(MainWindowMessage::MainThreadCall, 0,
                                   std::make_shared<MainThreadCall>(std::move(callable)));
}

void RunPostedMainThreadCall(MainWindow& target, LPARAM token) {
    if (auto call = target.TakePayload<MainThreadCall>(MainWindowMessage::MainThreadCall, token)) call->Run();
}

void AbandonPostedMainThreadCalls(MainWindow& target) {
    for (const auto& call :
         target.Payloads().TakeAll<MainThreadCall>(MessageId(MainWindowMessage::MainThreadCall)))
        call->Abandon();
}

}  // namespace vn::app
