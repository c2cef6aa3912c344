// AutoHotkey processes under Windows: pipes, a handle list so that the child inherits exactly its own
// pipe ends, and the script written once to its standard input.
#include <windows.h>

#include <array>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Scripting/AutoHotkey/AutoHotkeyBridge.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"

namespace vn::scripting {
namespace {

using base::UniqueHandle;

constexpr DWORD kPipeBufferBytes = 65536;
constexpr DWORD kWaitSliceMs = 50;

// An inheritable pipe whose parent end (read or write, by parentReads) is made non-inheritable.
bool CreateChildPipe(UniqueHandle& readEnd, UniqueHandle& writeEnd, bool parentReads) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &security, kPipeBufferBytes)) return false;
    readEnd.Reset(read);
    writeEnd.Reset(write);
    return ::SetHandleInformation(parentReads ? read : write, HANDLE_FLAG_INHERIT, 0) != FALSE;
}

// A process attribute list naming the only handles the child may inherit.
class InheritList {
public:
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        initialized_ = true;
        ok_ = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                          handles_.size() * sizeof(HANDLE), nullptr, nullptr) != FALSE;
    }
    ~InheritList() {
        if (initialized_) ::DeleteProcThreadAttributeList(List());
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    bool Ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST List() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::vector<HANDLE> handles_;  // the list points into this: it lives as long as the attribute list
    std::vector<unsigned char> storage_;
    bool initialized_ = false;
    bool ok_ = false;
};

// Starts the executable, its command line the quoted path and the switches, with the given standard
// handles (output also as standard error; may be null) and only those inherited: two runs started
// together must not hold each other's pipes, or the reader of one would wait for the other's process.
// False with the system's error, or 0 when the handle list could not be built.
bool StartChild(std::u16string_view executablePath, std::wstring_view switches, HANDLE input, HANDLE output,
                DWORD flags, PROCESS_INFORMATION& info, std::uint32_t& error) {
    std::vector<HANDLE> inherited{input};
    if (output) inherited.push_back(output);
    InheritList inherit(std::move(inherited));
    error = 0;
    if (!inherit.Ok()) return false;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = inherit.List();
    const std::wstring application = base::ToWide(executablePath);
    std::wstring commandLine = L"\"" + application + L"\"";
    commandLine += switches;
    if (::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | flags, nullptr, nullptr,
                         &startup.StartupInfo, &info))
        return true;
    error = ::GetLastError();
    return false;
}

// One write; a child that does not read it all blocks the write until it reads or exits.
void WriteScript(UniqueHandle& writeEnd, std::u16string_view scriptText) {
    const std::string utf8 = base::Utf16ToUtf8(scriptText);
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size() - offset, 1u << 30));
        if (!::WriteFile(writeEnd.Get(), utf8.data() + offset, chunk, &written, nullptr) || written == 0) break;
        offset += written;
    }
    writeEnd.Reset();
}

}  // namespace

bool AutoHotkeyExecutableExists(std::u16string_view path) {
    return ::GetFileAttributesW(base::ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ReadAutoHotkeyOutput(void* readPipe, const AutoHotkeyLineCallback& onLine) {
    AutoHotkeyOutputSplitter splitter;
    std::array<char, 4096> block;
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(static_cast<HANDLE>(readPipe), block.data(), static_cast<DWORD>(block.size()), &read, nullptr) ||
            read == 0)
            break;
        splitter.Append(std::string_view(block.data(), read), onLine);
    }
    splitter.Finish(onLine);
}

AutoHotkeyStartResult RunAutoHotkeyAndWait(std::u16string_view executablePath, std::u16string_view scriptText,
                                           std::stop_token stopToken, AutoHotkeyLineCallback onLine) {
    AutoHotkeyStartResult result{false, static_cast<std::uint32_t>(-1), 0};
    UniqueHandle inputRead, inputWrite, outputRead, outputWrite;
    // Shared while inheritable pipe ends exist, so that no shell start hands them to its program.
    base::SharedProcessStart startLock(stopToken);
    if (!startLock.Held()) {
        result.win32Error = ERROR_CANCELLED;
        return result;
    }
    if (!CreateChildPipe(inputRead, inputWrite, false)) return result;
    if (!CreateChildPipe(outputRead, outputWrite, true)) return result;

    PROCESS_INFORMATION info{};
    if (!StartChild(executablePath, L" /ErrorStdOut *", inputRead.Get(), outputWrite.Get(), 0, info, result.win32Error))
        return result;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    inputRead.Reset();
    outputWrite.Reset();
    startLock.Unlock();

    // The reader runs before the script is written: a child that prints while it still reads its script
    // must never find its output pipe full.
    std::thread reader([pipe = outputRead.Get(), &onLine] { ReadAutoHotkeyOutput(pipe, onLine); });
    WriteScript(inputWrite, scriptText);

    while (::WaitForSingleObject(process.Get(), kWaitSliceMs) == WAIT_TIMEOUT) {
        if (stopToken.stop_requested()) {
            ::TerminateProcess(process.Get(), 1);
            ::WaitForSingleObject(process.Get(), INFINITE);
            break;
        }
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.Get(), &exitCode);
    process.Reset();
    thread.Reset();
    reader.join();
    outputRead.Reset();
    return {true, exitCode, 0};
}

AutoHotkeyStartResult StartAutoHotkeyDetached(std::u16string_view executablePath, std::u16string_view scriptText,
                                              bool startedByLoadEvent, std::stop_token stopToken) {
    AutoHotkeyStartResult result{false, 0, 0};
    UniqueHandle inputRead, inputWrite;
    base::SharedProcessStart startLock(stopToken);
    if (!startLock.Held()) {
        result.win32Error = ERROR_CANCELLED;
        return result;
    }
    if (!CreateChildPipe(inputRead, inputWrite, false)) return result;
    PROCESS_INFORMATION info{};
    if (!StartChild(executablePath, L" *", inputRead.Get(), nullptr, CREATE_SUSPENDED, info, result.win32Error))
        return result;
    inputRead.Reset();
    startLock.Unlock();
    // In the job before it runs a single instruction: it can never outlive the program.
    TrackAutoHotkeyProcess(info.hProcess, startedByLoadEvent);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    WriteScript(inputWrite, scriptText);
    return {true, info.dwProcessId, 0};
}

}  // namespace vn::scripting
