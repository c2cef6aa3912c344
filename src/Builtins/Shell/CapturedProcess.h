#pragma once
// Running a console program to capture what it prints: the record the capture returns, and the capture
// itself (Windows: a pipe, the null device as input, a handle list, a kill-on-close job; the native build
// starts nothing and answers NotStarted).
//
// Thread: the calling run's; each call owns its handles, so runs may capture at the same time.
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace vn::scripting {

enum class CaptureStatus : std::int32_t {
    NotStarted = 0,  // the pipe, the attribute list or the process could not be made; errorCode says why
    Finished = 1,    // the program ended by itself
    TimedOut = 2,    // the deadline passed; the program and every program it started were ended
    Stopped = 3,     // the run's stop token was set; likewise ended
};

inline constexpr std::size_t kCaptureOutputCap = 0x100000;  // 1 MB of what the program prints is kept
inline constexpr std::size_t kCapturePipeBytes = 0x10000;
inline constexpr std::size_t kCaptureReadChunk = 4096;

struct CapturedProcessResult {
    CaptureStatus status = CaptureStatus::NotStarted;
    std::string output;  // at most kCaptureOutputCap bytes
    bool truncated = false;
    std::int64_t exitCode = -1;  // zero-extended; only when the program ended by itself
    std::uint32_t errorCode = 0;
};

// timeoutMs of 0, below 0 or above 2,147,483,647: no deadline. The command line is handed to
// CreateProcessW as it is (no command interpreter).
CapturedProcessResult RunProcessCapturingOutput(std::u16string_view commandLine, std::int64_t timeoutMs,
                                                std::stop_token stopToken);

// The OEM code page of the system default locale; GetOEMCP when the locale query fails (as it does
// under Wine). 1252 natively.
std::uint32_t ConsoleOutputCodePage();

}  // namespace vn::scripting
