#include "Base/Win32/ShellStart.h"

#include <shellapi.h>

#include <mutex>
#include <string>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/WideText.h"

namespace vn::base {

UniqueHandle StartThroughShell(std::u16string_view file, std::u16string_view parameters, int show) {
    const ComUninitializeGuard com = ComUninitializeGuard::SingleThreaded();
    const std::wstring fileText = ToWide(file);
    const std::wstring parameterText = ToWide(parameters);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpFile = fileText.c_str();
    request.lpParameters = parameterText.empty() ? nullptr : parameterText.c_str();
    request.nShow = show;
    BOOL started = FALSE;
    {
        std::unique_lock startLock(ProcessStartLock());
        started = ::ShellExecuteExW(&request);
    }
    if (!started || !request.hProcess) return UniqueHandle();
    return UniqueHandle(request.hProcess);
}

}  // namespace vn::base
