#pragma once
// The Start-menu shortcut that Windows needs before it shows a desktop program's toasts: a shortcut to
// the program carrying the program's application user model id (System.AppUserModel.ID).
//
// Thread: any thread in a COM apartment.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "Scripting/Toasts/ToastKit.h"

namespace vn::scripting {

// How a shortcut check ended: S_OK, or the failing call and its result.
struct ToastShortcutOutcome {
    HRESULT result = S_OK;
    const char16_t* failedCall = nullptr;
    bool Succeeded() const noexcept { return SUCCEEDED(result); }
};

// <the user's Start-menu Programs folder>\<name>.lnk; empty when the folder is unknown.
std::u16string ToastShortcutPath(std::u16string_view name);

// Applies the policy to the shortcut at shortcutPath: Ignore does nothing; RequireNoCreate fails unless
// the shortcut exists and carries appUserModelId; RequireCreate creates the shortcut to targetPath (or
// gives an existing one the id) and saves it.
ToastShortcutOutcome EnsureToastShortcut(std::u16string_view shortcutPath, std::u16string_view targetPath,
                                         std::u16string_view appUserModelId, ToastShortcutPolicy policy);

// The application user model id a shortcut carries; none when it cannot be read or carries none.
std::optional<std::u16string> ReadShortcutAppUserModelId(std::u16string_view shortcutPath);

}  // namespace vn::scripting
