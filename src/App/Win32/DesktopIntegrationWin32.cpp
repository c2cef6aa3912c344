/*
 * Reads, writes and deletes values in the current user's registry, classifies paths, and asks what
 * to do when AutoHotkey is not found. Each registry call opens its key, does one operation and
 * closes the key on return, so no handle is kept between calls. The dialog only reports the
 * choice; opening the file picker after a browse choice is left to its caller.
 */
#include "App/Win32/DesktopIntegrationWin32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "App/Win32/FileOpenDialog.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/MessageBox.h"

namespace vn::app {
namespace {

using base::StringId;

class OpenKey {
public:
    // Opens an existing key and does not create one, so writing under a missing key fails. Query
    // and set rights are requested together, so a key that grants only reading counts as
    // unavailable even for a read.
    explicit OpenKey(std::u16string_view key) {
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, base::ToWide(key).c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey() {
        if (key_) ::RegCloseKey(key_);
    }
    // A copy would close the same handle twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

RegistryRead WindowsUserRegistry::Read(std::u16string_view key, std::u16string_view name, std::size_t maxBytes) {
    RegistryRead read;
    const OpenKey open(key);
    if (!open.Get()) {
        read.status = RegistryReadStatus::KeyUnavailable;
        return read;
    }
    // Two bytes more than offered, all zero: a text value always ends with a zero.
    std::vector<BYTE> buffer(maxBytes + sizeof(wchar_t), 0);
    DWORD type = 0;
    // Only maxBytes is offered, which keeps the extra two bytes zero. The limit includes a stored
    // terminator: with 10 bytes, a four-character text and its zero just fit, and anything larger
    // is reported as TooLong.
    DWORD size = static_cast<DWORD>(maxBytes);
    const LSTATUS status = ::RegQueryValueExW(open.Get(), base::ToWide(name).c_str(), nullptr, &type, buffer.data(), &size);
    switch (status) {
        case ERROR_SUCCESS: break;
        case ERROR_FILE_NOT_FOUND: read.status = RegistryReadStatus::Missing; return read;
        case ERROR_MORE_DATA: read.status = RegistryReadStatus::TooLong; return read;
        default: read.status = RegistryReadStatus::Failed; return read;
    }
    read.status = RegistryReadStatus::Read;
    // Other types, REG_EXPAND_SZ among them, still count as Read but with isText false and no text
    // copied.
    read.isText = type == REG_SZ;
    if (read.isText) {
        // The size is now the stored byte count, and the division drops an odd last byte: 7 bytes
        // give 3 units. The loop ends at the first zero, so a terminator never becomes part of the
        // text.
        const std::size_t units = std::min<std::size_t>(size, maxBytes) / sizeof(char16_t);
        for (std::size_t i = 0; i < units; ++i) {
            char16_t unit = 0;
            // Copying avoids reading the byte buffer through a pointer of another type.
            std::memcpy(&unit, buffer.data() + i * sizeof unit, sizeof unit);
            if (unit == 0) break;
            read.text += unit;
        }
    }
    return read;
}

bool WindowsUserRegistry::WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) {
    const OpenKey open(key);
    if (!open.Get()) return false;
    const std::wstring value = base::ToWide(text);
    // The registry expects the byte count to include the terminator: three characters take (3 + 1)
    // * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(open.Get(), base::ToWide(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// Deleting a value that does not exist returns false, just as a key that cannot be opened does.
bool WindowsUserRegistry::Delete(std::u16string_view key, std::u16string_view name) {
    const OpenKey open(key);
    return open.Get() && ::RegDeleteValueW(open.Get(), base::ToWide(name).c_str()) == ERROR_SUCCESS;
}

PathKind WindowsPathProbe::Probe(std::u16string_view path) {
    const DWORD attributes = ::GetFileAttributesW(base::ToWide(path).c_str());
    // Any failed query ends here, so a path that exists but may not be examined is also reported
    // as Missing.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

std::int32_t ShowAutoHotkeyNotFoundDialog(std::u16string_view configuredPath) {
    MessageDialog dialog;
    dialog.title = base::LoadLocalizedString(StringId::AutoHotkeyNotFoundTitle);
    dialog.heading = base::LoadLocalizedString(StringId::AutoHotkeyNotFoundHeading);
    dialog.icon = MessageBoxIcon::Warning;
    dialog.details.emplace_back(base::LoadLocalizedString(StringId::AutoHotkeyNotFoundPathLabel),
                                std::u16string(configuredPath));
    dialog.choices = {
        {kAutoHotkeyBrowse, base::LoadLocalizedString(StringId::AutoHotkeyNotFoundBrowseTitle),
         base::LoadLocalizedString(StringId::AutoHotkeyNotFoundBrowseDescription)},
        {kAutoHotkeyLeaveAsIs, base::LoadLocalizedString(StringId::AutoHotkeyNotFoundLeaveTitle),
         base::LoadLocalizedString(StringId::AutoHotkeyNotFoundLeaveDescription)},
    };
    dialog.defaultId = kAutoHotkeyBrowse;
    dialog.cancelResult = kAutoHotkeyLeaveAsIs;
    return dialog.Show() == kAutoHotkeyBrowse ? kAutoHotkeyBrowse : kAutoHotkeyLeaveAsIs;
}

std::optional<std::u16string> BrowseForAutoHotkeyExecutable() {
    // Not localized: the pattern names stay as the file system shows them.
    const COMDLG_FILTERSPEC types[] = {{L"AutoHotkey executable (*.exe)", L"*.exe"}, {L"All files (*.*)", L"*.*"}};
    return BrowseForExistingFile(types);
}

}  // namespace vn::app
