// Starting programs through the Windows shell, waiting for them, and bringing a running program's
// window to the front.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Win32/ProcessImagePath.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Shell/ShellPlatform.h"
#include "Builtins/Shell/Win32/ShellComScope.h"
#include "Builtins/Window/WindowBuiltinHost.h"

namespace vn::scripting {
namespace {

// Also the longest a stop request goes unnoticed while waiting for a program.
constexpr DWORD kWaitSliceMs = 50;

// Travels through EnumWindows as its LPARAM; found stays null when no window matches.
struct ActivationSearch {
    std::u16string_view executableName;
    HWND found = nullptr;
};

// "C:\Tools\app.exe" gives "app.exe"; a path without a separator comes back whole, and one ending
// in a separator gives an empty name. The result views the argument's text.
std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Returning TRUE moves on to the next window and FALSE ends the enumeration, so the first visible
// match is kept.
BOOL CALLBACK FindProgramWindow(HWND window, LPARAM data) noexcept {
    auto& search = *reinterpret_cast<ActivationSearch*>(data);
    if (!::IsWindowVisible(window)) return TRUE;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    // Held in a local because name is a view into it.
    const std::u16string path = GetProcessImagePath(processId);
    const std::u16string_view name = FileNamePart(path);
    // Without this, a process whose path came back empty would match an empty executableName.
    if (name.empty()) return TRUE;
    if (::CompareStringOrdinal(base::AsWide(name).data(), static_cast<int>(name.size()),
                               base::AsWide(search.executableName).data(),
                               static_cast<int>(search.executableName.size()), TRUE) != CSTR_EQUAL)
        return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

// Folders count as well as files, and any failure to read the attributes reads as "not there".
bool PathExists(std::u16string_view path) {
    return ::GetFileAttributesW(base::ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// False means that the start lock was not obtained, the start failed, or a stop came during the
// wait. exitCode stays -1 unless the program was waited for and its code could be read.
bool ShellExecuteAndWait(std::u16string_view file, std::u16string_view parameters, std::u16string_view verb,
                         int showCommand, bool waitForExit, std::stop_token stopToken, std::int64_t* exitCode) {
    if (exitCode != nullptr) *exitCode = -1;
    const ShellComScope com;
    const std::wstring fileText = base::ToWide(file);
    const std::wstring parameterText = base::ToWide(parameters);
    const std::wstring verbText = base::ToWide(verb);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The first flag makes the shell return a process handle, which this function then has to
    // close; the second keeps it from showing error boxes.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = verbText.empty() ? nullptr : verbText.c_str();
    request.lpFile = fileText.c_str();
    request.lpParameters = parameterText.empty() ? nullptr : parameterText.c_str();
    request.nShow = showCommand;
    BOOL started = FALSE;
    {
        // Exclusive: the shell hands its program every inheritable handle of this process (so Wine
        // does), and a capture's or an AutoHotkey start's pipe ends must not be among them.
        const base::ExclusiveProcessStart startLock(stopToken);
        if (!startLock.Held()) return false;
        started = ::ShellExecuteExW(&request);
    }
    if (!started) return false;
    base::UniqueHandle process(request.hProcess);
    // The shell can succeed without a process handle, for example when a running program takes
    // over the document. That counts as started, with nothing to wait for.
    if (!waitForExit || !process) return true;
    while (::WaitForSingleObject(process.Get(), kWaitSliceMs) == WAIT_TIMEOUT) {
        // A stop ends only the waiting; the started program keeps running.
        if (stopToken.stop_requested()) return false;
    }
    DWORD code = 0;
    if (exitCode != nullptr && ::GetExitCodeProcess(process.Get(), &code)) *exitCode = static_cast<std::int64_t>(code);
    return true;
}

// Nothing means no visible window belongs to the program; false means one was found but Windows
// did not bring it to the front.
std::optional<bool> ActivateRunningProgram(std::u16string_view executableName) {
    ActivationSearch search{executableName};
    ::EnumWindows(&FindProgramWindow, reinterpret_cast<LPARAM>(&search));
    // Judged by found, since EnumWindows also returns FALSE when the callback ends it early on a
    // match.
    if (search.found == nullptr) return std::nullopt;
    if (::IsIconic(search.found)) ::ShowWindow(search.found, SW_RESTORE);
    ::ShowWindow(search.found, SW_SHOW);
    WindowBuiltinHost().PostShownWindow(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(search.found)));
    return ::SetForegroundWindow(search.found) != FALSE;
}

std::u16string GetProcessImagePath(std::uint32_t processId) { return base::QueryProcessImagePath(processId); }

}  // namespace vn::scripting
