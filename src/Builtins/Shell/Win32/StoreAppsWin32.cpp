// Installed Store apps: the apps folder's items with a user model id, the user's-language comparisons
// that choose one, and activating the chosen app.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <propkey.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Base/Win32/WideText.h"
#include "Builtins/Shell/ShellPlatform.h"
#include "Builtins/Shell/Win32/ShellComScope.h"

namespace vn::scripting {
namespace {

// A COM pointer released on every path.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_ != nullptr) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Meant for a pointer that is still empty: the call writes over p_ without releasing what it
    // held.
    T** Out() { return &p_; }
    void** OutVoid() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Takes ownership of text: the shell allocated it and it is freed here, null included.
std::u16string TakeCoText(PWSTR text) {
    std::u16string copy = text != nullptr ? base::ToUtf16(text) : std::u16string{};
    ::CoTaskMemFree(text);
    return copy;
}

// Compares by code units, whatever the user's language. The lengths are passed because the views
// need not end in a null.
bool OrdinalEqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return ::CompareStringOrdinal(base::AsWide(a).data(), static_cast<int>(a.size()), base::AsWide(b).data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Follows the user's locale. A failed comparison returns 0, which is not CSTR_EQUAL and so reads
// as "different".
bool LinguisticEqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE, base::AsWide(a).data(),
                             static_cast<int>(a.size()), base::AsWide(b).data(), static_cast<int>(b.size()), nullptr,
                             nullptr, 0) == CSTR_EQUAL;
}

// The call returns the position of the match, so 0 is a hit at the very start and -1 means none;
// hence the test for >= 0.
bool LinguisticContainsIgnoringCase(std::u16string_view text, std::u16string_view part) {
    return ::FindNLSStringEx(LOCALE_NAME_USER_DEFAULT, FIND_FROMSTART | LINGUISTIC_IGNORECASE,
                             base::AsWide(text).data(), static_cast<int>(text.size()), base::AsWide(part).data(),
                             static_cast<int>(part.size()), nullptr, nullptr, nullptr, 0) >= 0;
}

}  // namespace

// Returns an empty list when the apps folder cannot be opened or enumerated. The COM scope is
// declared before the pointers, so they are released before COM is undone.
std::vector<StoreAppRow> ListStoreApps() {
    const ShellComScope com;
    std::vector<StoreAppRow> rows;
    ComPtr<IShellItem> folder;
    if (FAILED(::SHCreateItemInKnownFolder(FOLDERID_AppsFolder, 0, nullptr, IID_IShellItem, folder.OutVoid())))
        return rows;
    ComPtr<IEnumShellItems> items;
    if (FAILED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_IEnumShellItems, items.OutVoid()))) return rows;
    for (;;) {
        // Declared inside the loop, so each pass starts with an empty pointer and releases its
        // item, also on continue.
        ComPtr<IShellItem> item;
        // The end of the list is S_FALSE, which FAILED would not catch, so the test is against
        // S_OK.
        if (items->Next(1, item.Out(), nullptr) != S_OK) break;
        ComPtr<IShellItem2> item2;
        if (FAILED(item->QueryInterface(IID_IShellItem2, item2.OutVoid()))) continue;
        PWSTR id = nullptr;
        if (FAILED(item2->GetString(PKEY_AppUserModel_ID, &id))) continue;
        StoreAppRow row;
        row.userModelId = TakeCoText(id);
        PWSTR name = nullptr;
        // An app without a readable name keeps its row with an empty displayName; it can still be
        // chosen by its family name.
        if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name))) row.displayName = TakeCoText(name);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The order must follow the fields of StoreAppTextRules: all three functions have the same
// signature, so a swap would compile and silently change the matching.
StoreAppTextRules StoreAppSystemTextRules() {
    return {&OrdinalEqualsIgnoringCase, &LinguisticEqualsIgnoringCase, &LinguisticContainsIgnoringCase};
}

// True means that Windows accepted the activation; the process id is required by the call but not
// used.
bool ActivateStoreApp(std::u16string_view userModelId) {
    const ShellComScope com;
    ComPtr<IApplicationActivationManager> manager;
    if (FAILED(::CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_LOCAL_SERVER,
                                  IID_IApplicationActivationManager, manager.OutVoid())))
        return false;
    const std::wstring id = base::ToWide(userModelId);
    DWORD processId = 0;
    return SUCCEEDED(manager->ActivateApplication(id.c_str(), nullptr, AO_NONE, &processId));
}

}  // namespace vn::scripting
