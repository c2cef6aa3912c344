// The serial ports of Windows: devices opened for overlapped I/O, one completion port for all their
// reads, and the port list from GetCommPorts or the SERIALCOMM registry key.
//
// Reads use an interval time-out and no total time-out: a read waits for the first byte and returns once
// the line is quiet for 20 ms. A MAXDWORD interval (return at once) spins on Windows and pends until data
// on Wine, and WaitCommEvent is not used since Wine completes it at once with no event and no packet.
// Writes go out on a duplicate of the port handle with the low bit of their event set, so their
// completion is never queued to the port, where the reader would take it for its read.
#include <windows.h>

#include <array>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Scripting/Serial/SerialPortSystem.h"

namespace vn::scripting {
namespace {

constexpr DWORD kReadIntervalMs = 20;
constexpr DWORD kWriteMsPerByte = 10;
constexpr DWORD kWriteExtraMs = 1000;
constexpr DWORD kStopPollMs = 50;

class Win32SerialWriter final : public ISerialWriter {
public:
    explicit Win32SerialWriter(base::UniqueHandle handle) : handle_(std::move(handle)) {}

    bool Write(std::span<const std::byte> bytes, std::stop_token stopToken) override {
        base::UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!done) return false;
        OVERLAPPED overlapped{};
        overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(done.Get()) | 1);
        const auto count = static_cast<DWORD>(bytes.size());
        if (!::WriteFile(handle_.Get(), bytes.data(), count, nullptr, &overlapped) &&
            ::GetLastError() != ERROR_IO_PENDING)
            return false;
        while (::WaitForSingleObject(done.Get(), kStopPollMs) == WAIT_TIMEOUT) {
            if (stopToken.stop_requested()) {
                ::CancelIoEx(handle_.Get(), &overlapped);
                // The system writes into overlapped until the write is back: wait for it however long.
                ::WaitForSingleObject(done.Get(), INFINITE);
                break;
            }
        }
        DWORD written = 0;
        if (!::GetOverlappedResult(handle_.Get(), &overlapped, &written, FALSE)) return false;
        // A write that timed out reports success with part of the bytes still unsent.
        return written == count;
    }

private:
    base::UniqueHandle handle_;
};

class Win32SerialDevice final : public ISerialDevice {
public:
    explicit Win32SerialDevice(base::UniqueFile handle) : handle_(std::move(handle)) {}

    bool StartRead(std::uint32_t& error) override {
        overlapped_ = OVERLAPPED{};
        if (::ReadFile(handle_.Get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr, &overlapped_))
            return true;
        error = ::GetLastError();
        return error == ERROR_IO_PENDING;
    }
    std::span<const std::byte> ReadBytes(std::size_t count) const override {
        return std::span<const std::byte>(buffer_.data(), count < buffer_.size() ? count : buffer_.size());
    }
    bool IsReadOperation(const void* operation) const override { return operation == &overlapped_; }
    void CancelRead() override { ::CancelIoEx(handle_.Get(), &overlapped_); }
    std::unique_ptr<ISerialWriter> MakeWriter() override {
        HANDLE duplicate = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), handle_.Get(), ::GetCurrentProcess(), &duplicate, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            return nullptr;
        return std::make_unique<Win32SerialWriter>(base::UniqueHandle(duplicate));
    }

private:
    base::UniqueFile handle_;
    OVERLAPPED overlapped_{};
    std::array<std::byte, kReadBytes> buffer_{};
};

bool Configure(HANDLE port, const SerialPortSettings& settings) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb)) return false;
    dcb.BaudRate = settings.baudRate;
    dcb.ByteSize = settings.dataBits;
    dcb.Parity = settings.parity;
    dcb.StopBits = settings.stopBits;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fBinary = TRUE;
    // Raised on every open: many microcontroller boards restart on it.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fParity = settings.parity != NOPARITY ? TRUE : FALSE;
    // An error on the line would otherwise fail every later read until ClearCommError.
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(port, &dcb)) return false;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kReadIntervalMs;
    timeouts.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
    timeouts.WriteTotalTimeoutConstant = kWriteExtraMs;
    if (!::SetCommTimeouts(port, &timeouts)) return false;
    // What arrived before this open is not this open's business.
    return ::PurgeComm(port, PURGE_RXCLEAR) != FALSE;
}

std::vector<std::u16string> PortsFromGetCommPorts() {
    using GetCommPortsFunction = ULONG(WINAPI*)(PULONG, ULONG, PULONG);
    HMODULE kernelBase = ::GetModuleHandleW(L"kernelbase.dll");
    if (!kernelBase) return {};
    auto getCommPorts =
        reinterpret_cast<GetCommPortsFunction>(reinterpret_cast<void*>(::GetProcAddress(kernelBase, "GetCommPorts")));
    if (!getCommPorts) return {};
    ULONG found = 0;
    const ULONG first = getCommPorts(nullptr, 0, &found);
    if ((first != ERROR_SUCCESS && first != ERROR_MORE_DATA) || found == 0) return {};
    std::vector<ULONG> numbers(found);
    ULONG returned = 0;
    if (getCommPorts(numbers.data(), found, &returned) != ERROR_SUCCESS) return {};
    std::vector<std::u16string> names;
    for (ULONG i = 0; i < returned && i < found; ++i) {
        const std::wstring name = L"COM" + std::to_wstring(numbers[i]);
        names.push_back(base::ToUtf16(name));
    }
    return names;
}

std::vector<std::u16string> PortsFromRegistry() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD valueNameLength = 256;
        DWORD type = 0;
        alignas(wchar_t) BYTE data[512];
        DWORD dataBytes = sizeof data;
        if (::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type, data, &dataBytes) !=
            ERROR_SUCCESS)
            break;
        if (type != REG_SZ) continue;
        // The data need not end in a zero: the name stays within what was returned.
        const std::wstring_view text(reinterpret_cast<const wchar_t*>(data), dataBytes / sizeof(wchar_t));
        names.push_back(base::ToUtf16(text.substr(0, text.find(L'\0'))));
    }
    ::RegCloseKey(key);
    return names;
}

class Win32SerialPortSystem final : public ISerialPortSystem {
public:
    std::vector<std::u16string> ListPortNames() override {
        std::vector<std::u16string> names = PortsFromGetCommPorts();
        return names.empty() ? PortsFromRegistry() : names;
    }
    bool StartQueue() override {
        if (!port_) port_.Reset(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
        return static_cast<bool>(port_);
    }
    std::unique_ptr<ISerialDevice> Open(std::u16string_view name, const SerialPortSettings& settings,
                                        std::uint64_t key) override {
        const std::wstring path = L"\\\\.\\" + base::ToWide(name);
        base::UniqueFile handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_OVERLAPPED, nullptr));
        if (!handle || !Configure(handle.Get(), settings)) return nullptr;
        if (!::CreateIoCompletionPort(handle.Get(), port_.Get(), static_cast<ULONG_PTR>(key), 0)) return nullptr;
        return std::make_unique<Win32SerialDevice>(std::move(handle));
    }
    SerialCompletion WaitForCompletion() override {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* overlapped = nullptr;
        const BOOL ok = ::GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped, INFINITE);
        SerialCompletion completion;
        // A failed wait took nothing off the port: end the reader rather than spin.
        if (!overlapped) return completion;
        completion.key = key;
        completion.operation = overlapped;
        completion.bytes = bytes;
        completion.error = ok ? ERROR_SUCCESS : ::GetLastError();
        return completion;
    }
    void PostQuit() override { ::PostQueuedCompletionStatus(port_.Get(), 0, 0, nullptr); }
    void CloseQueue() override { port_.Reset(); }

private:
    base::UniqueHandle port_;
};

}  // namespace

std::unique_ptr<ISerialPortSystem> CreateSerialPortSystem() { return std::make_unique<Win32SerialPortSystem>(); }

}  // namespace vn::scripting
