#include "Plugins/Win32/Win32PluginLauncher.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Plugins/Win32/MmfPresentationChannel.h"

namespace vn::app {
namespace {

class Win32PluginProcess final : public IPluginProcess {
public:
    Win32PluginProcess(base::UniqueHandle process, base::UniqueHandle job)
        : process_(std::move(process)), job_(std::move(job)), id_(::GetProcessId(process_.Get())) {}

    std::uint32_t Id() const override { return id_; }
    bool HasEnded() override { return ::WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0; }
    bool WaitForExit(std::chrono::milliseconds limit) override {
        const auto ms = static_cast<DWORD>(std::max<std::int64_t>(0, limit.count()));
        return ::WaitForSingleObject(process_.Get(), ms) == WAIT_OBJECT_0;
    }
    void Terminate() override {
        if (job_) {
            ::TerminateJobObject(job_.Get(), 1);
        } else {
            ::TerminateProcess(process_.Get(), 1);
        }
    }

private:
    base::UniqueHandle process_;
    base::UniqueHandle job_;  // closing it ends whatever is still inside
    std::uint32_t id_;
};

base::UniqueHandle MakeKillOnCloseJob() {
    base::UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.Reset();
    return job;
}

// A plugin that cannot join the job still runs; it is then ended by itself.
base::UniqueHandle JoinJob(HANDLE process) {
    base::UniqueHandle job = MakeKillOnCloseJob();
    if (job && !::AssignProcessToJobObject(job.Get(), process)) job.Reset();
    return job;
}

std::wstring QuotedCommandLine(std::u16string_view path, std::u16string_view parameters) {
    std::wstring line = L"\"" + base::ToWide(path) + L"\"";
    if (!parameters.empty()) line += L" " + base::ToWide(parameters);
    return line;
}

std::unique_ptr<IPluginProcess> StartDirectly(std::u16string_view path, std::u16string_view parameters, PluginWindowShow show) {
    const std::wstring file = base::ToWide(path);
    std::wstring commandLine = QuotedCommandLine(path, parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show == PluginWindowShow::Normal ? SW_SHOWNORMAL : SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                          &startup, &started))
        return nullptr;
    base::UniqueHandle process(started.hProcess);
    base::UniqueHandle thread(started.hThread);
    base::UniqueHandle job = JoinJob(process.Get());
    ::ResumeThread(thread.Get());
    return std::make_unique<Win32PluginProcess>(std::move(process), std::move(job));
}

std::unique_ptr<IPluginProcess> StartThroughShell(std::u16string_view path, std::u16string_view parameters, PluginWindowShow show) {
    const base::ComUninitializeGuard com = base::ComUninitializeGuard::SingleThreaded();
    const std::wstring file = base::ToWide(path);
    const std::wstring parameterText = base::ToWide(parameters);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"open";
    request.lpFile = file.c_str();
    request.lpParameters = parameterText.empty() ? nullptr : parameterText.c_str();
    request.nShow = show == PluginWindowShow::Normal ? SW_SHOWNORMAL : SW_HIDE;
    BOOL started = FALSE;
    {
        // Exclusive: the shell hands its program every inheritable handle of this process.
        std::unique_lock startLock(base::ProcessStartLock());
        started = ::ShellExecuteExW(&request);
    }
    if (!started || !request.hProcess) return nullptr;
    base::UniqueHandle process(request.hProcess);
    base::UniqueHandle job = JoinJob(process.Get());
    return std::make_unique<Win32PluginProcess>(std::move(process), std::move(job));
}

}  // namespace

std::unique_ptr<IPluginChannel> Win32PluginLauncher::MakeChannel() { return std::make_unique<MmfPresentationChannel>(safeMode_ && safeMode_()); }

std::uint16_t Win32PluginLauncher::ReadPeSubsystem(std::u16string_view path) {
    base::UniqueFile file(::CreateFileW(base::ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return kConsoleSubsystem;
    return vn::app::ReadPeSubsystem([&](std::uint64_t offset, std::span<std::uint8_t> into) {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(offset);
        if (!::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) return false;
        DWORD read = 0;
        return ::ReadFile(file.Get(), into.data(), static_cast<DWORD>(into.size()), &read, nullptr) && read == into.size();
    });
}

std::unique_ptr<IPluginProcess> Win32PluginLauncher::Start(std::u16string_view path, std::u16string_view parameters,
                                                           PluginWindowShow show) {
    if (std::unique_ptr<IPluginProcess> process = StartDirectly(path, parameters, show)) return process;
    return StartThroughShell(path, parameters, show);
}

void SteadyPluginClock::Sleep(std::chrono::milliseconds duration) { ::Sleep(static_cast<DWORD>(duration.count())); }

}  // namespace vn::app
