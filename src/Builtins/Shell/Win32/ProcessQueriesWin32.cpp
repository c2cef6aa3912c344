// Process snapshots and ending a process, known folders, environment expansion, system metrics and the
// recycle bins.
#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Shell/ShellPlatform.h"

namespace vn::scripting {
namespace {

// The KnownFolder constants in value order.
const KNOWNFOLDERID* const kKnownFolders[] = {
    &FOLDERID_Desktop,        &FOLDERID_Documents,     &FOLDERID_Downloads,     &FOLDERID_Pictures,
    &FOLDERID_Music,          &FOLDERID_Videos,        &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData,
    &FOLDERID_Startup,        &FOLDERID_ProgramFiles,  &FOLDERID_Profile,       &FOLDERID_ProgramFilesX86,
    &FOLDERID_ProgramData,    &FOLDERID_Windows,       &FOLDERID_System,        &FOLDERID_Fonts,
    &FOLDERID_Programs,       &FOLDERID_CommonStartup, &FOLDERID_PublicDesktop, &FOLDERID_Screenshots,
    &FOLDERID_SendTo,         &FOLDERID_Recent,
};
static_assert(std::size(kKnownFolders) == 22);

// Whether Windows would refuse to let the process end without a bug check. IsProcessCritical is not
// used: under Wine it is an export without a body that ends the caller. The kernel's own answer
// (ProcessBreakOnTermination) is asked instead; a failed question means "not critical".
bool IsCriticalProcess(HANDLE process) {
    using QueryFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    constexpr int kProcessBreakOnTermination = 29;
    static const auto query = reinterpret_cast<QueryFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (query == nullptr) return false;
    ULONG critical = 0;
    return query(process, kProcessBreakOnTermination, &critical, sizeof critical, nullptr) >= 0 && critical != 0;
}

}  // namespace

std::optional<std::vector<RunningProcess>> SnapshotProcesses() {
    base::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return std::nullopt;
    std::vector<RunningProcess> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry))
        processes.push_back({entry.th32ProcessID, base::ToUtf16(entry.szExeFile)});
    return processes;
}

TerminateOutcome TerminateProcessById(std::uint32_t processId) {
    // PROCESS_QUERY_INFORMATION, not the limited right: the break-on-termination class needs it.
    base::UniqueHandle process(
        ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                      processId));
    if (!process) process.Reset(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return TerminateOutcome::CannotOpen;
    if (IsCriticalProcess(process.Get())) return TerminateOutcome::Critical;
    return ::TerminateProcess(process.Get(), 1) ? TerminateOutcome::Terminated : TerminateOutcome::NotTerminated;
}

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

std::u16string KnownFolderPath(std::int64_t knownFolder) {
    if (knownFolder < 0 || knownFolder >= static_cast<std::int64_t>(std::size(kKnownFolders))) return {};
    PWSTR path = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(*kKnownFolders[knownFolder], 0, nullptr, &path);
    std::u16string text;
    if (SUCCEEDED(hr) && path != nullptr) text = base::ToUtf16(path);
    ::CoTaskMemFree(path);
    return text;
}

std::u16string ExpandEnvironmentText(std::u16string_view text) {
    const std::wstring source = base::ToWide(text);
    // The environment may grow between the size question and the expansion: ask again until it fits.
    std::wstring buffer(512, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD needed = ::ExpandEnvironmentStringsW(source.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0) return {};
        if (needed <= buffer.size()) {
            buffer.resize(needed - 1);
            return base::ToUtf16(buffer);
        }
        buffer.assign(needed, L'\0');
    }
    return {};
}

std::int64_t SystemMetric(std::int32_t index) { return ::GetSystemMetrics(index); }

bool EmptyRecycleBins() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    if (SUCCEEDED(::SHQueryRecycleBinW(nullptr, &info)) && info.i64NumItems == 0) return true;
    return SUCCEEDED(::SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
}

}  // namespace vn::scripting
