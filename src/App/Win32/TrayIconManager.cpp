/*
 * Keeps one notification-area icon in step with the recorded tray state, its text and the password
 * and keep-awake flags. The setters record a change and tell the shell about it only while the
 * icon is added. Shell calls get a structure that IconData builds afresh from the fields, so
 * whatever was recorded earlier shows up at the next add. Removing the icon forgets the window and
 * the picture but keeps the recorded state.
 */
#include "App/Win32/TrayIconManager.h"

#include <shellapi.h>

#include <algorithm>

#include "App/Shell/MainWindowMessages.h"
#include "App/Shell/TrayModel.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

constexpr UINT kTrayIconId = 1;

}  // namespace

TrayIconManager::~TrayIconManager() {
    if (icon_) ::DestroyIcon(icon_);
}

// Loaded without LR_SHARED, so the caller owns the handle and must destroy it. Null when the
// picture cannot be loaded.
HICON TrayIconManager::LoadStateIcon(std::uint32_t state) const {
    const int size = ::GetSystemMetrics(SM_CXSMICON);
    return static_cast<HICON>(::LoadImageW(module_, MAKEINTRESOURCEW(TrayStateIcon(state)), IMAGE_ICON, size, size, 0));
}

std::u16string TrayIconManager::TooltipText() const {
    return TrayTooltipText(state_, stateText_, passwordOperation_, keepAwake_, DefaultTrayTextLoader());
}

// The shell reads just the fields that flags name. Window and id together identify the icon, so
// they must be the same for add, modify and delete.
NOTIFYICONDATAW TrayIconManager::IconData(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = kTrayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = MessageId(MainWindowMessage::TrayIconCallback);
    data.hIcon = icon_;
    if (flags & NIF_TIP) {
        const std::u16string tip = TooltipText();
        // One unit is kept for the terminator: with a 128-unit szTip, a tip of 200 units is cut to
        // 127 and the zero goes to index 127.
        const std::size_t units = std::min(tip.size(), std::size(data.szTip) - 1);
        std::copy_n(tip.data(), units, reinterpret_cast<char16_t*>(data.szTip));
        data.szTip[units] = L'\0';
    }
    return data;
}

void TrayIconManager::ReplaceIcon(HICON icon) {
    if (icon_) ::DestroyIcon(icon_);
    icon_ = icon;
}

bool TrayIconManager::Add(void* module, WindowHandle mainWindow) {
    module_ = static_cast<HINSTANCE>(module);
    owner_ = static_cast<HWND>(mainWindow);
    // A failed load keeps the picture held so far, and the add still goes ahead.
    if (HICON icon = LoadStateIcon(state_)) ReplaceIcon(icon);
    NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // If the shell refuses, owner_ stays set, so AddAgainAfterTaskbarCreated can try again later.
    iconAdded_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return iconAdded_;
}

bool TrayIconManager::AddAgainAfterTaskbarCreated() {
    if (!owner_) return false;
    if (HICON icon = LoadStateIcon(state_)) ReplaceIcon(icon);
    NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // The old shell may have kept the icon (a "TaskbarCreated" without a restart): modify it then.
    iconAdded_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE || ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    return iconAdded_;
}

void TrayIconManager::SetTooltip(std::uint32_t state, std::u16string text) {
    if (iconAdded_) {
        // A picture that cannot be loaded leaves icon, tooltip and state as they were.
        HICON icon = LoadStateIcon(state);
        if (!icon) return;
        state_ = state;
        stateText_ = std::move(text);
        // The old picture is destroyed only after the shell has been given the new one;
        // ReplaceIcon would destroy it first.
        HICON previous = icon_;
        icon_ = icon;
        NOTIFYICONDATAW data = IconData(NIF_TIP | NIF_ICON);
        ::Shell_NotifyIconW(NIM_MODIFY, &data);
        if (previous) ::DestroyIcon(previous);
        return;
    }
    state_ = state;
    stateText_ = std::move(text);
}

void TrayIconManager::SetPasswordOperationRunning(bool running) {
    if (passwordOperation_ == running) return;
    passwordOperation_ = running;
    if (!iconAdded_) return;
    NOTIFYICONDATAW data = IconData(NIF_TIP);
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIconManager::RefreshTooltip(bool keepAwakeActive) {
    if (keepAwake_ == keepAwakeActive) return;
    keepAwake_ = keepAwakeActive;
    if (!iconAdded_) return;
    NOTIFYICONDATAW data = IconData(NIF_TIP);
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIconManager::Remove() {
    if (iconAdded_) {
        // Deleting needs only window and id, hence no flags. It must come before owner_ is
        // cleared.
        NOTIFYICONDATAW data = IconData(0);
        ::Shell_NotifyIconW(NIM_DELETE, &data);
    }
    ReplaceIcon(nullptr);
    iconAdded_ = false;
    owner_ = nullptr;
}

}  // namespace vn::app
