#include "App/Win32/DialogAbort.h"

#include <algorithm>
#include <vector>

namespace vn::app::dialogs {
namespace {

struct ThreadDialogs {
    bool abortRequested = false;
    std::vector<ModalDialogScope*> chain;  // outermost first
};

ThreadDialogs& CurrentThreadDialogs() {
    thread_local ThreadDialogs dialogs;
    return dialogs;
}

// The input method's helper windows are created on a thread's first window, whoever asked for it.
bool IsInputMethodClass(LPCWSTR className) {
    if (IS_INTRESOURCE(className)) return false;
    return ::lstrcmpiW(className, L"IME") == 0 || ::lstrcmpiW(className, L"MSCTFIME UI") == 0;
}

// Thread: the dialog's own. Notes the first top-level window created after a scope began: the dialog
// itself (its controls are its children and come after it).
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
    if (code == HCBT_CREATEWND) {
        auto& chain = CurrentThreadDialogs().chain;
        const CREATESTRUCTW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        if (!chain.empty() && !chain.back()->Window() && !(create->style & WS_CHILD) &&
            !IsInputMethodClass(create->lpszClass))
            chain.back()->SetWindow(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool IsDialogAbortRequested() { return CurrentThreadDialogs().abortRequested; }

void AbortDialogsOnCurrentThread() {
    auto& dialogs = CurrentThreadDialogs();
    dialogs.abortRequested = true;
    // EndDialog only marks a dialog to end; its modal loop returns once control goes back to it.
    const std::vector<ModalDialogScope*> open = dialogs.chain;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->Window() && ::IsWindow((*it)->Window())) ::EndDialog((*it)->Window(), (*it)->CancelResult());
}

ModalDialogScope::ModalDialogScope(int cancelResult) : cancelResult_(cancelResult) {
    CurrentThreadDialogs().chain.push_back(this);
    creationHook_ = ::SetWindowsHookExW(WH_CBT, CreationHook, nullptr, ::GetCurrentThreadId());
}

ModalDialogScope::~ModalDialogScope() {
    if (creationHook_) ::UnhookWindowsHookEx(creationHook_);
    auto& chain = CurrentThreadDialogs().chain;
    chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
}

}  // namespace vn::app::dialogs
