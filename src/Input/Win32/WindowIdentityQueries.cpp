#include "Input/Win32/WindowIdentityQueries.h"

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Input/WindowFacts.h"

namespace vn::input {

WindowIdentity GetWindowIdentity(HWND window) {
    WindowIdentity identity;
    if (!window) return identity;
    // The system's copy of the title, as GetWindowTextW reads another program's: no message goes to the
    // window's thread, so the recording worker never waits for this program's main thread (its message
    // boxes, dialogs and tray menu) while that thread waits for the worker.
    wchar_t title[1024];
    int length = ::InternalGetWindowText(window, title, static_cast<int>(std::size(title)));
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
