#include "Builtins/DateTime/DateTimePattern.h"

namespace vn::scripting {
namespace {

constexpr std::u16string_view kDateLetters = u"Mdgy";
constexpr std::u16string_view kTimeLetters = u"Hhmst";

bool IsPicture(const PatternSegment& segment) { return segment.kind != PatternSegmentKind::Literal; }

// Collects the segments and the literal text waiting after the last picture: it joins a later picture
// of the same kind, or closes this one when a picture of the other kind or the end follows.
class Tokenizer {
public:
    void AddRun(PatternSegmentKind kind, std::u16string_view run) {
        if (!segments_.empty() && segments_.back().kind == kind) {
            FlushPending();
            segments_.back().text += run;
            return;
        }
        if (!segments_.empty() && IsPicture(segments_.back())) FlushPending();
        segments_.push_back({kind, std::u16string(run)});
    }

    void AddLiteral(std::u16string_view text) {
        if (segments_.empty()) segments_.push_back({PatternSegmentKind::Literal, {}});
        if (segments_.back().kind == PatternSegmentKind::Literal) segments_.back().text += text;
        else pending_ += text;
    }

    std::vector<PatternSegment> Finish() {
        FlushPending();
        return std::move(segments_);
    }

private:
    // The pending literal text, quoted, at the end of the last segment (a picture whenever text is
    // pending): an apostrophe, the text with each apostrophe doubled, an apostrophe.
    void FlushPending() {
        if (pending_.empty()) return;
        std::u16string& text = segments_.back().text;
        text += u'\'';
        for (const char16_t unit : pending_) {
            if (unit == u'\'') text += u'\'';
            text += unit;
        }
        text += u'\'';
        pending_.clear();
    }

    std::vector<PatternSegment> segments_;
    std::u16string pending_;
};

}  // namespace

std::vector<PatternSegment> FormatDateTimePattern(std::u16string_view pattern) {
    Tokenizer tokenizer;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t unit = pattern[i];
        const bool date = kDateLetters.find(unit) != std::u16string_view::npos;
        if (date || kTimeLetters.find(unit) != std::u16string_view::npos) {
            std::size_t end = i + 1;
            while (end < pattern.size() && pattern[end] == unit) ++end;
            tokenizer.AddRun(date ? PatternSegmentKind::DatePicture : PatternSegmentKind::TimePicture,
                             pattern.substr(i, end - i));
            i = end;
        } else if (unit == u'\'' && i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
            tokenizer.AddLiteral(u"'");
            i += 2;
        } else if (unit == u'\'') {
            // A quotation: up to the next lone apostrophe (consumed), two in a row inside it write one.
            std::u16string quoted;
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] != u'\'') {
                    quoted += pattern[i++];
                } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                    quoted += u'\'';
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
            if (!quoted.empty()) tokenizer.AddLiteral(quoted);
        } else {
            tokenizer.AddLiteral(pattern.substr(i, 1));
            ++i;
        }
    }
    return tokenizer.Finish();
}

}  // namespace vn::scripting
