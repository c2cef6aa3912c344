/*
 * Turns a request payload into a program and a simulated desktop, runs the one on the other, and
 * packs the outcome into a reply. The reader takes the fields strictly in wire order and gives up
 * at the first that breaks a rule, so no partly built world is ever run. The run changes the world
 * held in the request, and the reply takes its effects from that same world; it must therefore be
 * written after the run.
 */
#include "Sandbox/DryRunRequest.h"

#include <algorithm>

#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"

namespace vn::sandbox {
namespace {

using app::control::ControlPayloadReader;
using app::control::ControlReplyWriter;

constexpr std::size_t kMaxNameUnits = 128;
constexpr std::size_t kMaxClipboardUnits = 256;
constexpr std::size_t kMaxErrorUnits = 512;
constexpr std::size_t kMaxEffectTextUnits = 256;
constexpr std::uint16_t kMinDpi = 96;
constexpr std::uint16_t kMaxDpi = 480;
constexpr std::uint8_t kLastAnswer = 7;
// The effects may take what is left of one message after the rest of the reply: 32,740 bytes less
// their flag and count.
constexpr std::size_t kReplyBudget = 32737;
// The count is sent as a U16, and this is the largest it can hold.
constexpr std::size_t kMaxEffectRecords = 65535;
constexpr std::size_t kEffectRecordBytes = 31;  // before its text's units

// Signed values travel as their two's complement bits: 0xFFFFFFFF reads as -1. WriteEffect does
// the reverse with its casts.
bool ReadI32(ControlPayloadReader& reader, std::int32_t& out) {
    std::uint32_t bits = 0;
    if (!reader.ReadU32(bits)) return false;
    out = static_cast<std::int32_t>(bits);
    return true;
}

// A rectangle whose width and height are at least 1.
bool ReadArea(ControlPayloadReader& reader, std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) {
    app::control::ControlRect rect;
    if (!reader.ReadRect(rect)) return false;
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
    return true;
}

bool ReadMonitor(ControlPayloadReader& reader, SimulatedDesktop& world) {
    SimulatedMonitor monitor;
    std::uint16_t dpi = 0;
    // The order of the operands is the order of the fields on the wire, so they cannot be
    // rearranged. The DPI is compared only once its read has succeeded.
    if (!ReadArea(reader, monitor.x, monitor.y, monitor.width, monitor.height) ||
        !ReadArea(reader, monitor.workX, monitor.workY, monitor.workWidth, monitor.workHeight) ||
        !reader.ReadString(kMaxNameUnits, monitor.name) || !reader.ReadU16(dpi) || dpi < kMinDpi || dpi > kMaxDpi)
        return false;
    monitor.dpi = dpi;
    // The world can refuse the monitor as well, and that rejects the whole request just as a bad
    // field does.
    return world.AddMonitor(monitor);
}

bool ReadWindow(ControlPayloadReader& reader, SimulatedDesktop& world) {
    SandboxWindowSpec window;
    std::uint8_t state = 0;
    std::uint8_t topmost = 0;
    // The state is limited to 0..2 before it is cast to the enum, and topmost must be exactly 0 or
    // 1; other values reject the request instead of being rounded to a valid one.
    if (!ReadI32(reader, window.id) || !reader.ReadString(kMaxNameUnits, window.title) ||
        !reader.ReadString(kMaxNameUnits, window.className) || !reader.ReadString(kMaxNameUnits, window.executableName) ||
        !ReadArea(reader, window.x, window.y, window.width, window.height) || !reader.ReadU8(state) || state > 2 ||
        !reader.ReadU8(topmost) || topmost > 1)
        return false;
    window.state = static_cast<WindowState>(state);
    window.topmost = topmost == 1;
    return world.AddWindow(std::move(window));
}

std::u16string Wide(std::string_view utf8) { return base::Utf8ToUtf16(utf8); }

void WriteEffect(ControlReplyWriter& writer, const SandboxEffect& effect) {
    // The time is sent unsigned, so a negative one is written as 0 rather than as a huge number.
    writer.U32(static_cast<std::uint32_t>(std::max(effect.time, 0)))
        .U16(effect.line)
        .U8(static_cast<std::uint8_t>(effect.kind))
        .U8(effect.state)
        .U8(effect.flags)
        .U32(static_cast<std::uint32_t>(effect.windowId))
        .U32(static_cast<std::uint32_t>(effect.x))
        .U32(static_cast<std::uint32_t>(effect.y))
        .U32(static_cast<std::uint32_t>(effect.width))
        .U32(static_cast<std::uint32_t>(effect.height))
        .WriteString(effect.text, kMaxEffectTextUnits);
}

}  // namespace

std::optional<DryRunRequest> ReadDryRunRequest(std::span<const std::uint8_t> payload) {
    ControlPayloadReader reader(payload);
    DryRunRequest request;
    std::uint8_t monitors = 0;
    // The script may be far longer here than kMaxDryRunScriptUnits, so that one over that limit is
    // still read and gets a ScriptTooLong reply instead of none. At least one monitor is required,
    // while the window list below may be empty.
    if (!reader.ReadString(0xFFFF, request.script) || !reader.ReadU8(request.form) || request.form > 1 ||
        !reader.ReadU8(monitors) || monitors < 1 || monitors > kMaxMonitors)
        return std::nullopt;
    SimulatedDesktop& world = request.world;
    for (std::uint8_t i = 0; i < monitors; ++i)
        if (!ReadMonitor(reader, world)) return std::nullopt;
    std::uint8_t windows = 0;
    if (!reader.ReadU8(windows) || windows > kMaxWindows) return std::nullopt;
    for (std::uint8_t i = 0; i < windows; ++i)
        if (!ReadWindow(reader, world)) return std::nullopt;
    std::int32_t foregroundId = 0;
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::u16string clipboard;
    std::uint8_t answers = 0;
    if (!ReadI32(reader, request.contextWindowId) || !ReadI32(reader, foregroundId) || !ReadI32(reader, cursorX) ||
        !ReadI32(reader, cursorY) || !reader.ReadString(kMaxClipboardUnits, clipboard) || !reader.ReadU8(answers) ||
        answers > kMaxMessageBoxAnswers)
        return std::nullopt;
    // The ids can be checked only now, with all the windows in the world. A context id of 0 means
    // no window and skips the lookup.
    if (request.contextWindowId != 0 && !world.FindWindow(request.contextWindowId)) return std::nullopt;
    if (!world.SetForegroundWindow(foregroundId)) return std::nullopt;
    for (std::uint8_t i = 0; i < answers; ++i) {
        std::uint8_t answer = 0;
        if (!reader.ReadU8(answer) || answer < 1 || answer > kLastAnswer || !world.AddMessageBoxAnswer(answer)) return std::nullopt;
    }
    // Bytes left over after the last answer reject the request too.
    if (!reader.AtEnd()) return std::nullopt;
    world.SetCursor(cursorX, cursorY);
    world.SetClipboardText(clipboard);
    return request;
}

std::vector<std::uint8_t> WriteDryRunReply(const SandboxRunResult& result, const SimulatedDesktop& world) {
    std::vector<std::uint8_t> reply;
    ControlReplyWriter writer(reply);
    writer.Begin().U8(static_cast<std::uint8_t>(result.status));
    app::control::WriteDiagnosticList(writer, result.diagnostics);
    writer.WriteString(Wide(result.errorText), kMaxErrorUnits).U16(result.line);

    // The records that fit, in log order: the first that would not fit ends the list, even when a
    // smaller one follows.
    // Diagnostics at their longest could already pass the budget: then no record fits.
    const std::size_t budget = reply.size() < kReplyBudget ? kReplyBudget - reply.size() : 0;
    std::vector<std::uint8_t> records;
    std::size_t taken = 0;
    bool truncated = false;
    for (const SandboxEffect& effect : world.Effects()) {
        // A text of 10 units takes 31 + 20 = 51 bytes; one of 300 is cut to 256 and takes 31 + 512
        // = 543. The size has to allow for the same cut that WriteEffect makes, or the budget
        // would be miscounted.
        const std::size_t size = kEffectRecordBytes + 2 * std::min(effect.text.size(), kMaxEffectTextUnits);
        if (records.size() + size > budget || taken == kMaxEffectRecords) {
            truncated = true;
            break;
        }
        // Records gather in a buffer of their own because the truncation flag and the count
        // precede them in the reply and are known only after the loop.
        ControlReplyWriter recordWriter(records);
        WriteEffect(recordWriter, effect);
        ++taken;
    }
    writer.U8(truncated ? 1 : 0).U16(static_cast<std::uint16_t>(taken)).Bytes(records);
    return reply;
}

// No value means a malformed payload; compile errors, failed runs and scripts that are too long
// all get a reply with a status.
std::optional<std::vector<std::uint8_t>> SandboxDryRunRequests::AnswerDryRun(std::span<const std::uint8_t> payload,
                                                                             std::stop_token stop) {
    std::optional<DryRunRequest> request = ReadDryRunRequest(payload);
    if (!request) return std::nullopt;
    SandboxRunResult result;
    // Measured in UTF-16 units, before the conversion to UTF-8: 8000 units still run, while 8001
    // are answered without compiling, with no diagnostics and the line left at 0xFFFF.
    if (request->script.size() > kMaxDryRunScriptUnits) {
        result.status = DryRunStatus::ScriptTooLong;
    } else {
        result = RunSandboxDryRun(base::Utf16ToUtf8(request->script), request->form, request->world, request->contextWindowId,
                                  std::move(stop));
    }
    return WriteDryRunReply(result, request->world);
}

}  // namespace vn::sandbox
