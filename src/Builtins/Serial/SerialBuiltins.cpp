// The Serial builtins: the script side of the process's serial port service, reached through its
// registration. A wrong argument, a port this program already holds, or a monitor name in use elsewhere
// fails the builtin; a port the system would not open is answered with false (and, for the two opening
// builtins, one System line).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/Serial/SerialMessages.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Builtins/EnumeratedListEntry.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::scripting {
namespace {

// A time-out above this (24 days) waits without a deadline, like 0.
constexpr std::int64_t kLongestTimeoutMs = 2'073'600'000;

// On an empty name the error is left in result, which the caller then returns as it stands.
bool CheckPortArgument(const Value& port, BuiltinResult& result) {
    if (!port.AsText().empty()) return true;
    return result.Fail(base::StringId::SerialPortEmpty);
}

// Accepts 1 to 4,294,967,295, the non-zero values of 32 bits, so the cast in DefaultSettingsAt
// loses nothing. 0 and 4,294,967,296 both fail.
bool CheckBaudRateArgument(const Value& baudRate, BuiltinResult& result) {
    const std::int64_t value = baudRate.AsInteger();
    if (value >= 1 && value <= std::int64_t{0xFFFF'FFFF}) return true;
    return result.Fail(base::StringId::SerialBaudRateInvalid);
}

// Only the low bits are taken; the port refuses settings it can't use, and the open then fails.
SerialPortSettings ReadSerialSettingsArguments(const Value& baudRate, const Value& parity, const Value& dataBits,
                                               const Value& stopBits, const Value& terminator) {
    // Going through unsigned makes the narrowing plain modulo arithmetic: 264 data bits become 8,
    // and a parity of -1 becomes 255.
    const auto low = [](const Value& v) { return static_cast<std::uint64_t>(v.AsInteger()); };
    SerialPortSettings settings;
    settings.baudRate = static_cast<std::uint32_t>(low(baudRate));
    settings.parity = static_cast<std::uint8_t>(low(parity));
    settings.dataBits = static_cast<std::uint8_t>(low(dataBits));
    settings.stopBits = static_cast<std::uint8_t>(low(stopBits));
    // An empty terminator argument selects CR LF, so a script can't ask for lines with no
    // terminator.
    settings.terminator = terminator.AsText().empty() ? std::u16string(u"\r\n") : terminator.AsText();
    return settings;
}

// What a write or read passes when it has to open the port itself: 8 data bits, no parity, one stop bit.
SerialPortSettings DefaultSettingsAt(const Value& baudRate) {
    // The fields not set here keep the defaults of SerialPortSettings. The baud rate must have
    // passed CheckBaudRateArgument, since the cast doesn't check it.
    SerialPortSettings settings;
    settings.baudRate = static_cast<std::uint32_t>(baudRate.AsInteger());
    return settings;
}

}  // namespace

BuiltinResult Bi_SerialPortEnumerateAll(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialPortEnumerateAll, args, result)) return result;
    // The list is kept in the run's context, so the indexes a script loops over stay the same
    // until it enumerates again, even if a port comes or goes meanwhile.
    context.enumeratedSerialPorts = ProcessSerialPorts().EnumeratePorts();
    result.value = Value::Integer(static_cast<std::int64_t>(context.enumeratedSerialPorts.size()));
    return result;
}

BuiltinResult Bi_SerialGetEnumeratedPortAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialGetEnumeratedPortAt, args, result)) return result;
    // Reads the stored list only and never asks the service, so the script has to call
    // SerialPortEnumerateAll first to see current ports.
    result.value = EnumeratedTextAt(context.enumeratedSerialPorts, args[0].AsInteger());
    return result;
}

BuiltinResult Bi_SerialOpenPort(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialOpenPort, args, result)) return result;
    if (!CheckPortArgument(args[0], result)) return result;
    const std::u16string& port = args[0].AsText();
    const SerialPortSettings settings = ReadSerialSettingsArguments(args[1], args[2], args[3], args[4], args[5]);
    // Set before the switch, so the branches that don't open the port only have to report why.
    result.value = Value::Bool(false);
    switch (ProcessSerialPorts().OpenPort(port, settings)) {
        case SerialOpenResult::Opened:
            result.value = Value::Bool(true);
            break;
        // A port this program already holds is a script error, whereas OpenFailed below only
        // writes a log line and lets the script go on with false.
        case SerialOpenResult::AlreadyOpen:
            FailWithTextMessage(result, base::StringId::SerialPortAlreadyOpen, port);
            break;
        case SerialOpenResult::OpenFailed:
            LogSerialOpenFailure(base::StringId::SerialOpenPortFailed, port);
            break;
    }
    return result;
}

// Has no check for an empty port name: the name goes to the service as it is, and the script gets
// the service's answer as a Bool.
BuiltinResult Bi_SerialClosePort(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialClosePort, args, result)) return result;
    result.value = Value::Bool(ProcessSerialPorts().ClosePort(args[0].AsText()));
    return result;
}

BuiltinResult Bi_SerialWriteTextLine(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialWriteTextLine, args, result)) return result;
    // The port is checked first, so when both arguments are wrong the script sees the port error.
    // Both checks come before the service is touched.
    if (!CheckPortArgument(args[0], result) || !CheckBaudRateArgument(args[2], result)) return result;
    const SerialWriteResult written =
        ProcessSerialPorts().WriteLine(args[0].AsText(), args[1].AsText(), DefaultSettingsAt(args[2]), context.stopToken);
    // Any outcome other than Written is a plain false; no error or log line is added here to tell
    // the causes apart.
    result.value = Value::Bool(written == SerialWriteResult::Written);
    return result;
}

BuiltinResult Bi_SerialGetTextLine(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialGetTextLine, args, result)) return result;
    if (!CheckPortArgument(args[0], result)) return result;
    const std::int64_t timeoutMs = args[1].AsInteger();
    // Tested before the conversion below, which would otherwise treat a negative number as a real,
    // already expired time-out.
    if (timeoutMs < 0) {
        result.Fail(base::StringId::SerialTimeoutNegative);
        return result;
    }
    if (!CheckBaudRateArgument(args[2], result)) return result;
    std::optional<std::chrono::milliseconds> timeout;
    // An empty timeout means no deadline: 5000 waits up to five seconds, while 0 and 2,073,600,001
    // both leave it empty. The stop token is passed along so that such a wait can still be ended.
    if (timeoutMs != 0 && timeoutMs <= kLongestTimeoutMs) timeout = std::chrono::milliseconds(timeoutMs);
    std::u16string line;
    const std::u16string& port = args[0].AsText();
    const SerialReadResult read =
        ProcessSerialPorts().ReadLine(port, timeout, DefaultSettingsAt(args[2]), context.stopToken, line);
    // Reported as an error because an empty text alone would look like a read that got no line.
    // The value is set as well, so the result still holds a Text.
    if (read == SerialReadResult::MonitorOwnsPort) {
        result.value = Value::Text(std::u16string());
        FailWithTextMessage(result, base::StringId::SerialPortHeldByMonitor, port);
        return result;
    }
    // Every other outcome gives an empty text, so a script can't tell a time-out from a port that
    // did not open.
    result.value = Value::Text(read == SerialReadResult::LineRead ? std::move(line) : std::u16string());
    return result;
}

// The monitor name comes first, which moves the port and its settings one place along from
// SerialOpenPort. Only the port is checked for being empty; the name goes to the service
// unchecked.
BuiltinResult Bi_SerialMonitorCreate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialMonitorCreate, args, result)) return result;
    if (!CheckPortArgument(args[1], result)) return result;
    const std::u16string& name = args[0].AsText();
    const std::u16string& port = args[1].AsText();
    const SerialPortSettings settings = ReadSerialSettingsArguments(args[2], args[3], args[4], args[5], args[6]);
    result.value = Value::Bool(false);
    switch (ProcessSerialPorts().CreateMonitor(name, port, settings, base::Utf16ToUtf8(args[7].AsText()))) {
        case MonitorCreateResult::Created:
            result.value = Value::Bool(true);
            break;
        // The two conflicts name different things in their message: here the port, which is taken
        // under another name, and below the monitor name, which belongs to another port.
        case MonitorCreateResult::PortBusy:
            FailWithTextMessage(result, base::StringId::SerialPortOpenUnderOtherName, port);
            break;
        case MonitorCreateResult::NameOnOtherPort:
            FailWithTextMessage(result, base::StringId::SerialMonitorNameInUse, name);
            break;
        // As in SerialOpenPort, a port the system refuses is logged and answered with false, not
        // raised as an error.
        case MonitorCreateResult::OpenFailed:
            LogSerialOpenFailure(base::StringId::SerialMonitorOpenPortFailed, port);
            break;
    }
    return result;
}

BuiltinResult Bi_SerialMonitorDelete(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialMonitorDelete, args, result)) return result;
    result.value = Value::Bool(ProcessSerialPorts().DeleteMonitor(args[0].AsText()));
    return result;
}

BuiltinResult Bi_SerialMonitorDeleteAll(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialMonitorDeleteAll, args, result)) return result;
    ProcessSerialPorts().DeleteAllMonitors();
    // True whatever was deleted, also when there was no monitor at all.
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_SerialMonitorGetCount(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialMonitorGetCount, args, result)) return result;
    // Takes a snapshot as well as counting. Deleting monitors while looping over the names
    // therefore doesn't shift the indexes, but a name read later may belong to a monitor that is
    // gone.
    context.enumeratedSerialMonitorNames = ProcessSerialPorts().ListMonitorNames();
    result.value = Value::Integer(static_cast<std::int64_t>(context.enumeratedSerialMonitorNames.size()));
    return result;
}

BuiltinResult Bi_SerialMonitorGetEnumeratedNameAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SerialMonitorGetEnumeratedNameAt, args, result)) return result;
    // Uses its own list in the context, so enumerating ports between two calls doesn't disturb the
    // monitor names.
    result.value = EnumeratedTextAt(context.enumeratedSerialMonitorNames, args[0].AsInteger());
    return result;
}

}  // namespace vn::scripting
