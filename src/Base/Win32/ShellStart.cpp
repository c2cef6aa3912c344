/*
 * Starts programs through the shell while holding the exclusive process start lock.
 * StartThroughShell works on the calling thread and returns the process handle; the background
 * form makes the same call, without a wait limit, on a detached thread and reports failure through
 * a callback.
 */
#include "Base/Win32/ShellStart.h"

#include <shellapi.h>

#include <stop_token>
#include <thread>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/WideText.h"

namespace vn::base {

UniqueHandle StartThroughShell(std::u16string_view file, std::u16string_view parameters, int show,
                               std::optional<std::chrono::milliseconds> lockWaitLimit) {
    // Declared first, so COM is uninitialised only after everything below is done.
    const ComUninitializeGuard com = ComUninitializeGuard::SingleThreaded();
    const std::wstring fileText = ToWide(file);
    const std::wstring parameterText = ToWide(parameters);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // NOCLOSEPROCESS makes the shell return a process handle, which the caller must close.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpFile = fileText.c_str();
    request.lpParameters = parameterText.empty() ? nullptr : parameterText.c_str();
    request.nShow = show;
    const ProcessStartLock::Deadline deadline =
        lockWaitLimit ? std::chrono::steady_clock::now() + *lockWaitLimit : ProcessStartLock::Deadline::max();
    BOOL started = FALSE;
    {
        // The empty stop token can never ask for a stop, so only the deadline ends the wait. The
        // block releases the lock right after the shell call.
        const ExclusiveProcessStart startLock{std::stop_token(), deadline};
        if (!startLock.Held()) return UniqueHandle();
        started = ::ShellExecuteExW(&request);
    }
    if (!started || !request.hProcess) return UniqueHandle();
    return UniqueHandle(request.hProcess);
}

bool StartThroughShellInBackground(std::u16string file, std::u16string parameters, int show,
                                   std::function<void()> onFailure) {
    try {
        // The closure owns both texts because the thread outlives this call.
        std::thread([file = std::move(file), parameters = std::move(parameters), show,
                     onFailure = std::move(onFailure)]() noexcept {
            try {
                if (!StartThroughShell(file, parameters, show) && onFailure) onFailure();
            } catch (...) {
                // Nothing may leave the thread; a start that could not be made is not reported further.
            }
        }).detach();
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace vn::base
