#include "Storage/ScriptStorageFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Settings/Toml.h"

#include "Base/Text/Utf.h"

namespace vn::config {
namespace {

constexpr std::string_view kScriptStorageHeader =
    "# Vantrel script storage -- values scripts keep across restarts\n"
    "# (StorageSetPersistentValue). Plain text, never encrypted: don't keep\n"
    "# secrets here. Regenerated in full on every save.\n"
    "\n";

// The file is written here rather than by the TOML library's printer: that printer quotes a key holding
// a line break as a literal string, with the raw line break inside, which no TOML reader accepts, so the
// whole file would be moved aside at the next start and every value lost.

// A basic string: quotes, backslashes and control characters escaped, everything else as it is.
void AppendQuoted(std::string& text, std::string_view utf8) {
    text += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\b': text += "\\b"; break;
            case '\t': text += "\\t"; break;
            case '\n': text += "\\n"; break;
            case '\f': text += "\\f"; break;
            case '\r': text += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escape[7];
                    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    text += escape;
                } else {
                    text += c;
                }
        }
    }
    text += '"';
}

bool IsBareKey(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool bare = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bare) return false;
    }
    return true;
}

void AppendKey(std::string& text, std::string_view utf8Key) {
    if (IsBareKey(utf8Key))
        text += utf8Key;
    else
        AppendQuoted(text, utf8Key);
}

void AppendValue(std::string& text, bool value) { text += value ? "true" : "false"; }

void AppendValue(std::string& text, std::int64_t value) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The shortest text that reads back as the same double, always in a float's form: 5.0 stays a float,
// -0.0 keeps its sign, and nan, inf and -inf are TOML's own words.
void AppendValue(std::string& text, double value) {
    if (std::isnan(value)) {
        text += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        text += value < 0 ? "-inf" : "inf";
        return;
    }
    char digits[32];
    const std::string_view written(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    text += written;
    if (written.find_first_of(".e") == std::string_view::npos) text += ".0";
}

void AppendValue(std::string& text, const std::u16string& value) { AppendQuoted(text, base::Utf16ToUtf8(value)); }

}  // namespace

StorageProbeDecision StorageDecisionForProbe(const FileProbe& probe) {
    switch (probe.state) {
        case FileProbeState::Missing: return StorageProbeDecision::NoFile;
        case FileProbeState::Failed: return StorageProbeDecision::LeaveAlone;
        case FileProbeState::Exists: break;
    }
    // A folder of that name cannot be opened, which leaves it alone.
    if (!probe.isDirectory && probe.size > kMaxScriptStorageBytes) return StorageProbeDecision::MoveAside;
    return StorageProbeDecision::Read;
}

std::string FormatScriptStorage(const PersistentValueMap& values) {
    std::string text(kScriptStorageHeader);
    text += "[values]\n";
    for (const auto& [key, value] : values) {
        AppendKey(text, base::Utf16ToUtf8(key));
        text += " = ";
        std::visit([&text](const auto& held) { AppendValue(text, held); }, value);
        text += '\n';
    }
    return text;
}

std::optional<PersistentValueMap> ParseScriptStorage(std::string_view utf8Text, std::u16string_view sourcePath) {
    toml::parse_result parsed =
        sourcePath.empty() ? toml::parse(utf8Text) : toml::parse(utf8Text, base::Utf16ToUtf8(sourcePath));
    if (!parsed) return std::nullopt;
    PersistentValueMap map;
    const toml::table* values = parsed.table().get_as<toml::table>("values");
    if (!values) return map;
    for (const auto& [key, node] : *values) {
        std::optional<PersistentValue> value;
        if (const auto* flag = node.as_boolean()) {
            value = flag->get();
        } else if (const auto* integer = node.as_integer()) {
            value = integer->get();
        } else if (const auto* real = node.as_floating_point()) {
            value = real->get();
        } else if (const auto* text = node.as_string()) {
            value = base::Utf8ToUtf16(text->get());
        }
        if (value) map.emplace(base::Utf8ToUtf16(key.str()), std::move(*value));
    }
    return map;
}

}  // namespace vn::config
