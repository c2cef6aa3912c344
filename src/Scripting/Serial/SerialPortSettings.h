#pragma once
// What scripts ask of a serial port, and the outcomes the serial port service answers with. The integer
// values of the outcomes are what the Serial builtins test; parity and stop bits are the platform's own
// codes, handed through unchanged.
#include <cstdint>
#include <string>

namespace vn::scripting {

struct SerialPortSettings {
    std::uint32_t baudRate = 9600;
    std::uint8_t parity = 0;    // SerialParity: None 0, Odd 1, Even 2, Mark 3, Space 4
    std::uint8_t dataBits = 8;
    std::uint8_t stopBits = 0;  // SerialStopBits: One 0, OnePointFive 1, Two 2
    std::u16string terminator = u"\r\n";  // empty means "\r\n"
};

enum class SerialPortUse : std::uint8_t { Unassigned = 0, Script = 1, Monitor = 2 };

enum class [[nodiscard]] SerialOpenResult : int { Opened = 0, AlreadyOpen = 1, OpenFailed = 2 };
enum class [[nodiscard]] SerialWriteResult : int { Written = 0, OpenFailed = 2, WriteFailed = 4 };
// NoLine: the time-out passed, the run was stopped, or the port went away.
enum class [[nodiscard]] SerialReadResult : int { LineRead = 0, MonitorOwnsPort = 1, OpenFailed = 2, NoLine = 3 };
enum class [[nodiscard]] MonitorCreateResult : int { Created = 0, PortBusy = 1, NameOnOtherPort = 2, OpenFailed = 3 };

}  // namespace vn::scripting
