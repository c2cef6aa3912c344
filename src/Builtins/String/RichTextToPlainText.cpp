/*
 * Turns RTF documents and HTML fragments into plain text, each in one pass from left to right that
 * appends to a single output string. The RTF side first looks up the document's code page, then
 * keeps a state per group, saved at an opening brace and restored at the closing one, and a count
 * of fallback characters still to drop after a Unicode escape. The HTML side goes from tag to tag
 * and holds white space back until text follows. Damaged input raises no error: it is skipped,
 * read as text, or ends the reading with what was collected.
 */
#include "Builtins/String/RichTextToPlainText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "Builtins/String/CodePages.h"
#include "Builtins/String/TextCodecs.h"

namespace vn::scripting {
namespace {

constexpr std::size_t kCodePageWindow = 4096;
constexpr std::size_t kMaxSavedGroups = 256;

// Only the first kCodePageWindow units are searched, and the first \ansicpg found decides:
// \ansicpg1252 gives 1252. A missing, zero or unknown number gives kWesternCodePage.
template <typename Unit>
std::uint32_t FindAnsiCodePage(std::basic_string_view<Unit> text) {
    const std::size_t window = std::min(text.size(), kCodePageWindow);
    constexpr char kWord[] = "\\ansicpg";
    constexpr std::size_t kWordLength = 8;
    for (std::size_t p = 0; p + kWordLength <= window; ++p) {
        bool found = true;
        for (std::size_t k = 0; k < kWordLength && found; ++k)
            found = static_cast<std::uint32_t>(text[p + k]) == static_cast<unsigned char>(kWord[k]);
        if (!found) continue;
        std::uint32_t number = 0;
        std::size_t digits = 0;
        // Reading at most six digits keeps number far from overflow.
        for (std::size_t i = p + kWordLength; i < window && digits < 6; ++i, ++digits) {
            const auto c = static_cast<std::uint32_t>(text[i]);
            if (c < '0' || c > '9') break;
            number = number * 10 + (c - '0');
        }
        return number != 0 && IsValidCodePage(number) ? number : kWesternCodePage;
    }
    return kWesternCodePage;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Groups marked by one of these words hold tables, metadata, pictures or page headers and footers,
// whose characters are not body text. Apply sets skip when it meets one, which lasts until the
// group closes.
constexpr std::array<std::u16string_view, 25> kSkippedDestinations = {
    u"fonttbl",   u"colortbl", u"stylesheet", u"info",     u"pict",         u"object",
    u"header",    u"headerl",  u"headerr",    u"headerf",  u"footer",       u"footerl",
    u"footerr",   u"footerf",  u"listtable",  u"listoverridetable",         u"rsidtbl",
    u"generator", u"filetbl",  u"revtbl",     u"latentstyles", u"themedata", u"colorschememapping",
    u"datastore", u"xmlnstbl",
};

struct NamedCharacter {
    std::u16string_view word;
    char16_t character;
};
constexpr NamedCharacter kNamedCharacters[] = {
    {u"emdash", 0x2014}, {u"endash", 0x2013}, {u"bullet", 0x2022}, {u"lquote", 0x2018},
    {u"rquote", 0x2019}, {u"ldblquote", 0x201C}, {u"rdblquote", 0x201D},
};

class RtfReader {
public:
    RtfReader(std::u16string_view text, std::uint32_t codePage) : text_(text), codePage_(codePage) {
        out_.reserve(text.size() / 2);
    }

    // The output is moved out at the end, so a reader is good for one Read.
    std::u16string Read() {
        std::size_t i = 0;
        const std::size_t n = text_.size();
        while (i < n) {
            const char16_t c = text_[i];
            if (c == u'{') {
                // Groups nested deeper than kMaxSavedGroups are only counted. That bounds the
                // memory spent on a long run of opening braces and still pairs each closing brace
                // with its own opening one.
                if (saved_.size() < kMaxSavedGroups) saved_.push_back(state_);
                else ++overflow_;
                pending_ = 0;
                ++i;
            } else if (c == u'}') {
                // Counted groups are the innermost ones, so they close first. A closing brace
                // without an opening one is ignored.
                if (overflow_ > 0) {
                    --overflow_;
                } else if (!saved_.empty()) {
                    state_ = saved_.back();
                    saved_.pop_back();
                }
                pending_ = 0;
                ++i;
            } else if (c == u'\r' || c == u'\n') {
                // Raw line ends are only layout in RTF: they are not text and do not use up the
                // fallback count.
                ++i;
            } else if (c == u'\\') {
                if (i + 1 >= n) break;
                i = Escape(i);
            } else {
                Emit(c);
                ++i;
            }
        }
        return std::move(out_);
    }

private:
    struct GroupState {
        bool skip = false;
        std::int64_t uc = 1;
    };

    void Emit(char16_t c) {
        // The fallback count goes down before skip is looked at, so it stays right inside skipped
        // groups too.
        if (pending_ > 0) {
            --pending_;
        } else if (!state_.skip) {
            out_.push_back(c);
        }
    }

    void LineBreak() {
        pending_ = 0;
        if (!state_.skip) out_.append(u"\r\n");
    }

    // The escape whose backslash is at i (not the last unit); returns the position after it.
    std::size_t Escape(std::size_t i) {
        const char16_t next = text_[i + 1];
        switch (next) {
            case u'\\':
            case u'{':
            case u'}': Emit(next); return i + 2;
            // In RTF this marks a destination that a reader may ignore when it does not know it.
            // Here the rest of the group is dropped whatever word follows.
            case u'*': state_.skip = true; return i + 2;
            case u'~': Emit(0x00A0); return i + 2;
            case u'_': Emit(u'-'); return i + 2;
            // A backslash before a line end means the same as \par. Of a \r\n pair only the \r is
            // taken here; Read ignores the \n, so one break results.
            case u'\r':
            case u'\n': LineBreak(); return i + 2;
            case u'\'': return HexEscape(i);
            default: break;
        }
        if (IsAsciiLetter(next)) return ControlWord(i + 1);
        return i + 2;  // a digit or another control symbol: ignored
    }

    // The byte of a \'hh at i, when both digits are there.
    std::optional<std::uint8_t> HexByteAt(std::size_t i) const {
        if (i + 3 >= text_.size() || text_[i] != u'\\' || text_[i + 1] != u'\'') return std::nullopt;
        const int high = HexValue(text_[i + 2]);
        const int low = HexValue(text_[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        return static_cast<std::uint8_t>(high * 16 + low);
    }

    std::size_t HexEscape(std::size_t i) {
        const auto byte = HexByteAt(i);
        if (!byte) return i + 2;  // the units after the quote are read as text
        char bytes[2] = {static_cast<char>(*byte), 0};
        std::size_t length = 1;
        std::size_t after = i + 4;
        // A double-byte character comes as two escapes; the lead byte alone converts to nothing. When it
        // is not the fallback of a Unicode escape, it is read together with the escape after it.
        if (pending_ <= 0 && IsCodePageLeadByte(codePage_, *byte)) {
            if (const auto trail = HexByteAt(after)) {
                bytes[1] = static_cast<char>(*trail);
                length = 2;
                after += 4;
            }
        }
        // With code page 932, \'82\'a0 arrives here as the two bytes 82 A0 and gives the single
        // unit U+3042.
        const auto converted =
            ConvertCodePageBytes(codePage_, std::string_view(bytes, length), CodePageStrictness::Strict);
        if (converted && converted->size() == 1) {
            Emit((*converted)[0]);
        } else if (pending_ > 0) {
            // A fallback byte that converts to nothing, such as a lone lead byte, still uses up
            // one place.
            --pending_;
        }
        return after;
    }

    // The control word whose name starts at `start`; returns the position after it and its delimiter.
    std::size_t ControlWord(std::size_t start) {
        const std::size_t n = text_.size();
        std::size_t i = start;
        while (i < n && IsAsciiLetter(text_[i])) ++i;
        const std::u16string_view name = text_.substr(start, i - start);
        bool negative = false;
        // A hyphen belongs to the control word only when a digit follows; otherwise it is left to
        // be read as text.
        if (i + 1 < n && text_[i] == u'-' && IsDigit(text_[i + 1])) {
            negative = true;
            ++i;
        }
        bool hasParameter = false;
        std::int64_t value = 0;
        for (int digits = 0; i < n && IsDigit(text_[i]); ++i, ++digits) {
            hasParameter = true;
            // Digits after the tenth are consumed but not added, so value cannot overflow.
            if (digits < 10) value = value * 10 + (text_[i] - u'0');
        }
        if (negative) value = -value;
        // One space ends the control word and is not text; a second one would be.
        if (i < n && text_[i] == u' ') ++i;
        Apply(name, hasParameter, value);
        return i;
    }

    void Apply(std::u16string_view name, bool hasParameter, std::int64_t value) {
        if (name == u"par" || name == u"line" || name == u"row" || name == u"sect" || name == u"page") {
            LineBreak();
        } else if (name == u"tab" || name == u"cell") {
            Emit(u'\t');
        } else if (name == u"u") {
            if (!hasParameter) return;
            if (pending_ <= 0 && !state_.skip) out_.push_back(static_cast<char16_t>(static_cast<std::uint64_t>(value) & 0xFFFF));
            pending_ = state_.uc;
        } else if (name == u"uc") {
            if (hasParameter) state_.uc = std::clamp<std::int64_t>(value, 0, 8);
        } else {
            for (const auto& named : kNamedCharacters) {
                if (name == named.word) {
                    Emit(named.character);
                    return;
                }
            }
            if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), name) != kSkippedDestinations.end())
                state_.skip = true;
        }
    }

    std::u16string_view text_;
    std::uint32_t codePage_;
    std::u16string out_;
    GroupState state_;
    std::vector<GroupState> saved_;
    std::uint64_t overflow_ = 0;
    std::int64_t pending_ = 0;
};

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Where `needle` (lower case ASCII) starts at or after `from`, comparing A-Z as a-z; npos when nowhere.
std::size_t FindAsciiCaseless(std::u16string_view text, std::u16string_view needle, std::size_t from) {
    if (text.size() < needle.size()) return std::u16string_view::npos;
    for (std::size_t p = from; p + needle.size() <= text.size(); ++p) {
        std::size_t k = 0;
        while (k < needle.size() && AsciiLower(text[p + k]) == needle[k]) ++k;
        if (k == needle.size()) return p;
    }
    return std::u16string_view::npos;
}

// Builds no document tree. Apart from br, script and style, opening tags leave no trace in the
// output; breaks and tabs come from closing tags. A comment, tag, script or style that is not
// closed stops the reading, and the rest is dropped.
class HtmlReader {
public:
    explicit HtmlReader(std::u16string_view text) : text_(text) { out_.reserve(text.size() / 2); }

    std::u16string Read() {
        constexpr std::size_t npos = std::u16string_view::npos;
        std::size_t i = 0;
        const std::size_t n = text_.size();
        while (i < n) {
            const char16_t c = text_[i];
            if (c == u'<') {
                if (text_.substr(i, 4) == u"<!--") {
                    // Without room for the closing mark the comment cannot end. n < 3 is tested
                    // first because n - 3 would wrap around.
                    if (n < 3 || i + 4 > n - 3) break;
                    const std::size_t end = text_.find(u"-->", i + 4);
                    if (end == npos) break;
                    i = end + 3;
                    continue;
                }
                if (i + 1 >= n) break;
                const std::size_t close = text_.find(u'>', i + 1);
                if (close == npos) break;
                const bool closing = text_[i + 1] == u'/' && i + 1 < close;
                std::size_t nameAt = i + (closing ? 2 : 1);
                char16_t name[16];
                std::size_t nameLength = 0;
                // Names are cut at 16 units. The names compared below have at most six, so a cut
                // name matches none of them.
                while (nameAt < n && nameLength < 16 &&
                       (IsAsciiLetter(text_[nameAt]) || IsDigit(text_[nameAt]))) {
                    name[nameLength++] = AsciiLower(text_[nameAt++]);
                }
                i = close + 1;
                const std::u16string_view tag(name, nameLength);
                if (!closing && (tag == u"script" || tag == u"style")) {
                    // The body is jumped over as a whole, since a angle bracket inside a script or
                    // style sheet does not start a tag.
                    const std::size_t end = FindAsciiCaseless(text_, tag == u"script" ? u"</script" : u"</style", i);
                    if (end == npos) break;
                    const std::size_t endClose = text_.find(u'>', end);
                    if (endClose == npos) break;
                    i = endClose + 1;
                } else if (tag == u"br") {
                    pendingSpace_ = false;
                    out_.append(u"\r\n");
                } else if (closing && IsBlockTag(tag)) {
                    // A break is added only where the output does not already end in one, so a
                    // closing p followed by a closing div gives one break, while each br adds its
                    // own.
                    if (!out_.empty() && out_.back() != u'\n') {
                        pendingSpace_ = false;
                        out_.append(u"\r\n");
                    }
                } else if (closing && (tag == u"td" || tag == u"th")) {
                    FlushSpace();
                    out_.push_back(u'\t');
                }
                continue;
            }
            if (c == u'&') {
                // The held-back space goes before the referenced character. That character is
                // appended directly, so white space written as a reference is not collapsed.
                FlushSpace();
                if (const auto reference = DecodeHtmlEntities(text_, i)) {
                    AppendCodePoint(reference->codePoint);
                    i += reference->length;
                } else {
                    out_.push_back(u'&');
                    ++i;
                }
                continue;
            }
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                // A run of white space becomes at most one space, written once something follows:
                // "a \n b" gives "a b". Runs at the start or end of the fragment vanish.
                if (!out_.empty()) pendingSpace_ = true;
                ++i;
                continue;
            }
            FlushSpace();
            out_.push_back(c);
            ++i;
        }
        return std::move(out_);
    }

private:
    static bool IsBlockTag(std::u16string_view tag) {
        return tag == u"p" || tag == u"div" || tag == u"li" || tag == u"tr" ||
               (tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6');
    }

    void FlushSpace() {
        // After a line break the held-back space is dropped, so lines do not begin with the
        // source's indentation.
        if (pendingSpace_ && !out_.empty() && out_.back() != u'\n') out_.push_back(u' ');
        pendingSpace_ = false;
    }

    void AppendCodePoint(char32_t c) {
        if (c < 0x10000) {
            out_.push_back(static_cast<char16_t>(c));
        } else {
            // U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D and 0xDE00.
            out_.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out_.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }

    std::u16string_view text_;
    std::u16string out_;
    bool pendingSpace_ = false;
};

}  // namespace

// Both overloads share one template, so a document gets the same code page whether it is still
// bytes or already text.
std::uint32_t FindRtfAnsiCodePage(std::u16string_view document) { return FindAnsiCodePage(document); }
std::uint32_t FindRtfAnsiCodePage(std::string_view documentBytes) { return FindAnsiCodePage(documentBytes); }

std::u16string RtfToPlainText(std::u16string_view document) {
    if (document.empty()) return {};
    return RtfReader(document, FindRtfAnsiCodePage(document)).Read();
}

std::u16string HtmlToPlainText(std::u16string_view fragment) { return HtmlReader(fragment).Read(); }

}  // namespace vn::scripting
