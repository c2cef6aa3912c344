#include "Input/Win32/WindowIdentityQueries.h"

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Input/WindowFacts.h"

namespace vn::input {

WindowIdentity GetWindowIdentity(HWND window) {
    WindowIdentity identity;
    if (!window) return identity;
    wchar_t title[1024];
    int length = ::GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    if (length > 0) identity.title = base::ToUtf16(std::wstring_view(title, static_cast<std::size_t>(length)));
    wchar_t className[256];
    length = ::GetClassNameW(window, className, static_cast<int>(std::size(className)));
    if (length > 0) identity.className = base::ToUtf16(std::wstring_view(className, static_cast<std::size_t>(length)));
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId != 0) {
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        wchar_t path[260];
        DWORD pathLength = static_cast<DWORD>(std::size(path));
        if (process && ::QueryFullProcessImageNameW(process.Get(), 0, path, &pathLength)) {
            identity.executableName = std::u16string(FileNamePart(base::AsUtf16(std::wstring_view(path, pathLength))));
        }
    }
    return identity;
}

WindowIdentity GetRootWindowIdentity(HWND window) {
    return window ? GetWindowIdentity(::GetAncestor(window, GA_ROOT)) : WindowIdentity{};
}

}  // namespace vn::input
