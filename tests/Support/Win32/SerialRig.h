#pragma once
// The serial rig as the tests see it (scripts/serial-rig.sh): COM7 is one end of a socat pseudo-terminal
// pair, COM8 the other, which a test opens to play the device. VN_SERIAL_RIG names the rig folder, where
// a request file makes the rig pull socat's plug or plug it in again; without it there is no rig.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Base/Win32/UniqueHandle.h"
#include "Support/Eventually.h"

namespace vn::testing {

inline const char* RigFolder() { return std::getenv("VN_SERIAL_RIG"); }

// The rig folder as Windows sees it (drive Z: is the Linux root).
inline std::wstring RigPath(const wchar_t* name) {
    std::wstring path = L"Z:";
    for (const char* c = RigFolder(); *c; ++c) path += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
    return path + L"\\" + name;
}

// Asks the rig to end or restart socat and waits for its answer.
inline bool AskRig(const wchar_t* request, const wchar_t* answer) {
    base::UniqueFile file(::CreateFileW(RigPath(request).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    file.Reset();
    return Eventually([&] { return ::GetFileAttributesW(RigPath(answer).c_str()) != INVALID_FILE_ATTRIBUTES; }, std::chrono::seconds(10));
}

// The device end: COM8, read with a total time-out so a read never waits for ever.
class PeerPort {
public:
    PeerPort() {
        handle_.Reset(::CreateFileW(L"\\\\.\\COM8", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!handle_) return;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        ::GetCommState(handle_.Get(), &dcb);
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        ::SetCommState(handle_.Get(), &dcb);
        COMMTIMEOUTS timeouts{};
        timeouts.ReadTotalTimeoutConstant = 100;
        timeouts.WriteTotalTimeoutConstant = 2000;
        ::SetCommTimeouts(handle_.Get(), &timeouts);
        ::PurgeComm(handle_.Get(), PURGE_RXCLEAR);
    }
    bool Open() const { return static_cast<bool>(handle_); }
    bool Send(std::string_view bytes) {
        DWORD written = 0;
        return ::WriteFile(handle_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }
    // Reads until the received bytes hold `until` or the time passes.
    std::string Receive(std::string_view until, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (received_.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            char buffer[512];
            DWORD count = 0;
            if (!::ReadFile(handle_.Get(), buffer, sizeof buffer, &count, nullptr)) break;
            received_.append(buffer, count);
        }
        return received_;
    }
    void Drop() { received_.clear(); }

private:
    base::UniqueFile handle_;
    std::string received_;
};

}  // namespace vn::testing
