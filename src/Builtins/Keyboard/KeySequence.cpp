/*
 * Turns the text of a key sequence into a flat list of steps and turns a parse error into a
 * localized message. ParseKeySequence checks the length and runs a SequenceParser, which reads the
 * text once from left to right, one element at a time. Each element becomes either a key step or
 * the opening or closing step of a group, and the modifiers of the open group are taken into
 * account for the keys inside it. The first error ends the parse and empties the step list, so a
 * caller gets either the whole sequence or no steps.
 */
#include "Builtins/Keyboard/KeySequence.h"

#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Builtins/Keyboard/KeyNames.h"

namespace vn::scripting {
namespace {

using Kind = KeySequenceErrorKind;

// A high unit followed by a low one is a single character, which the parser keeps together in one
// step.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The name is a view into the parsed text. The counted flag tells "{a 1}" from "{a}": both have
// count 1, but only a written count is checked against the allowed range.
struct BracedRepeat {
    std::u16string_view name;
    std::uint64_t count = 1;
    bool counted = false;
};

// "NAME 12": a first space after at least one character, and only digits (at least one) after it.
// Anything else is a name as a whole, spaces included.
BracedRepeat SplitRepeat(std::u16string_view inner) {
    const std::size_t space = inner.find(u' ');
    // An inner text of one space stays the name " ", and "LEFT " with nothing after the space
    // stays a name with its space.
    if (space == std::u16string_view::npos || space == 0 || space + 1 >= inner.size()) return {inner};
    // 64 bits wide, so that the capped value times ten plus another digit still fits before it is
    // capped again.
    std::uint64_t count = 0;
    for (std::size_t i = space + 1; i < inner.size(); ++i) {
        if (!IsAsciiDigit(inner[i])) return {inner};
        // Held at the 32-bit maximum: the message shows it, and no count above 1000 is used.
        count = std::min<std::uint64_t>(count * 10 + (inner[i] - u'0'), 4294967295u);
    }
    // "LEFT 5" gives the name "LEFT" and the count 5.
    return {inner.substr(0, space), count, true};
}

// Parses one text once: the read position and group state start fresh with the object and are not
// reset by Run. The steps and the error are references to the caller's objects and must outlive
// it.
class SequenceParser {
public:
    SequenceParser(std::u16string_view text, std::vector<KeySequenceStep>& steps, KeySequenceError& error)
        : text_(text), steps_(steps), error_(error) {}

    // Each successful ReadElement moves i_ forward by at least one unit, which is what ends the
    // loop.
    bool Run() {
        while (i_ < text_.size()) {
            if (!ReadElement()) return false;
        }
        // A group still open at the end is reported at its "(", not at the end of the text.
        if (groupOpen_) return Fail(Kind::Syntax, groupPosition_);
        return true;
    }

private:
    // Returns false so that callers can return its result directly. The steps read so far are
    // dropped, so no partial sequence can be sent by mistake.
    bool Fail(Kind kind, std::size_t position, std::u16string name = {}, std::uint64_t count = 0) {
        steps_.clear();
        error_.kind = kind;
        error_.position = static_cast<std::uint32_t>(position);
        error_.name = std::move(name);
        error_.count = count;
        return false;
    }

    bool ReadElement() {
        // p marks the start of the element with its prefixes and q the character after them. In
        // "^a" at the start of the text p is 0 and q is 1; key steps carry p.
        const std::size_t p = i_;
        std::uint8_t modifiers = 0;
        while (i_ < text_.size() && ModifierOfPrefix(text_[i_]) != 0) modifiers |= ModifierOfPrefix(text_[i_++]);
        // Prefixes with nothing after them, as in "a^", are an error at the first of them, here
        // index 1.
        if (i_ == text_.size()) return Fail(Kind::Syntax, p);
        const std::size_t q = i_;
        const char16_t c = text_[q];
        switch (c) {
            case u'(':
                // A group needs at least one prefix and cannot stand inside another group. A
                // parenthesis to be typed is written in braces, as "{(}".
                if (modifiers == 0 || groupOpen_) return Fail(Kind::Syntax, q);
                steps_.push_back(GroupStep(KeyStepKind::GroupOpen, modifiers, p));
                groupOpen_ = true;
                groupModifiers_ = modifiers;
                groupPosition_ = q;
                groupHasKey_ = false;
                ++i_;
                return true;
            case u')':
                // An empty group such as "+()" is refused, and so is a ")" without an open group.
                if (!groupOpen_ || !groupHasKey_) return Fail(Kind::Syntax, q);
                // In "+(a^)" the prefix has no key to act on, so the error points at the prefix
                // and not at the parenthesis.
                if (modifiers != 0) return Fail(Kind::Syntax, p);
                // The closing step repeats the modifiers of the group, so it can be handled
                // without looking back for the opening step.
                steps_.push_back(GroupStep(KeyStepKind::GroupClose, groupModifiers_, q));
                groupOpen_ = false;
                groupModifiers_ = 0;
                ++i_;
                return true;
            case u'}':
                // A "}" outside braces is an error; "{}}" types one.
                return Fail(Kind::Syntax, q);
            case u'{':
                return ReadBraced(p, q, modifiers);
            case u'~':
                ++i_;
                return AddVirtualKey(13, 1, modifiers, p);
            case u'\r':
                // A carriage return with its line feed is one Enter, not two.
                i_ += (q + 1 < text_.size() && text_[q + 1] == u'\n') ? 2 : 1;
                return AddVirtualKey(13, 1, modifiers, p);
            case u'\n':
                ++i_;
                return AddVirtualKey(13, 1, modifiers, p);
            default:
                // An unpaired surrogate does not match here and goes on as a character of one
                // unit.
                if (IsHighSurrogate(c) && q + 1 < text_.size() && IsLowSurrogate(text_[q + 1])) {
                    i_ += 2;
                    return AddCharacter(text_.substr(q, 2), 1, modifiers, p);
                }
                ++i_;
                return AddCharacter(text_.substr(q, 1), 1, modifiers, p);
        }
    }

    bool ReadBraced(std::size_t p, std::size_t q, std::uint8_t modifiers) {
        // The search starts two past the "{", so "{}}" names the key "}".
        if (text_.size() - (q + 1) < 2) return Fail(Kind::Syntax, q);
        // For "{LEFT 5}" at index 0 the search finds index 7, the inner text is "LEFT 5" and
        // reading goes on at 8. The inner text always has at least one unit.
        const std::size_t close = text_.find(u'}', q + 2);
        if (close == std::u16string_view::npos) return Fail(Kind::Syntax, q);
        const BracedRepeat braced = SplitRepeat(text_.substr(q + 1, close - q - 1));
        // "{a 0}" and "{a 1001}" fail here. Past this check the count is at most 1000, so the cast
        // to 16 bits loses nothing.
        if (braced.counted && (braced.count < 1 || braced.count > kMaxKeyRepeat))
            return Fail(Kind::BadRepeatCount, q, {}, braced.count);
        const auto repeat = static_cast<std::uint16_t>(braced.count);
        i_ = close + 1;
        const std::u16string_view name = braced.name;
        // A name of one character stands for that character, which is how "{^}" or "{~}" types a
        // character with a special meaning.
        if (name.size() == 1 || (name.size() == 2 && IsHighSurrogate(name[0]) && IsLowSurrogate(name[1])))
            return AddCharacter(name, repeat, modifiers, p);
        const auto code = LookUpKeyName(name);
        if (!code) return Fail(Kind::UnknownKeyName, q, std::u16string(name));
        return AddVirtualKey(*code, repeat, modifiers, p);
    }

    KeySequenceStep GroupStep(KeyStepKind kind, std::uint8_t modifiers, std::size_t position) const {
        KeySequenceStep step;
        step.kind = kind;
        step.pressModifiers = modifiers;
        step.position = static_cast<std::uint32_t>(position);
        return step;
    }

    // Without modifiers the character stays text. With a prefix or inside a group, ASCII letters,
    // digits and the space become virtual keys at once, "^a" giving key 65; other characters wait
    // for the sender. The units are kept in each case.
    bool AddCharacter(std::u16string_view units, std::uint16_t repeat, std::uint8_t modifiers, std::size_t p) {
        KeySequenceStep step;
        step.unitCount = static_cast<std::uint8_t>(units.size());
        step.units[0] = units[0];
        if (units.size() == 2) step.units[1] = units[1];
        const bool modified = modifiers != 0 || groupOpen_;
        if (!modified) {
            step.kind = KeyStepKind::TextCharacter;
        } else if (units.size() == 1 && (IsAsciiLetter(units[0]) || IsAsciiDigit(units[0]))) {
            step.kind = KeyStepKind::VirtualKey;
            step.virtualKey = AsciiUpper(units[0]);
        } else if (units.size() == 1 && units[0] == u' ') {
            step.kind = KeyStepKind::VirtualKey;
            step.virtualKey = 32;
        } else {
            step.kind = KeyStepKind::CharacterWithModifiers;
        }
        return AddKeyStep(step, repeat, modifiers, p);
    }

    bool AddVirtualKey(std::uint16_t code, std::uint16_t repeat, std::uint8_t modifiers, std::size_t p) {
        KeySequenceStep step;
        step.kind = KeyStepKind::VirtualKey;
        step.virtualKey = code;
        return AddKeyStep(step, repeat, modifiers, p);
    }

    // Both kinds of key step end here, so the keystroke limit and the modifiers of the group are
    // handled in one place.
    bool AddKeyStep(KeySequenceStep step, std::uint16_t repeat, std::uint8_t modifiers, std::size_t p) {
        const std::uint8_t held = groupOpen_ ? groupModifiers_ : 0;
        // Modifiers the group already holds are left out: in "+(+a)" the key gets no press
        // modifiers of its own, so the group's modifier is not pressed and released a second time
        // around it.
        step.pressModifiers = static_cast<std::uint8_t>(modifiers & ~held);
        step.heldModifiers = held;
        step.repeat = repeat;
        step.position = static_cast<std::uint32_t>(p);
        keystrokes_ += repeat;
        // Repeats count in full: ten "{a 1000}" make exactly 10000 and pass, and one more key
        // fails. The limit concerns the whole text, so the position is 0.
        if (keystrokes_ > kMaxKeystrokes) return Fail(Kind::TooManyKeystrokes, 0);
        if (groupOpen_) groupHasKey_ = true;
        steps_.push_back(step);
        return true;
    }

    std::u16string_view text_;
    std::vector<KeySequenceStep>& steps_;
    KeySequenceError& error_;
    std::size_t i_ = 0;
    // The group fields below describe the single open group; groupModifiers_ and groupPosition_
    // are read only while groupOpen_ is true.
    bool groupOpen_ = false;
    bool groupHasKey_ = false;
    std::uint8_t groupModifiers_ = 0;
    std::size_t groupPosition_ = 0;
    std::uint64_t keystrokes_ = 0;
};

// Decimal digits are ASCII, so each char can be widened to a UTF-16 unit as it is.
std::u16string Decimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool ParseKeySequence(std::u16string_view text, std::vector<KeySequenceStep>& steps, KeySequenceError& error) {
    steps.clear();
    error = KeySequenceError{};
    // Checked before any reading; the error carries only its kind. The limit also keeps every
    // position well within 32 bits.
    if (text.size() > kMaxKeySequenceUnits) {
        error.kind = Kind::TextTooLong;
        return false;
    }
    return SequenceParser(text, steps, error).Run();
}

// Also covers NoKeyForCharacter, which the parser never reports itself. None shares the general
// text of Syntax, so the function returns a message for every kind.
std::u16string KeySequenceErrorMessage(const KeySequenceError& error) {
    using base::StringId;
    // Widened to 64 bits before adding 1, so that the largest position cannot wrap to 0.
    const std::u16string position = Decimal(std::uint64_t{error.position} + 1);
    switch (error.kind) {
        case Kind::UnknownKeyName:
            return base::FormatMessageText(base::LoadLocalizedString(StringId::KeySequenceUnknownKey),
                                           {position, error.name});
        case Kind::BadRepeatCount:
            return base::FormatMessageText(base::LoadLocalizedString(StringId::KeySequenceRepeatOutOfRange),
                                           {position, Decimal(error.count), Decimal(kMaxKeyRepeat)});
        case Kind::TextTooLong:
            return base::FormatMessageText(base::LoadLocalizedString(StringId::KeySequenceTooLong),
                                           {Decimal(kMaxKeySequenceUnits)});
        case Kind::TooManyKeystrokes:
            return base::FormatMessageText(base::LoadLocalizedString(StringId::KeySequenceTooManyKeystrokes),
                                           {Decimal(kMaxKeystrokes)});
        case Kind::NoKeyForCharacter:
            return base::FormatMessageText(base::LoadLocalizedString(StringId::KeySequenceNoKeyForCharacter),
                                           {position, error.name});
        case Kind::None:
        case Kind::Syntax:
            break;
    }
    return base::FormatMessageText(base::LoadLocalizedString(StringId::KeySequenceUnreadable), {position});
}

}  // namespace vn::scripting
