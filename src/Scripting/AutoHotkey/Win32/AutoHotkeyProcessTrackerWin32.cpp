/*
 * Holds the handles of processes started without waiting, each flagged when the Load event started
 * it, and one job object that kills its members when closed. Track drops finished entries, creates
 * the job when there is none and assigns the new process to it. The two End methods terminate
 * processes one by one; only EndAll also gives up the job, and a later Track then makes a new one.
 */
#include <windows.h>

#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"

namespace vn::scripting {
namespace {

constexpr DWORD kJobLimits = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;

// A zero timeout only polls: a process handle stays unsignalled until its process has ended.
bool StillRunning(void* process) { return ::WaitForSingleObject(static_cast<HANDLE>(process), 0) == WAIT_TIMEOUT; }

// The handle is invalid afterwards, so the caller must drop its entry under the same lock.
void EndAndClose(void* process) {
    if (StillRunning(process)) ::TerminateProcess(static_cast<HANDLE>(process), 1);
    ::CloseHandle(static_cast<HANDLE>(process));
}

}  // namespace

AutoHotkeyProcessTracker& AutoHotkeyProcessTracker::Instance() {
    static AutoHotkeyProcessTracker tracker;
    return tracker;
}

AutoHotkeyProcessTracker::~AutoHotkeyProcessTracker() {
    // Closing the job ends the processes still in it.
    for (const Entry& entry : entries_) ::CloseHandle(static_cast<HANDLE>(entry.process));
    if (job_) ::CloseHandle(static_cast<HANDLE>(job_));
}

bool AutoHotkeyProcessTracker::Track(void* process, bool startedByLoadEvent) {
    std::lock_guard lock(mutex_);
    // Finished processes are swept out only here, so their handles stay open until the next start
    // or an End call.
    std::erase_if(entries_, [](const Entry& entry) {
        if (StillRunning(entry.process)) return false;
        ::CloseHandle(static_cast<HANDLE>(entry.process));
        return true;
    });
    if (!job_) {
        if (HANDLE job = ::CreateJobObjectW(nullptr, nullptr)) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = kJobLimits;
            // The job is kept only once its limits are set, so job_ never refers to a job that
            // would leave its processes running on close.
            if (::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
                job_ = job;
            else
                ::CloseHandle(job);  // the next call tries again
        }
    }
    const bool assigned = job_ && ::AssignProcessToJobObject(static_cast<HANDLE>(job_), static_cast<HANDLE>(process));
    // The entry is added even when the assignment failed: the handle is owned either way, and the
    // End methods can still terminate the process.
    entries_.push_back({process, startedByLoadEvent});
    return assigned;
}

void AutoHotkeyProcessTracker::EndLoadEventProcesses() {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const Entry& entry) {
        if (!entry.startedByLoadEvent) return false;
        EndAndClose(entry.process);
        return true;
    });
}

void AutoHotkeyProcessTracker::EndAll() {
    std::lock_guard lock(mutex_);
    // Terminating each one also reaches processes that never got into the job, which closing the
    // job would miss.
    for (const Entry& entry : entries_) EndAndClose(entry.process);
    entries_.clear();
    if (job_) ::CloseHandle(static_cast<HANDLE>(job_));
    job_ = nullptr;
}

// May include processes that have already ended but were not swept yet.
std::size_t AutoHotkeyProcessTracker::TrackedCount() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool TrackAutoHotkeyProcess(void* process, bool startedByLoadEvent) {
    return AutoHotkeyProcessTracker::Instance().Track(process, startedByLoadEvent);
}

}  // namespace vn::scripting
