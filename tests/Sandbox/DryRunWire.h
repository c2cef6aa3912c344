#pragma once
// The dry run's two messages as the configuration window writes and reads them, written out byte by
// byte here rather than through the program's own wire helpers, so that a layout mistake on either
// side of the channel shows as a failed test instead of cancelling out.
//
// Request 88 payload: the script (u16 count + UTF-16 units), the form byte, the monitor count and
// records, the window count and records, the context and foreground ids, the cursor, the clipboard
// string, the answer count and the answer bytes. All little-endian; a string is a u16 count of UTF-16
// units followed by the units.
//
// Reply 89 payload: status, the diagnostics, the error text, the line, the truncated flag and the
// effect records. The lines of the reply and of each effect are line-table entries: 0-based source
// lines, 0xFFFF for none. A diagnostic's line stays the compilers' 1-based one (0 for none).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vn::sandbox::wire {

struct Monitor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::int32_t workX = 0;
    std::int32_t workY = 0;
    std::int32_t workWidth = 1920;
    std::int32_t workHeight = 1040;
    std::u16string name = u"\\\\.\\DISPLAY1";
    std::uint16_t dpi = 96;
};

struct Window {
    std::int32_t id = 0;
    std::u16string title;
    std::u16string className;
    std::u16string executableName;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 800;
    std::int32_t height = 600;
    std::uint8_t state = 0;
    std::uint8_t topmost = 0;
};

struct Request {
    std::u16string script;
    std::uint8_t form = 1;
    std::vector<Monitor> monitors = {Monitor{}};
    std::vector<Window> windows;
    std::int32_t contextWindowId = 0;
    std::int32_t foregroundWindowId = 0;
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::u16string clipboard;
    std::vector<std::uint8_t> answers;
};

struct Diagnostic {
    std::uint16_t code = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::uint8_t argumentCount = 0;  // as sent: 255 stands for "255 or more"
    std::vector<std::u16string> arguments;
};

struct Effect {
    std::uint32_t time = 0;
    std::uint16_t line = 0;
    std::uint8_t kind = 0;
    std::uint8_t state = 0;
    std::uint8_t flags = 0;
    std::int32_t windowId = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::u16string text;
};

struct Reply {
    std::uint8_t status = 0;
    std::vector<Diagnostic> diagnostics;
    std::u16string errorText;
    std::uint16_t line = 0;
    std::uint8_t truncated = 0;
    std::vector<Effect> effects;
};

// --- Writing (the client's side of request 88) ---

inline void PutU8(std::vector<std::uint8_t>& out, std::uint8_t value) { out.push_back(value); }

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutI32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

// The count is the text's whole length: the tests send over-long strings on purpose.
inline void PutString(std::vector<std::uint8_t>& out, const std::u16string& text) {
    PutU16(out, static_cast<std::uint16_t>(text.size()));
    for (const char16_t unit : text) PutU16(out, static_cast<std::uint16_t>(unit));
}

inline void PutRect(std::vector<std::uint8_t>& out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    PutI32(out, x);
    PutI32(out, y);
    PutI32(out, width);
    PutI32(out, height);
}

// Counts are the lists' sizes, so a row that wants three monitors lists three.
inline std::vector<std::uint8_t> Encode(const Request& request) {
    std::vector<std::uint8_t> out;
    PutString(out, request.script);
    PutU8(out, request.form);
    PutU8(out, static_cast<std::uint8_t>(request.monitors.size()));
    for (const Monitor& monitor : request.monitors) {
        PutRect(out, monitor.x, monitor.y, monitor.width, monitor.height);
        PutRect(out, monitor.workX, monitor.workY, monitor.workWidth, monitor.workHeight);
        PutString(out, monitor.name);
        PutU16(out, monitor.dpi);
    }
    PutU8(out, static_cast<std::uint8_t>(request.windows.size()));
    for (const Window& window : request.windows) {
        PutI32(out, window.id);
        PutString(out, window.title);
        PutString(out, window.className);
        PutString(out, window.executableName);
        PutRect(out, window.x, window.y, window.width, window.height);
        PutU8(out, window.state);
        PutU8(out, window.topmost);
    }
    PutI32(out, request.contextWindowId);
    PutI32(out, request.foregroundWindowId);
    PutI32(out, request.cursorX);
    PutI32(out, request.cursorY);
    PutString(out, request.clipboard);
    PutU8(out, static_cast<std::uint8_t>(request.answers.size()));
    for (const std::uint8_t answer : request.answers) PutU8(out, answer);
    return out;
}

// --- Reading (the client's side of reply 89) ---

class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& out) {
        if (at_ + 1 > bytes_.size()) return false;
        out = bytes_[at_++];
        return true;
    }
    bool U16(std::uint16_t& out) {
        if (at_ + 2 > bytes_.size()) return false;
        out = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool U32(std::uint32_t& out) {
        if (at_ + 4 > bytes_.size()) return false;
        out = 0;
        for (int i = 3; i >= 0; --i) out = (out << 8) | bytes_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return true;
    }
    bool I32(std::int32_t& out) {
        std::uint32_t bits = 0;
        if (!U32(bits)) return false;
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    // A string no longer than its field's cut: a longer one is a writer's mistake.
    bool String(std::size_t maxCount, std::u16string& out) {
        std::uint16_t count = 0;
        if (!U16(count) || count > maxCount) return false;
        out.clear();
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t unit = 0;
            if (!U16(unit)) return false;
            out.push_back(static_cast<char16_t>(unit));
        }
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// None when the bytes are short, hold a string above its field's cut, or go on after the last effect.
inline std::optional<Reply> Decode(std::span<const std::uint8_t> bytes) {
    Cursor in(bytes);
    Reply reply;
    std::uint16_t diagnosticCount = 0;
    if (!in.U8(reply.status) || !in.U16(diagnosticCount)) return std::nullopt;
    for (std::uint16_t i = 0; i < diagnosticCount; ++i) {
        Diagnostic diagnostic;
        if (!in.U16(diagnostic.code) || !in.I32(diagnostic.line) || !in.I32(diagnostic.column) || !in.U8(diagnostic.argumentCount))
            return std::nullopt;
        for (std::uint8_t a = 0; a < diagnostic.argumentCount; ++a) {
            std::u16string argument;
            if (!in.String(128, argument)) return std::nullopt;
            diagnostic.arguments.push_back(std::move(argument));
        }
        reply.diagnostics.push_back(std::move(diagnostic));
    }
    std::uint16_t effectCount = 0;
    if (!in.String(512, reply.errorText) || !in.U16(reply.line) || !in.U8(reply.truncated) || !in.U16(effectCount))
        return std::nullopt;
    for (std::uint16_t i = 0; i < effectCount; ++i) {
        Effect effect;
        if (!in.U32(effect.time) || !in.U16(effect.line) || !in.U8(effect.kind) || !in.U8(effect.state) || !in.U8(effect.flags) ||
            !in.I32(effect.windowId) || !in.I32(effect.x) || !in.I32(effect.y) || !in.I32(effect.width) || !in.I32(effect.height) ||
            !in.String(256, effect.text))
            return std::nullopt;
        reply.effects.push_back(std::move(effect));
    }
    if (!in.AtEnd()) return std::nullopt;
    return reply;
}

// Bytes an effect record takes on the wire: 31 plus two per unit of its text.
inline std::size_t EffectBytes(std::size_t textUnits) { return 31 + 2 * textUnits; }

}  // namespace vn::sandbox::wire
