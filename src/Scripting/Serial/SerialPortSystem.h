#pragma once
// What the serial port service needs of the system: the list of ports, opening a port with its line
// settings, one read in flight per port whose completion comes back through one queue, cancelling that
// read, and writing a line on a handle of its own. On Windows this is a completion port over overlapped
// reads and writes; tests put a device of their own making in its place; the native build has no ports.
//
// Thread: the service calls Open, StartRead, CancelRead and MakeWriter under its mutex; its reader thread
// alone waits for completions; a writer is used by one thread at a time, without the service's mutex.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Serial/SerialPortSettings.h"

namespace vn::scripting {

// Writes on a handle of its own, so the port may be closed or dropped while a write is out.
class ISerialWriter {
public:
    virtual ~ISerialWriter() = default;
    // True when every byte went out. A stop request cancels the write and waits for it to end (false).
    virtual bool Write(std::span<const std::byte> bytes, std::stop_token stopToken) = 0;
};

// One open port. Destroying it closes the port; the service keeps it until its read is back.
class ISerialDevice {
public:
    static constexpr std::size_t kReadBytes = 512;

    virtual ~ISerialDevice() = default;
    // Arms the port's one read (up to kReadBytes). False with the system's error code when it failed.
    virtual bool StartRead(std::uint32_t& error) = 0;
    // The bytes the completed read delivered.
    virtual std::span<const std::byte> ReadBytes(std::size_t count) const = 0;
    // Whether a completion is that of this device's read; anything else on its key is dropped.
    virtual bool IsReadOperation(const void* operation) const = 0;
    virtual void CancelRead() = 0;
    // Null when no writer can be made (the write then fails).
    virtual std::unique_ptr<ISerialWriter> MakeWriter() = 0;
};

struct SerialCompletion {
    std::uint64_t key = 0;              // the key the device was opened with; 0 ends the reader
    const void* operation = nullptr;    // which operation completed
    std::uint32_t bytes = 0;
    std::uint32_t error = 0;            // 0: success
};

class ISerialPortSystem {
public:
    virtual ~ISerialPortSystem() = default;
    // The names of the serial ports of the computer, in the system's order.
    virtual std::vector<std::u16string> ListPortNames() = 0;
    // Makes the completion queue; false when the system refuses.
    virtual bool StartQueue() = 0;
    // Opens and configures the port (raising DTR and RTS, dropping bytes received before), tied to the
    // queue under key. Null when the port can't be opened or refuses the settings.
    virtual std::unique_ptr<ISerialDevice> Open(std::u16string_view name, const SerialPortSettings& settings,
                                                std::uint64_t key) = 0;
    // Waits without limit for the next completion.
    virtual SerialCompletion WaitForCompletion() = 0;
    // Queues a completion with key 0.
    virtual void PostQuit() = 0;
    virtual void CloseQueue() = 0;
};

// The system's serial ports: real ones on Windows, none in the native build.
std::unique_ptr<ISerialPortSystem> CreateSerialPortSystem();

}  // namespace vn::scripting
