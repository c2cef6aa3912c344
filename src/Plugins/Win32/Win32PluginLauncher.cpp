/*
 * Starts plugin programs and wraps each one with its job, and answers what is asked about a plugin
 * file: its kind, its subsystem and its channel name. Start tries CreateProcessW first and falls
 * back to the shell; both ways, and the channel name probe, put the process into a new job through
 * JoinJob. For a started plugin the two handles then move into a Win32PluginProcess, whose
 * lifetime decides how long the job stays open. The safeMode_ callback is the only state the
 * launcher keeps, and MakeChannel alone asks it.
 */
#include "Plugins/Win32/Win32PluginLauncher.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Base/Win32/ShellStart.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Plugins/Win32/MmfPresentationChannel.h"

namespace vn::app {
namespace {

// Owns the process handle and, when joining worked, the job. With an empty job_ nothing ends the
// plugin when this object goes; only Terminate does.
class Win32PluginProcess final : public IPluginProcess {
public:
    // id_ is read from the member process_, since the parameter has already been moved from. This
    // needs process_ to stay declared before id_.
    Win32PluginProcess(base::UniqueHandle process, base::UniqueHandle job)
        : process_(std::move(process)), job_(std::move(job)), id_(::GetProcessId(process_.Get())) {}

    std::uint32_t Id() const override { return id_; }
    // A wait of zero milliseconds returns at once; a wait that fails counts as not ended.
    bool HasEnded() override { return ::WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0; }
    bool WaitForExit(std::chrono::milliseconds limit) override {
        // Negative limits become 0, a plain poll. Without the clamp, -1 would turn into
        // 0xFFFFFFFF, which is INFINITE.
        const auto ms = static_cast<DWORD>(std::max<std::int64_t>(0, limit.count()));
        return ::WaitForSingleObject(process_.Get(), ms) == WAIT_OBJECT_0;
    }
    void Terminate() override {
        // Through the job the plugin's child processes end too; without one, only the plugin
        // itself does.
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

// Returns an empty handle when the job cannot be made or its limit cannot be set: a job without
// the limit would leave its processes running when it closes.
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
    // An empty result tells the caller that no job holds the process, so it has to be ended by its
    // own handle.
    base::UniqueHandle job = MakeKillOnCloseJob();
    if (job && !::AssignProcessToJobObject(job.Get(), process)) job.Reset();
    return job;
}

// The quotes keep a path with spaces in one piece, while the parameters are appended as given:
// C:\My Tools\a.exe with -x gives "C:\My Tools\a.exe" -x.
std::wstring QuotedCommandLine(std::u16string_view path, std::u16string_view parameters) {
    std::wstring line = L"\"" + base::ToWide(path) + L"\"";
    if (!parameters.empty()) line += L" " + base::ToWide(parameters);
    return line;
}

std::unique_ptr<IPluginProcess> StartDirectly(std::u16string_view path, std::u16string_view parameters, PluginWindowShow show) {
    const std::wstring file = base::ToWide(path);
    // Not const, because CreateProcessW may write into the command line buffer.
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
    // Has to stay between the suspended start and ResumeThread. The thread is resumed even when
    // joining failed.
    base::UniqueHandle job = JoinJob(process.Get());
    ::ResumeThread(thread.Get());
    return std::make_unique<Win32PluginProcess>(std::move(process), std::move(job));
}

// Plugins are launched from the main thread at start-up, which runs the input hooks: a shell start of a
// script (an elevation prompt, a share that does not answer) may hold the process start lock for minutes,
// and a launch that cannot have it in this time fails like any other, rather than stalling the input.
constexpr std::chrono::milliseconds kShellStartLockWait{2000};

std::unique_ptr<IPluginProcess> StartThroughShell(std::u16string_view path, std::u16string_view parameters, PluginWindowShow show) {
    base::UniqueHandle process = base::StartThroughShell(
        path, parameters, show == PluginWindowShow::Normal ? SW_SHOWNORMAL : SW_HIDE, kShellStartLockWait);
    if (!process) return nullptr;
    // The process already runs here, so a child it started before this call is outside the job.
    base::UniqueHandle job = JoinJob(process.Get());
    return std::make_unique<Win32PluginProcess>(std::move(process), std::move(job));
}

}  // namespace

// The callback is tested before it is called, since calling an empty std::function throws; no
// callback means Safe Mode is off.
std::unique_ptr<IPluginChannel> Win32PluginLauncher::MakeChannel() { return std::make_unique<MmfPresentationChannel>(safeMode_ && safeMode_()); }

std::uint16_t Win32PluginLauncher::ReadPeSubsystem(std::u16string_view path) {
    base::UniqueFile file(::CreateFileW(base::ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file that cannot be opened, for instance because another process has it open for writing,
    // is treated as a console program.
    if (!file) return kConsoleSubsystem;
    // The full qualification reaches the free function; the bare name would find this method. The
    // callback seeks to an absolute offset and succeeds only when the whole span was filled, so a
    // read that meets the end of the file early is a failure.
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
    // Each failure of the direct start leads to the shell, whatever its cause; the result is null
    // only when both ways failed.
    if (std::unique_ptr<IPluginProcess> process = StartDirectly(path, parameters, show)) return process;
    return StartThroughShell(path, parameters, show);
}

PluginFileKind Win32PluginLauncher::FileKind(std::u16string_view path) {
    const DWORD attributes = ::GetFileAttributesW(base::ToWide(path).c_str());
    // Also the result when the attributes cannot be read, for example on a share that does not
    // answer.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PluginFileKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PluginFileKind::Folder : PluginFileKind::File;
}

// Runs the program hidden with the path of a temporary file as its argument and reads the answer
// from that file. Failures other than the timeout return the probe with its default outcome;
// Answered needs exit code 0 and a file that opens, though the file may be empty.
ChannelNameProbe Win32PluginLauncher::ProbeChannelName(std::u16string_view path) {
    ChannelNameProbe probe;
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t file[MAX_PATH + 1] = {};
    const DWORD folderLength = ::GetTempPathW(MAX_PATH + 1, folder);
    if (folderLength == 0 || folderLength > MAX_PATH || ::GetTempFileNameW(folder, L"vnp", 0, file) == 0) return probe;
    // GetTempFileNameW with the number 0 creates the file, so each return from here on has to
    // delete it. Declared before the process, job and file handles, this object is destroyed after
    // them, when the file is closed here and the job has been closed.
    struct TemporaryFile {
        const wchar_t* path;
        ~TemporaryFile() { ::DeleteFileW(path); }
    } removed{file};
    const std::u16string parameters = u"-GetChannelName \"" + base::ToUtf16(file) + u"\"";
    base::UniqueHandle process = base::StartThroughShell(path, parameters, SW_HIDE, kShellStartLockWait);
    if (!process) return probe;
    const base::UniqueHandle job = JoinJob(process.Get());
    // Ten seconds of the clock: on a busy machine a count of short waits would last longer.
    constexpr DWORD kProbeLimitMs = 10000;
    if (::WaitForSingleObject(process.Get(), kProbeLimitMs) == WAIT_TIMEOUT) {
        if (job) {
            ::TerminateJobObject(job.Get(), 1);
        } else {
            ::TerminateProcess(process.Get(), 1);
        }
        (void)::WaitForSingleObject(process.Get(), 2000);
        probe.outcome = ChannelNameProbeOutcome::TimedOut;
        return probe;
    }
    DWORD exitCode = 1;
    // A failed wait also arrives here. A process that still runs then reports 259 (STILL_ACTIVE),
    // which is not 0 and so counts as no answer.
    if (!::GetExitCodeProcess(process.Get(), &exitCode) || exitCode != 0) return probe;
    base::UniqueFile answer(::CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!answer) return probe;
    constexpr std::size_t kMostBytes = 4096;
    char piece[512];
    DWORD read = 0;
    // The limit is tested before each read, not after: full reads stop at exactly 4096 bytes, but
    // after short ones the text can reach 4095 + 512 = 4607.
    while (probe.bytes.size() < kMostBytes && ::ReadFile(answer.Get(), piece, sizeof piece, &read, nullptr) && read > 0)
        probe.bytes.append(piece, read);
    probe.outcome = ChannelNameProbeOutcome::Answered;
    return probe;
}

std::string Win32PluginLauncher::NewGuidText() {
    GUID guid{};
    if (FAILED(::CoCreateGuid(&guid))) return {};
    // 32 hex digits, 4 hyphens and the closing null make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned long>(guid.Data1),
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

void SteadyPluginClock::Sleep(std::chrono::milliseconds duration) { ::Sleep(static_cast<DWORD>(duration.count())); }

}  // namespace vn::app
