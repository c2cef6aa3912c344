// The output streams' platform services under Windows: the temporary folder, the log files and the
// time stamp in the user's own date and time format.
#include <windows.h>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Console/DiagnosticOutput.h"

namespace vn::app {

std::u16string FormatOutputTimestamp() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    wchar_t date[80];
    wchar_t time[80];
    if (::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 80, nullptr) <= 0) return {};
    if (::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 80) <= 0) return {};
    std::u16string prefix = base::ToUtf16(date);
    prefix += u' ';
    prefix += base::AsUtf16(time);
    prefix += u"  ";
    return prefix;
}

std::u16string TemporaryFolderForLogs() {
    wchar_t folder[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    // A failed or overlong answer leaves the bare file name (the current folder).
    if (length == 0 || length >= MAX_PATH) return {};
    return base::ToUtf16(std::wstring_view(folder, length));
}

bool AppendBytesToFile(std::u16string_view path, std::string_view bytes) {
    base::UniqueFile file(::CreateFileW(base::ToWide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string ReadWholeFile(std::u16string_view path) {
    base::UniqueFile file(::CreateFileW(base::ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    std::string bytes;
    char block[65536];
    DWORD read = 0;
    while (::ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
    return bytes;
}

void DeleteFileAt(std::u16string_view path) { ::DeleteFileW(base::ToWide(path).c_str()); }

}  // namespace vn::app
