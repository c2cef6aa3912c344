/*
 * Finds, reads and writes the .lnk file that carries a program's application user model id.
 * EnsureToastShortcut opens a shell link object, loads the file if there is one, compares its id
 * and, where the policy allows, hands over to SetIdAndSave, the one place that writes to disk.
 * Failures travel back as an outcome naming the call that failed, while the reading function turns
 * them into an empty optional. COM must already be initialised on the calling thread, since
 * nothing here does it.
 */
#include "Scripting/Toasts/Win32/ToastShortcut.h"

#include <knownfolders.h>
#include <objidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Base/Win32/UniqueComInterface.h"
#include "Base/Win32/WideText.h"
#include "Scripting/Toasts/Win32/ToastRuntimeAbi.h"

namespace vn::scripting {
namespace {

using base::ComOut;
using base::UniqueComInterface;

// A PROPVARIANT cleared on every path.
class PropertyValue {
public:
    // Initialised to VT_EMPTY, so the destructor's clear is valid even if GetValue never filled
    // it.
    PropertyValue() noexcept { ::PropVariantInit(&value_); }
    ~PropertyValue() { ::PropVariantClear(&value_); }
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;
    PROPVARIANT* Get() noexcept { return &value_; }

private:
    PROPVARIANT value_;
};

// The outcome must never read as a success: a non-failing code such as S_OK is replaced by E_FAIL.
ToastShortcutOutcome Failed(HRESULT result, const char16_t* call) { return {FAILED(result) ? result : E_FAIL, call}; }

// The id stored in an opened link; none when it carries none.
std::optional<std::u16string> IdOf(IPropertyStore& store) {
    PropertyValue value;
    // GetValue can succeed with VT_EMPTY for a property that is not set, so the type is checked
    // before the string pointer is read.
    if (FAILED(store.GetValue(toast_abi::kAppUserModelIdProperty, value.Get())) || value.Get()->vt != VT_LPWSTR ||
        value.Get()->pwszVal == nullptr)
        return std::nullopt;
    return base::ToUtf16(value.Get()->pwszVal);
}

// Three interfaces of the same shell link object: what Load brings in through file is then visible
// through store and link.
struct OpenedLink {
    UniqueComInterface<IShellLinkW> link;
    UniqueComInterface<IPersistFile> file;
    UniqueComInterface<IPropertyStore> store;
};

ToastShortcutOutcome MakeLink(OpenedLink& opened) {
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                        ComOut(opened.link));
    if (FAILED(result)) return Failed(result, u"CoCreateInstance(ShellLink)");
    result = opened.link.Get()->QueryInterface(__uuidof(IPersistFile), ComOut(opened.file));
    if (FAILED(result)) return Failed(result, u"IShellLinkW::QueryInterface(IPersistFile)");
    result = opened.link.Get()->QueryInterface(__uuidof(IPropertyStore), ComOut(opened.store));
    if (FAILED(result)) return Failed(result, u"IShellLinkW::QueryInterface(IPropertyStore)");
    return {};
}

// Expects a link from MakeLink, either loaded from disk or with its target already set. The order
// matters: set, commit, read back, then save, so a failure before Save leaves the file on disk
// untouched.
ToastShortcutOutcome SetIdAndSave(OpenedLink& opened, std::u16string_view shortcutPath, std::u16string_view id) {
    const std::wstring text = base::ToWide(id);
    // A bare PROPVARIANT, not a PropertyValue: the string belongs to text, and PropVariantClear
    // would try to free it.
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<wchar_t*>(text.c_str());  // read only by SetValue, which copies it
    HRESULT result = opened.store.Get()->SetValue(toast_abi::kAppUserModelIdProperty, value);
    if (FAILED(result)) return Failed(result, u"IPropertyStore::SetValue(System.AppUserModel.ID)");
    result = opened.store.Get()->Commit();
    if (FAILED(result)) return Failed(result, u"IPropertyStore::Commit");
    // Some shells accept the value and keep nothing (Wine answers S_OK, then E_NOTIMPL to reading it):
    // a shortcut without the id would be no use to Windows, so it is not saved.
    PropertyValue stored;
    result = opened.store.Get()->GetValue(toast_abi::kAppUserModelIdProperty, stored.Get());
    if (FAILED(result)) return Failed(result, u"IPropertyStore::GetValue(System.AppUserModel.ID)");
    if (stored.Get()->vt != VT_LPWSTR || stored.Get()->pwszVal == nullptr || text != stored.Get()->pwszVal)
        return Failed(E_FAIL, u"IPropertyStore::GetValue(System.AppUserModel.ID)");
    result = opened.file.Get()->Save(base::ToWide(shortcutPath).c_str(), TRUE);
    if (FAILED(result)) return Failed(result, u"IPersistFile::Save");
    return {};
}

}  // namespace

// With the name "Demo" this gives the Programs folder followed by \Demo.lnk. The folder string is
// ours to free whether the call succeeded or not, and CoTaskMemFree accepts null.
std::u16string ToastShortcutPath(std::u16string_view name) {
    PWSTR folder = nullptr;
    std::u16string path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Programs, KF_FLAG_CREATE, nullptr, &folder)) && folder) {
        path = base::ToUtf16(folder);
        path += u'\\';
        path += name;
        path += u".lnk";
    }
    ::CoTaskMemFree(folder);
    return path;
}

// None covers a missing file and a failed COM call as well as a link without an id, so callers
// cannot tell these apart.
std::optional<std::u16string> ReadShortcutAppUserModelId(std::u16string_view shortcutPath) {
    OpenedLink opened;
    if (!MakeLink(opened).Succeeded()) return std::nullopt;
    if (FAILED(opened.file.Get()->Load(base::ToWide(shortcutPath).c_str(), STGM_READ))) return std::nullopt;
    return IdOf(*opened.store.Get());
}

ToastShortcutOutcome EnsureToastShortcut(std::u16string_view shortcutPath, std::u16string_view targetPath,
                                         std::u16string_view appUserModelId, ToastShortcutPolicy policy) {
    if (policy == ToastShortcutPolicy::Ignore) return {};
    // ToastShortcutPath returns an empty path when the folder lookup fails, hence the call named
    // here.
    if (shortcutPath.empty()) return Failed(E_FAIL, u"SHGetKnownFolderPath(Programs)");
    OpenedLink opened;
    if (const ToastShortcutOutcome made = MakeLink(opened); !made.Succeeded()) return made;
    const std::wstring path = base::ToWide(shortcutPath);
    const bool exists = ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        const HRESULT loaded = opened.file.Get()->Load(path.c_str(), STGM_READWRITE);
        if (FAILED(loaded)) return Failed(loaded, u"IPersistFile::Load");
        // An empty optional equals no string, so a link without an id goes on to the policy check.
        // A matching id returns before any write.
        if (IdOf(*opened.store.Get()) == std::u16string(appUserModelId)) return {};
        if (policy == ToastShortcutPolicy::RequireNoCreate)
            return Failed(E_FAIL, u"System.AppUserModel.ID of the Start-menu shortcut");
        // A shortcut the user made to the program, or one from an older id: it gets the id, keeping
        // its target, arguments and icon.
        return SetIdAndSave(opened, shortcutPath, appUserModelId);
    }
    if (policy == ToastShortcutPolicy::RequireNoCreate)
        return Failed(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"the Start-menu shortcut");
    const std::wstring target = base::ToWide(targetPath);
    HRESULT result = opened.link.Get()->SetPath(target.c_str());
    if (FAILED(result)) return Failed(result, u"IShellLinkW::SetPath");
    // C:\Apps\demo.exe gives the working directory C:\Apps; a target without a backslash leaves it
    // unset.
    if (const std::size_t slash = target.find_last_of(L'\\'); slash != std::wstring::npos) {
        result = opened.link.Get()->SetWorkingDirectory(target.substr(0, slash).c_str());
        if (FAILED(result)) return Failed(result, u"IShellLinkW::SetWorkingDirectory");
    }
    return SetIdAndSave(opened, shortcutPath, appUserModelId);
}

}  // namespace vn::scripting
