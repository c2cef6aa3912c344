#pragma once
// Helpers of the file tests: paths as the store takes them, files held open the way another program
// would hold them, and listing what a folder holds.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Win32/WideText.h"

namespace vn::config::testing {

inline std::u16string U16(std::wstring_view path) { return base::ToUtf16(path); }

// A file held open by "another program" until destruction: with no sharing at all, or sharing reads and
// writes but not deletes and renames.
class HeldFile {
public:
    enum class Sharing : DWORD { None = 0, ReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE };
    HeldFile(const std::wstring& path, Sharing sharing)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, static_cast<DWORD>(sharing), nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The names in the folder that start with the prefix, sorted ("." and ".." left out).
inline std::vector<std::wstring> FilesStartingWith(const std::wstring& folder, std::wstring_view prefix) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && name.rfind(prefix, 0) == 0) names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vn::config::testing
