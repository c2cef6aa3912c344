#pragma once
// Starting an AutoHotkey executable with a script on its standard input. The waiting start reads the
// process's output back line by line and ends the process when the run is stopped; the detached start
// hands the process to the job tracking (AutoHotkeyProcessTracker) before it runs and returns at once.
// Only the switches "/ErrorStdOut" and "*" (script from standard input) and the exit code are relied on.
//
// Windows starts real processes (Win32/); the native build has no processes to start and reports every
// start as failed (Native/).
//
// Thread: the run's; the waiting start calls the line callback on a reader thread of its own.
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "Scripting/AutoHotkey/AutoHotkeyOutput.h"

namespace vn::scripting {

struct AutoHotkeyStartResult {
    bool started = false;
    std::uint32_t number = 0;     // the exit code (waiting start) or the process id (detached start)
    std::uint32_t win32Error = 0; // 0 when none was taken (a failure before the process could be created)
};

// Waits for the process; a stop request ends it with exit code 1 (and the result is that exit code). A
// stop while the start waits for the process start lock gives up before anything starts (error 1223).
AutoHotkeyStartResult RunAutoHotkeyAndWait(std::u16string_view executablePath, std::u16string_view scriptText,
                                           std::stop_token stopToken, AutoHotkeyLineCallback onLine);

// Reads the pipe (a platform handle) in blocks of up to 4,096 bytes until it ends, passing each line.
void ReadAutoHotkeyOutput(void* readPipe, const AutoHotkeyLineCallback& onLine);

// Returns once the script has been handed over; the process is tracked with the flag. A stop while the
// start waits for the process start lock gives up (not started, error 1223).
AutoHotkeyStartResult StartAutoHotkeyDetached(std::u16string_view executablePath, std::u16string_view scriptText,
                                              bool startedByLoadEvent, std::stop_token stopToken);

// True when something exists at the path (the executable is not otherwise checked).
bool AutoHotkeyExecutableExists(std::u16string_view path);

}  // namespace vn::scripting
