#include "Settings/ConfigText.h"

#include "Base/Text/Utf.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "Settings/GestureAnnotation.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {


// toml++ prints a text with a line feed as a multi-line string. It reads back the same unless the text
// starts with a line feed or, printed as a literal string, holds three single quotes in a row.
bool NeedsOwnPrinting(std::string_view text) {
    if (text.find('\n') == std::string_view::npos || !base::IsWellFormedUtf8(text)) return false;
    return text.front() == '\n' || text.find("'''") != std::string_view::npos;
}

// A multi-line basic string that reads back exactly: quotes and backslashes escaped, control characters
// escaped as toml++ escapes them, a leading line feed escaped so the parser does not drop it.
std::string MultiLineBasicString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"\"\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n': out += i == 0 ? "\\n" : "\n"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += '\t'; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 break lines in some readers; toml++ escapes them too.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += "\"\"\"";
    return out;
}

template <typename Visit>
void ForEachNode(toml::node& node, Visit& visit) {
    if (toml::table* table = node.as_table()) {
        for (auto&& [key, value] : *table) {
            visit.Key(key.str());
            ForEachNode(value, visit);
        }
    } else if (toml::array* array = node.as_array()) {
        for (toml::node& element : *array) ForEachNode(element, visit);
    } else if (auto* text = node.as_string()) {
        visit.Text(text->get());
    }
}

// Finds a placeholder prefix that no key or text of the document contains.
struct PrefixChooser {
    std::vector<std::string_view> texts;
    void Key(std::string_view key) { texts.push_back(key); }
    void Text(std::string& text) { texts.push_back(text); }
    std::string Choose() const {
        for (unsigned nonce = 0;; ++nonce) {
            std::string prefix = "vn-text-" + std::to_string(nonce) + "-";
            bool used = false;
            for (const std::string_view text : texts)
                if (text.find(prefix) != std::string_view::npos) {
                    used = true;
                    break;
                }
            if (!used) return prefix;
        }
    }
};

// Swaps every text toml++ would print wrongly for a placeholder, keeping the text.
struct Substitution {
    std::string prefix;
    std::vector<std::string> originals;
    void Key(std::string_view) {}
    void Text(std::string& text) {
        if (!NeedsOwnPrinting(text)) return;
        originals.push_back(std::move(text));
        text = prefix + std::to_string(originals.size() - 1);
    }
};

// The shortest decimal text that reads back as the same double, always in TOML's float syntax.
std::string ShortestFloatText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "nan"/"inf" hold an n
    return text;
}

// Swaps every float of the document for a placeholder text, keeping the values in order.
void ReplaceFloats(toml::node& node, const std::string& prefix, std::vector<double>& floats) {
    const auto placeholder = [&](double value) {
        floats.push_back(value);
        return prefix + std::to_string(floats.size() - 1);
    };
    if (toml::table* table = node.as_table()) {
        for (auto&& [key, value] : *table) {
            if (const auto* number = value.as_floating_point()) {
                const double held = number->get();
                table->insert_or_assign(key, placeholder(held));
            } else {
                ReplaceFloats(value, prefix, floats);
            }
        }
    } else if (toml::array* array = node.as_array()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (const auto* number = (*array)[i].as_floating_point()) {
                const double held = number->get();
                array->replace(array->cbegin() + static_cast<std::ptrdiff_t>(i), placeholder(held));
            } else {
                ReplaceFloats((*array)[i], prefix, floats);
            }
        }
    }
}

// toml++ 3.3 misprints two kinds of key, and no reader takes either back: an ASCII key whose only
// characters outside a bare key's are tabs, line feeds or single quotes comes out bare (`a'b = 1`),
// and any other key holding a control character comes out as a literal string with the character
// raw inside. Keys come from users (renderer names, plugin engine keys), so such a key would make the
// saved file unreadable: every key with a control character or an apostrophe is printed by QuotedKey.
bool IsMisprintedKey(std::string_view key) {
    for (const char c : key) {
        const auto unit = static_cast<unsigned char>(c);
        if (unit < 0x20 || unit == 0x7F || c == '\'') return true;
    }
    return false;
}

// Renames every misprinted key to the bare placeholder <prefix><index>-, keeping the key.
void RenameMisprintedKeys(toml::node& node, const std::string& prefix, std::vector<std::string>& keys) {
    if (toml::table* table = node.as_table()) {
        std::vector<std::string> misprinted;
        for (auto&& [key, value] : *table) {
            RenameMisprintedKeys(value, prefix, keys);
            if (IsMisprintedKey(key.str())) misprinted.emplace_back(key.str());
        }
        for (std::string& key : misprinted) {
            toml::node* value = table->get(key);
            table->insert_or_assign(prefix + std::to_string(keys.size()) + "-", std::move(*value));
            table->erase(key);
            keys.push_back(std::move(key));
        }
    } else if (toml::array* array = node.as_array()) {
        for (toml::node& element : *array) RenameMisprintedKeys(element, prefix, keys);
    }
}

// A basic-string key, every character that needs it escaped.
std::string QuotedKey(std::string_view key) {
    std::string out = "\"";
    for (const char c : key) {
        const auto unit = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (unit < 0x20 || unit == 0x7F) {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    out += "\\u00";
                    out += kHex[unit >> 4];
                    out += kHex[unit & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// A key placeholder stands bare wherever its key is printed (`key = ...` and table headers), maybe
// more than once; the "-" after the index keeps <prefix>1- from matching inside <prefix>12-.
std::string RestoreKeys(const std::string& printed, const std::string& prefix, const std::vector<std::string>& keys) {
    if (keys.empty()) return printed;
    std::string result;
    result.reserve(printed.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t found = printed.find(prefix, at);
        if (found == std::string::npos) break;
        const std::size_t digits = found + prefix.size();
        std::size_t index = 0;
        const auto parsed = std::from_chars(printed.data() + digits, printed.data() + printed.size(), index);
        if (parsed.ec != std::errc() || parsed.ptr == printed.data() + printed.size() || *parsed.ptr != '-' ||
            index >= keys.size())
            break;
        result.append(printed, at, found - at);
        result += QuotedKey(keys[index]);
        at = static_cast<std::size_t>(parsed.ptr - printed.data()) + 1;
    }
    result.append(printed, at, std::string::npos);
    return result;
}

// Each placeholder prints as a literal string '<prefix><index>'; no other text holds the prefix, so
// each is found once and replaced by its own printing.
template <typename TextOf>
std::string RestorePlaceholders(const std::string& printed, const std::string& quotedPrefix, std::size_t count,
                                TextOf textOf) {
    if (count == 0) return printed;
    std::string result;
    result.reserve(printed.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t found = printed.find(quotedPrefix, at);
        if (found == std::string::npos) break;
        const std::size_t digits = found + quotedPrefix.size();
        const std::size_t close = printed.find('\'', digits);
        if (close == std::string::npos) break;
        std::size_t index = 0;
        const auto parsed = std::from_chars(printed.data() + digits, printed.data() + close, index);
        if (parsed.ec != std::errc() || parsed.ptr != printed.data() + close || index >= count) break;
        result.append(printed, at, found - at);
        result += textOf(index);
        at = close + 1;
    }
    result.append(printed, at, std::string::npos);
    return result;
}

}  // namespace

const std::string_view kConfigHeaderComment =
    "# Vantrel configuration\n"
    "# Regenerated on every save -- hand-added comments will not survive the\n"
    "# next save (see ConfigStore for why).\n"
    "\n";

std::string PrintTomlDocument(toml::table document) {
    Substitution substitution;
    {
        PrefixChooser chooser;
        ForEachNode(document, chooser);
        substitution.prefix = chooser.Choose();
    }
    ForEachNode(document, substitution);

    // Floats: toml++ prints every double with 17 significant digits (0.85 as 0.84999999999999998);
    // the shortest text that reads back to the same double is what a person expects to see.
    std::vector<double> floats;
    ReplaceFloats(document, substitution.prefix + "f", floats);
    std::vector<std::string> keys;
    RenameMisprintedKeys(document, substitution.prefix + "k", keys);

    std::ostringstream stream;
    stream << toml::toml_formatter(document);
    std::string printed = std::move(stream).str();
    printed = RestorePlaceholders(printed, "'" + substitution.prefix + "f", floats.size(),
                                  [&](std::size_t index) { return ShortestFloatText(floats[index]); });
    printed = RestorePlaceholders(printed, "'" + substitution.prefix, substitution.originals.size(),
                                  [&](std::size_t index) { return MultiLineBasicString(substitution.originals[index]); });
    return RestoreKeys(printed, substitution.prefix + "k", keys);
}

std::string FormatConfigText(const Settings& settings) {
    std::string text(kConfigHeaderComment);
    text += PrintTomlDocument(WriteSettings(settings));
    text += '\n';
    return AnnotateGestureReferences(text, settings.gestures);
}

}  // namespace vn::config
