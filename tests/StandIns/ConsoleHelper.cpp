// A console program the capture and shell tests start: it runs its arguments as a list of steps.
//   out <hex> / err <hex>   write the bytes to standard output / error
//   fill <count>            write count bytes ('a' .. 'z' repeated) to standard output
//   sleep <ms>              wait
//   read                    read standard input to its end, then print "eof <bytes>"
//   spawn <n> <n steps>     start this program again with the next n steps, without waiting, then go on
//   handle <value> <path>   write "open" or "closed" to the file: whether the handle value is open here
//   pidfile <path>          write this process's id to the file
//   exit <code>             end with that exit code (hexadecimal with 0x)
// Without an exit step the exit code is 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Write(HANDLE target, const std::string& bytes) {
    DWORD written = 0;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (!::WriteFile(target, bytes.data() + offset, static_cast<DWORD>(bytes.size() - offset), &written, nullptr))
            return;
        offset += written;
    }
}

std::string FromHex(const wchar_t* hex) {
    std::string bytes;
    for (std::size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2) {
        const wchar_t pair[3] = {hex[i], hex[i + 1], 0};
        bytes.push_back(static_cast<char>(std::wcstoul(pair, nullptr, 16)));
    }
    return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : L"";
        if (step == L"out") {
            Write(out, FromHex(value));
            ++i;
        } else if (step == L"err") {
            Write(err, FromHex(value));
            ++i;
        } else if (step == L"fill") {
            std::string bytes(std::wcstoul(value, nullptr, 10), 'a');
            for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 26);
            Write(out, bytes);
            ++i;
        } else if (step == L"sleep") {
            ::Sleep(std::wcstoul(value, nullptr, 10));
            ++i;
        } else if (step == L"read") {
            char block[4096];
            DWORD read = 0;
            unsigned long total = 0;
            while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), block, sizeof block, &read, nullptr) && read > 0)
                total += read;
            Write(out, "eof " + std::to_string(total));
        } else if (step == L"spawn") {
            wchar_t self[MAX_PATH * 2];
            ::GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
            std::wstring command = L"\"" + std::wstring(self) + L"\"";
            const int count = static_cast<int>(std::wcstoul(value, nullptr, 10));
            for (int k = i + 2; k < argc && k < i + 2 + count; ++k) command += L" " + std::wstring(argv[k]);
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
                ::CloseHandle(process.hThread);
                ::CloseHandle(process.hProcess);
            }
            i += 1 + count;
        } else if (step == L"handle") {
            DWORD flags = 0;
            const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(value, nullptr, 10)));
            const char* answer = ::GetHandleInformation(handle, &flags) ? "open" : "closed";
            HANDLE file = ::CreateFileW(i + 2 < argc ? argv[i + 2] : L"", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                Write(file, answer);
                ::CloseHandle(file);
            }
            i += 2;
        } else if (step == L"pidfile") {
            HANDLE file = ::CreateFileW(value, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                Write(file, std::to_string(::GetCurrentProcessId()));
                ::CloseHandle(file);
            }
            ++i;
        } else if (step == L"exit") {
            return static_cast<int>(std::wcstoul(value, nullptr, 0));
        }
    }
    return 0;
}
