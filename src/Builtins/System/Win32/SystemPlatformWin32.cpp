// The System builtins under Windows: the power actions and the machine facts.
#include <windows.h>
#include <powrprof.h>

#include <mutex>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/System/SystemFacts.h"
#include "Builtins/System/SystemPower.h"

namespace vn::scripting {
namespace {

constexpr wchar_t kPowerWindowClass[] = L"Vantrel.ScriptPowerWindow";

using SetSuspendStateFunction = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
using GetPwrCapabilitiesFunction = BOOLEAN(WINAPI*)(PSYSTEM_POWER_CAPABILITIES);

// Both pointers stay null when the library cannot be loaded, so users test them before calling.
struct PowerFunctions {
    SetSuspendStateFunction setSuspendState = nullptr;
    GetPwrCapabilitiesFunction getCapabilities = nullptr;
};

// Loaded once, from the system folder only; the library stays loaded.
const PowerFunctions& LoadPowerFunctions() {
    // A local static is initialised once even when several run threads arrive together. A failed
    // load is kept as well and is not tried again.
    static const PowerFunctions functions = [] {
        PowerFunctions loaded;
        HMODULE library = ::LoadLibraryExW(L"powrprof.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr) return loaded;
        // The step through void* keeps compilers from warning about a cast between unrelated
        // function types.
        loaded.setSuspendState = reinterpret_cast<SetSuspendStateFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library, "SetSuspendState")));
        loaded.getCapabilities = reinterpret_cast<GetPwrCapabilitiesFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library, "GetPwrCapabilities")));
        return loaded;
    }();
    return functions;
}

bool RegisterPowerWindowClass() {
    // The outcome of the first attempt is kept for the life of the process. A class that already
    // exists counts as success, because a window can be created from it just the same.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kPowerWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

class WindowsSystemPower final : public ISystemPower {
public:
    bool EnableShutdownPrivilege() override {
        HANDLE rawToken = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) return false;
        // The wrapper owns the token from here on, so the early returns below need no close of
        // their own.
        base::UniqueHandle token(rawToken);
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) return false;
        // This call reports success even when it could not enable the privilege. The last error
        // must therefore be read straight after it, before anything else, such as closing the
        // token, can change it.
        if (!::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
        // ERROR_NOT_ALL_ASSIGNED: the account does not hold the privilege.
        return ::GetLastError() == ERROR_SUCCESS;
    }
    std::optional<PowerCapabilities> QueryCapabilities() override {
        const PowerFunctions& functions = LoadPowerFunctions();
        // The suspend function is required here too, although only the query is called, so that
        // reported capabilities also mean Suspend has something to call.
        if (functions.setSuspendState == nullptr || functions.getCapabilities == nullptr) return std::nullopt;
        SYSTEM_POWER_CAPABILITIES capabilities{};
        if (!functions.getCapabilities(&capabilities)) return std::nullopt;
        // S1, S2 and S3 fold into one flag because a sleep request needs just one of them. S4 and
        // the hibernation file stay apart, and SuspendSystem asks for both.
        return PowerCapabilities{capabilities.SystemS1 || capabilities.SystemS2 || capabilities.SystemS3,
                                 capabilities.SystemS4 != FALSE, capabilities.HiberFilePresent != FALSE};
    }
    bool Suspend(bool hibernate) override {
        const PowerFunctions& functions = LoadPowerFunctions();
        return functions.setSuspendState != nullptr && functions.setSuspendState(hibernate, FALSE, FALSE);
    }
    bool ExitSession(std::uint32_t flags, std::uint32_t reason) override { return ::ExitWindowsEx(flags, reason) != FALSE; }
    bool LockWorkStation() override { return ::LockWorkStation() != FALSE; }
    std::optional<bool> ScreenSaverActive() override {
        BOOL active = FALSE;
        if (!::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return std::nullopt;
        return active != FALSE;
    }
    // Creates a window for this one message and destroys it afterwards. Without WS_VISIBLE it is
    // not shown, and DefWindowProcW carries out the command. SendMessageW returns once the message
    // is handled, so the window can go right after it. True means the message was sent, not that
    // the command had an effect.
    bool SendSystemCommand(std::uintptr_t command, std::intptr_t parameter) override {
        if (!RegisterPowerWindowClass()) return false;
        HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kPowerWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr) return false;
        ::SendMessageW(window, WM_SYSCOMMAND, command, parameter);
        ::DestroyWindow(window);
        return true;
    }
};

}  // namespace

ISystemPower& PlatformSystemPower() {
    // Built on the first call and kept until the process ends, so references handed out stay valid
    // during runs.
    static WindowsSystemPower power;
    return power;
}

std::optional<std::uint32_t> IdleMilliseconds() {
    LASTINPUTINFO info{};
    // Windows checks this size, and the call fails without it.
    info.cbSize = sizeof info;
    if (!::GetLastInputInfo(&info)) return std::nullopt;
    // Both ticks are 32-bit, so the difference fits and the cast back loses nothing. An input at
    // 0xFFFFFF00 read at 0x00000100 gives 0x200, or 512 ms.
    return static_cast<std::uint32_t>(IdleMillisecondsBetween(info.dwTime, ::GetTickCount()));
}

std::optional<PowerStatusReading> ReadPowerStatus() {
    SYSTEM_POWER_STATUS status{};
    if (!::GetSystemPowerStatus(&status)) return std::nullopt;
    // The bytes go on unchanged, including 255 for unknown; their meaning is left to the portable
    // rules.
    return PowerStatusReading{status.ACLineStatus, status.BatteryFlag, status.BatteryLifePercent};
}

std::u16string ComputerDnsHostName() {
    std::wstring buffer(64, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    // On success the size comes back without the terminator, but on ERROR_MORE_DATA it is the
    // needed size including it. A name of 70 characters first reports 71, the buffer grows to 71,
    // and the second call sets 70, which the final resize keeps.
    if (!::GetComputerNameExW(ComputerNameDnsHostname, buffer.data(), &size)) {
        if (::GetLastError() != ERROR_MORE_DATA) return {};
        buffer.assign(size, L'\0');
        if (!::GetComputerNameExW(ComputerNameDnsHostname, buffer.data(), &size)) return {};
    }
    buffer.resize(size);
    return base::ToUtf16(buffer);
}

std::u16string SignInUserName() {
    wchar_t buffer[257];
    DWORD size = 257;
    // The returned size counts the terminator: "anna" gives 5, of which 4 characters are kept. The
    // zero test keeps size - 1 from wrapping round.
    if (!::GetUserNameW(buffer, &size) || size == 0) return {};
    return base::ToUtf16(std::wstring_view(buffer, size - 1));
}

std::uint32_t RealOsBuildNumber() {
    // The kernel's own answer, not subject to the compatibility shims of GetVersionEx.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    // ntdll.dll is mapped into every Windows process, so its handle is simply looked up and there
    // is no reference to release.
    static const auto query = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (query == nullptr) return 0;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // RtlGetVersion returns an NTSTATUS, where 0 is success. A failure gives build 0, the same
    // answer as a missing function.
    return query(&version) == 0 ? version.dwBuildNumber : 0;
}

}  // namespace vn::scripting
