/*
 * Finds the image path of a process by its id, repeating the query with a larger buffer until the
 * path fits.
 */
#include "Base/Win32/ProcessImagePath.h"

#include <windows.h>

#include <algorithm>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"

namespace vn::base {

std::u16string QueryProcessImagePath(std::uint32_t processId) {
    if (processId == 0) return {};
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return {};
    // Runs through 260, 520 and so on to 16,640, then 32,768 instead of 33,280.
    for (DWORD capacity = MAX_PATH;; capacity = std::min<DWORD>(capacity * 2, 32'768)) {
        std::wstring buffer(capacity, L'\0');
        DWORD length = capacity;
        if (::QueryFullProcessImageNameW(process.Get(), 0, buffer.data(), &length)) {
            // On success length excludes the terminating zero.
            buffer.resize(length);
            return ToUtf16(buffer);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || capacity == 32'768) return {};
    }
}

}  // namespace vn::base
