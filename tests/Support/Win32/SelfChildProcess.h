#pragma once
// Starts the running test executable again as a second process that runs one test (`gtestFilter`),
// with the given environment variables set for it alone. The caller owns the returned process handle;
// null when the process could not be started.
#include <windows.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

namespace vn::testing {

inline HANDLE StartSelfAsChild(const wchar_t* gtestFilter,
                               std::initializer_list<std::pair<const wchar_t*, std::wstring>> environment,
                               DWORD* processId = nullptr) {
    wchar_t exe[MAX_PATH * 4];
    const DWORD exeLength = ::GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    if (exeLength == 0 || exeLength >= std::size(exe)) return nullptr;
    std::wstring commandLine = L"\"" + std::wstring(exe, exeLength) + L"\" --gtest_filter=" + gtestFilter + L" --gtest_brief=1";
    // The child inherits this process's environment, so the variables are set only around the start.
    // VN_TEST_CHILD tells the harness that the case's own process is the one in charge of the desktop.
    ::SetEnvironmentVariableW(L"VN_TEST_CHILD", L"1");
    for (const auto& [name, value] : environment) ::SetEnvironmentVariableW(name, value.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &startup, &process);
    for (const auto& [name, value] : environment) ::SetEnvironmentVariableW(name, nullptr);
    ::SetEnvironmentVariableW(L"VN_TEST_CHILD", nullptr);
    if (!started) return nullptr;
    ::CloseHandle(process.hThread);
    if (processId) *processId = process.dwProcessId;
    return process.hProcess;
}

}  // namespace vn::testing
