// Running a console program with its output and error captured through one pipe: the null device as
// its input, a handle list so it inherits only those two handles, and a kill-on-close job so that a
// time-out or a stop ends it together with every program it started.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Shell/CapturedProcess.h"

namespace vn::scripting {
namespace {

using base::UniqueHandle;

// The wait on the process doubles as the polling interval for the pipe: short while output is
// arriving, longer when the last look found nothing.
constexpr DWORD kIdleSliceMs = 50;
constexpr DWORD kBusySliceMs = 5;
// Bounds the wait after a kill, so the caller gets control back even if the process is slow to
// disappear.
constexpr DWORD kEndWaitMs = 1000;
constexpr std::int64_t kLongestTimeoutMs = 2'147'483'647;

// The attribute list naming the handles the program may inherit; deleted with this object.
class HandleList {
public:
    // The first call has no buffer and serves only to learn the size. On failure Ok() stays false
    // and error holds the Windows code; on success error is left untouched.
    HandleList(std::vector<HANDLE> handles, DWORD& error) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (size == 0 || !::InitializeProcThreadAttributeList(List(), 1, 0, &size)) {
            error = ::GetLastError();
            return;
        }
        initialized_ = true;
        // The list keeps a pointer to the handle array instead of copying it, so handles_ is a
        // member and lives as long as the list does.
        if (!::UpdateProcThreadAttribute(List(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            error = ::GetLastError();
            return;
        }
        ok_ = true;
    }
    // Tests initialized_ and not ok_: when only the update failed, the list still has to be
    // deleted.
    ~HandleList() {
        if (initialized_) ::DeleteProcThreadAttributeList(List());
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    bool Ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST List() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    bool initialized_ = false;
    bool ok_ = false;
};

bool SetKillOnClose(HANDLE job, bool kill) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Zero clears the flag again, which lets the job handle close without ending what still runs
    // in it.
    limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
    return ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) != FALSE;
}

// Reads what the pipe holds now; false once the pipe is closed or broken.
bool Drain(HANDLE pipe, CapturedProcessResult& result, bool& readSome) {
    std::array<char, kCaptureReadChunk> block;
    for (;;) {
        DWORD available = 0;
        // Peeking first matters because ReadFile on an empty pipe would block, and the caller's
        // loop could then notice neither a time-out nor a stop.
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        DWORD read = 0;
        const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(block.size()));
        if (!::ReadFile(pipe, block.data(), wanted, &read, nullptr) || read == 0) return false;
        readSome = true;
        // The output never grows past the cap, so this cannot wrap. With 10 bytes of room and 25
        // read, 10 are kept and truncated is set; later reads keep nothing.
        const std::size_t room = kCaptureOutputCap - result.output.size();
        if (read > room) result.truncated = true;
        // The excess is dropped, but reading goes on so the program never blocks on a full pipe.
        result.output.append(block.data(), std::min<std::size_t>(read, room));
    }
}

}  // namespace

// Starts the program suspended, puts it in a job, then alternates between draining the pipe and
// waiting briefly for the exit. A failed start returns early with errorCode set. After a time-out
// or a stop the result still carries the output read so far.
CapturedProcessResult RunProcessCapturingOutput(std::u16string_view commandLine, std::int64_t timeoutMs,
                                                std::stop_token stopToken) {
    CapturedProcessResult result;
    // These outlive the lock's block, while the write end and the null device close with it. Our
    // copy of the write end must go, or the pipe would never report that its last writer has left.
    UniqueHandle readEnd, process, job;
    {
        // Shared while inheritable handles exist, so that no shell start hands them to its program.
        const base::SharedProcessStart startLock(stopToken);
        if (!startLock.Held()) {
            result.status = CaptureStatus::Stopped;
            return result;
        }
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!::CreatePipe(&read, &write, &inheritable, kCapturePipeBytes)) {
            result.errorCode = ::GetLastError();
            return result;
        }
        // Both ends were created inheritable; the read end loses that at once because only this
        // process uses it.
        readEnd.Reset(read);
        UniqueHandle writeEnd(write);
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                       OPEN_EXISTING, 0, nullptr));
        // CreateFileW reports failure as INVALID_HANDLE_VALUE and not as null. Once it is
        // released, the tests of nul below see no handle and the program starts without an input.
        if (nul.Get() == INVALID_HANDLE_VALUE) nul.Release();
        std::vector<HANDLE> inherited{writeEnd.Get()};
        if (nul) inherited.push_back(nul.Get());
        DWORD error = 0;
        HandleList list(std::move(inherited), error);
        if (!list.Ok()) {
            result.errorCode = error;
            return result;
        }
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = nul ? nul.Get() : nullptr;
        startup.StartupInfo.hStdOutput = writeEnd.Get();
        startup.StartupInfo.hStdError = writeEnd.Get();
        startup.lpAttributeList = list.List();
        // CreateProcessW may write into the command line, so it needs a modifiable copy.
        std::wstring command = base::ToWide(commandLine);
        PROCESS_INFORMATION info{};
        // Suspended, so that the program cannot start others before it belongs to the job.
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                              CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr, nullptr,
                              &startup.StartupInfo, &info)) {
            result.errorCode = ::GetLastError();
            return result;
        }
        process.Reset(info.hProcess);
        UniqueHandle thread(info.hThread);
        // Without a usable job the run goes on, but a time-out or a stop then ends only the
        // program itself.
        job.Reset(::CreateJobObjectW(nullptr, nullptr));
        if (job && !(SetKillOnClose(job.Get(), true) && ::AssignProcessToJobObject(job.Get(), process.Get())))
            job.Reset();
        ::ResumeThread(thread.Get());
    }

    const auto start = std::chrono::steady_clock::now();
    // Zero, negative and too large values mean no time limit; 1 is the shortest one.
    const bool hasDeadline = timeoutMs >= 1 && timeoutMs <= kLongestTimeoutMs;
    const auto deadline = start + std::chrono::milliseconds(hasDeadline ? timeoutMs : 0);
    result.status = CaptureStatus::Finished;
    bool pipeOpen = true;
    bool exited = false;
    for (;;) {
        bool readSome = false;
        if (pipeOpen) pipeOpen = Drain(readEnd.Get(), result, readSome);
        // Tested after the drain, so one more pass collects what was written between the last
        // drain and the exit. It does not wait for the pipe to close, as a program left running
        // may still hold the write end.
        if (exited) break;
        // Anything but a time-out counts as the exit, a failed wait included, so the loop cannot
        // spin on a bad handle.
        if (::WaitForSingleObject(process.Get(), readSome ? kBusySliceMs : kIdleSliceMs) != WAIT_TIMEOUT) {
            exited = true;
            continue;
        }
        // The exit was tested first, so a program that ended in this slice counts as finished even
        // when a stop or the deadline came too.
        if (stopToken.stop_requested()) {
            result.status = CaptureStatus::Stopped;
        } else if (hasDeadline && std::chrono::steady_clock::now() >= deadline) {
            result.status = CaptureStatus::TimedOut;
        } else {
            continue;
        }
        if (job) {
            ::TerminateJobObject(job.Get(), 1);
        } else {
            ::TerminateProcess(process.Get(), 1);
        }
        ::WaitForSingleObject(process.Get(), kEndWaitMs);
        break;
    }
    if (result.status == CaptureStatus::Finished) {
        DWORD code = 0;
        // Widened without a sign: a program that exits with -1 yields 4294967295.
        if (::GetExitCodeProcess(process.Get(), &code)) result.exitCode = static_cast<std::int64_t>(code);
        // Programs it started and left running outlive the job handle.
        if (job) SetKillOnClose(job.Get(), false);
    }
    return result;
}

// Asks for the system locale's OEM code page as a number. The buffer size is counted in WCHARs, so
// the four-byte DWORD counts as 2. If the call fails, or gives zero or a code page that is not
// installed, GetOEMCP answers instead.
std::uint32_t ConsoleOutputCodePage() {
    DWORD codePage = 0;
    if (::GetLocaleInfoEx(L"!x-sys-default-locale", LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                          reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)) != 0 &&
        codePage != 0 && ::IsValidCodePage(codePage))
        return codePage;
    return ::GetOEMCP();
}

}  // namespace vn::scripting
