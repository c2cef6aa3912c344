/*
 * Shows the shell's file-open dialog and turns the chosen item into a UTF-16 path. Each step after
 * the dialog is created runs only if the one it depends on succeeded, so a cancelled or failed
 * dialog returns an empty optional.
 */
#include "App/Win32/FileOpenDialog.h"

#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

// Releases a COM interface pointer at scope end.
template <typename T>
struct ComRelease {
    T* pointer = nullptr;
    ~ComRelease() {
        if (pointer) pointer->Release();
    }
};

}  // namespace

std::optional<std::u16string> BrowseForExistingFile(std::span<const COMDLG_FILTERSPEC> types) {
    // S_FALSE, for a thread already in such an apartment, also counts as success and needs its own
    // CoUninitialize; a failed call must not be balanced.
    const bool comReady = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    std::optional<std::u16string> picked;
    {
        // The inner scope releases the dialog before CoUninitialize runs below.
        ComRelease<IFileOpenDialog> dialog;
        if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                         reinterpret_cast<void**>(&dialog.pointer)))) {
            dialog.pointer->SetFileTypes(static_cast<UINT>(types.size()), types.data());
            dialog.pointer->SetOptions(FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST);
            if (SUCCEEDED(dialog.pointer->Show(nullptr))) {
                ComRelease<IShellItem> item;
                if (SUCCEEDED(dialog.pointer->GetResult(&item.pointer))) {
                    PWSTR path = nullptr;
                    if (SUCCEEDED(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                        picked = base::ToUtf16(path);
                        ::CoTaskMemFree(path);
                    }
                }
            }
        }
    }
    if (comReady) ::CoUninitialize();
    return picked;
}

}  // namespace vn::app
