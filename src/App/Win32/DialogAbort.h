#pragma once
// Dialog abort: a close request during start-up ends every modal dialog open on the main thread with
// its cancel result, and every later dialog on that thread returns its cancel result without showing.
// The dialog engine and the system message box both register their dialogs here.
//
// Thread: per thread. The flag and the chain belong to the calling thread; the flag is never cleared.
#include <windows.h>

namespace vn::app::dialogs {

bool IsDialogAbortRequested();

// Sets the calling thread's flag and ends its open modal dialogs, innermost first, each with
// EndDialog and its cancel result.
void AbortDialogsOnCurrentThread();

// Registers one modal dialog on the calling thread for as long as it lives (create it just before the
// dialog's modal loop starts). The dialog's window is the first window the thread creates after the
// scope began, unless SetWindow names it first.
class ModalDialogScope {
public:
    explicit ModalDialogScope(int cancelResult);
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;
    ~ModalDialogScope();

    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    int CancelResult() const { return cancelResult_; }

private:
    HWND window_ = nullptr;
    int cancelResult_;
    HHOOK creationHook_ = nullptr;
};

}  // namespace vn::app::dialogs
