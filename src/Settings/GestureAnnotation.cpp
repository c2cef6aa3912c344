#include "Settings/GestureAnnotation.h"

#include <optional>
#include <unordered_map>

#include "Base/Text/Utf.h"

namespace vn::config {
namespace {

// Where a line of TOML text stands lexically. Single-line strings and comments end with their line;
// multi-line strings carry over to the next.
enum class Lexeme : unsigned char { Outside, Basic, Literal, MultiBasic, MultiLiteral, Comment };

constexpr std::string_view kReference = "gesture = ";

std::size_t QuoteRun(std::string_view line, std::size_t at, char quote) {
    std::size_t end = at;
    while (end < line.size() && line[end] == quote) ++end;
    return end - at;
}

// The state after `line` (without its line feed) when the line starts in `state`.
Lexeme ScanLine(std::string_view line, Lexeme state) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        switch (state) {
            case Lexeme::Outside:
                if (c == '#') return Lexeme::Comment;
                if (c == '"' || c == '\'') {
                    const bool multi = QuoteRun(line, i, c) >= 3;
                    state = c == '"' ? (multi ? Lexeme::MultiBasic : Lexeme::Basic)
                                     : (multi ? Lexeme::MultiLiteral : Lexeme::Literal);
                    i += multi ? 3 : 1;
                } else {
                    ++i;
                }
                break;
            case Lexeme::Basic:
                if (c == '\\') {
                    i += 2;
                } else {
                    if (c == '"') state = Lexeme::Outside;
                    ++i;
                }
                break;
            case Lexeme::Literal:
                if (c == '\'') state = Lexeme::Outside;
                ++i;
                break;
            case Lexeme::MultiBasic:
            case Lexeme::MultiLiteral: {
                const char quote = state == Lexeme::MultiBasic ? '"' : '\'';
                if (state == Lexeme::MultiBasic && c == '\\') {
                    i += 2;
                } else if (c == quote && QuoteRun(line, i, quote) >= 3) {
                    // Up to two quotes of the text may stand right before the closing three.
                    i += QuoteRun(line, i, quote);
                    state = Lexeme::Outside;
                } else {
                    ++i;
                }
                break;
            }
            case Lexeme::Comment: return Lexeme::Comment;
        }
    }
    return state;
}

// A name fit for a comment: no control characters (they would end or break the line), no line or
// paragraph separators, and well-formed UTF-8 (a comment with a bad byte makes the file unreadable).
std::string CommentSafeName(std::string_view name) {
    std::u16string wide = base::Utf8ToUtf16(name);
    for (char16_t& unit : wide)
        if ((unit < 0x20 && unit != u'\t') || unit == 0x7F || unit == 0x2028 || unit == 0x2029) unit = u' ';
    return base::Utf16ToUtf8(wide);
}

// The id of a reference line, or nothing.
std::optional<std::string_view> ReferencedId(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(start);
    if (!rest.starts_with(kReference) || rest.size() <= kReference.size()) return std::nullopt;
    const char quote = rest[kReference.size()];
    if (quote != '\'' && quote != '"') return std::nullopt;
    const std::size_t open = kReference.size() + 1;
    const std::size_t close = rest.find(quote, open);
    if (close == std::string_view::npos) return std::nullopt;
    return rest.substr(open, close - open);
}

}  // namespace

std::string AnnotateGestureReferences(std::string_view text, const std::vector<GestureDefinition>& gestures) {
    std::unordered_map<std::string_view, std::string> names;
    for (const GestureDefinition& gesture : gestures)
        if (!gesture.name.empty()) names.try_emplace(gesture.id, CommentSafeName(gesture.name));
    if (names.empty()) return std::string(text);

    std::string result;
    result.reserve(text.size() + text.size() / 8);
    Lexeme state = Lexeme::Outside;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        const std::size_t lineFeed = text.find('\n', lineStart);
        const std::size_t lineEnd = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);

        const Lexeme startState = state;
        const Lexeme endState = ScanLine(line, startState);
        // Only a line that is TOML from its start to its end is a reference; inside a multi-line text
        // the same words belong to the user.
        const bool isToml = startState == Lexeme::Outside && (endState == Lexeme::Outside || endState == Lexeme::Comment);
        const auto id = isToml ? ReferencedId(line) : std::nullopt;
        const auto name = id ? names.find(*id) : names.end();
        if (name != names.end()) {
            // A carriage return stays at the very end of the line, where it belongs to the line break.
            const bool carriageReturn = line.ends_with('\r');
            result.append(line.substr(0, line.size() - (carriageReturn ? 1 : 0)));
            result.append(" # ").append(name->second);
            if (carriageReturn) result += '\r';
        } else {
            result.append(line);
        }

        state = (endState == Lexeme::MultiBasic || endState == Lexeme::MultiLiteral) ? endState : Lexeme::Outside;
        if (lineFeed == std::string_view::npos) break;
        result += '\n';
        lineStart = lineFeed + 1;
    }
    return result;
}

}  // namespace vn::config
