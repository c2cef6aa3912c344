/*
 * Builds the current word one typed unit at a time and hands it out as a candidate when a
 * separator ends it. AddCharacter classifies the unit and either appends it, holds an apostrophe
 * back until the next unit shows whether it is inside the word, or calls EndWord. EndWord stores
 * the width of what was typed, and Backspace later uses that width to count its way back through
 * the old word.
 */
#include "Input/TypedText/WordTracker.h"

#include <algorithm>

namespace vn::input {

void WordTracker::Reset(bool fresh) noexcept {
    length_ = 0;
    digits_ = 0;
    overflow_ = false;
    notFresh_ = !fresh;
    edited_ = false;
    lastClass_ = WordCharacterClass::Other;
    pendingApostrophe_ = 0;
}

void WordTracker::Append(char16_t unit, WordCharacterClass cls) noexcept {
    // Units past the capacity are dropped but remembered as an overflow, so a truncated word is
    // not taken for a whole one.
    if (length_ >= kCapacity) {
        overflow_ = true;
        return;
    }
    word_[length_++] = unit;
    if (cls == WordCharacterClass::Digit) ++digits_;
    lastClass_ = cls;
    // Typing inside the remains of the old word ends the countdown in Backspace; a word that is
    // not fresh then stays so until it ends.
    oldWordLeft_ = 0;
    edited_ = false;
}

void WordTracker::SetLastWordLength(std::size_t length) noexcept {
    lastWordLength_ = static_cast<std::uint16_t>(std::min<std::size_t>(length, 65535));
    oldWordLeft_ = 0;
}

std::optional<WordCandidate> WordTracker::EndWord(char16_t trailingApostrophe, int extraCount) noexcept {
    const std::u16string_view word = Word();
    if (notFresh_ || overflow_ || extraCount < 0) {
        lastWordLength_ = 0;
    } else {
        // "hello" and a space give 5 + 1 = 6; "dogs", a held apostrophe and a space give 4 + 1 + 1
        // = 6.
        SetLastWordLength(CountCodePoints(word) + (trailingApostrophe ? 1 : 0) + static_cast<std::size_t>(extraCount));
    }
    oldWordLeft_ = 0;
    std::optional<WordCandidate> candidate;
    if (length_ != 0 || overflow_) {
        // The candidate's view points at this copy, because the next typed unit overwrites word_.
        // The view holds until EndWord copies another word here.
        std::copy(word_.begin(), word_.begin() + length_, snapshot_.begin());
        WordCandidate c;
        c.word = {snapshot_.data(), length_};
        c.trailingApostrophe = trailingApostrophe;
        c.overflow = overflow_;
        // The first reason that fits wins, so an overflowed word that also holds digits reports
        // the overflow.
        if (overflow_) c.reason = WordIneligibility::Overflowed;
        else if (notFresh_ && !correctAfterCaretMove_) c.reason = WordIneligibility::NotFresh;
        else if (edited_) c.reason = WordIneligibility::Edited;
        else if (digits_ != 0) c.reason = WordIneligibility::HasDigit;
        else if (length_ < 2) c.reason = WordIneligibility::TooShort;
        c.eligible = c.reason == WordIneligibility::None;
        candidate = c;
    }
    Reset(true);
    return candidate;
}

std::optional<WordCandidate> WordTracker::AddCharacter(char16_t unit) noexcept {
    // A low surrogate with no word in progress is ignored. If it went on to EndWord it could
    // replace the stored width of the word just ended, say 6, with 1.
    if (unit >= 0xDC00 && unit <= 0xDFFF && length_ == 0 && !overflow_ && pendingApostrophe_ == 0) return std::nullopt;
    const WordCharacterClass cls = ClassifyWordCharacter(unit, *types_);
    if (pendingApostrophe_ != 0) {
        const char16_t apostrophe = std::exchange(pendingApostrophe_, u'\0');
        switch (cls) {
            case WordCharacterClass::Letter:
                Append(apostrophe, WordCharacterClass::Apostrophe);
                Append(unit, cls);
                return std::nullopt;
            case WordCharacterClass::Mark:
            case WordCharacterClass::Digit: {
                // For "rock'5" the word "rock" ends with a width of 4 + 1 and is marked
                // ineligible, and the digit then starts a new word.
                auto candidate = EndWord(apostrophe, 0);
                if (candidate) {
                    candidate->eligible = false;
                    candidate->reason = WordIneligibility::ApostropheBeforeMarkOrDigit;
                }
                Append(unit, cls);
                return candidate;
            }
            case WordCharacterClass::Apostrophe:
            case WordCharacterClass::Other: return EndWord(apostrophe, 1);
        }
    }
    switch (cls) {
        case WordCharacterClass::Apostrophe:
            // An apostrophe is held back only after a letter or mark; anywhere else it ends the
            // word like another separator.
            if ((length_ != 0 || overflow_) &&
                (lastClass_ == WordCharacterClass::Letter || lastClass_ == WordCharacterClass::Mark)) {
                pendingApostrophe_ = unit;
                return std::nullopt;
            }
            return EndWord(0, 1);
        case WordCharacterClass::Other: return EndWord(0, 1);
        case WordCharacterClass::Letter:
        case WordCharacterClass::Mark:
        case WordCharacterClass::Digit: Append(unit, cls); return std::nullopt;
    }
    return std::nullopt;
}

bool WordTracker::Backspace() noexcept {
    edited_ = false;
    if (pendingApostrophe_ != 0) {
        pendingApostrophe_ = 0;
        return true;
    }
    if (!overflow_) {
        if (length_ != 0) {
            const char16_t removed = word_[--length_];
            if (ClassifyWordCharacter(removed, *types_) == WordCharacterClass::Digit && digits_ > 0) --digits_;
            lastClass_ = length_ == 0 ? WordCharacterClass::Other : ClassifyWordCharacter(word_[length_ - 1], *types_);
            return true;
        }
        if (notFresh_) {
            // After "hello " (width 6) the first Backspace leaves 5, and five more bring the count
            // to 0, where the caret is back at a known word start.
            if (oldWordLeft_ != 0 && --oldWordLeft_ == 0) notFresh_ = false;
            return true;
        }
        if (lastWordLength_ != 0) {
            const std::uint16_t last = lastWordLength_;
            oldWordLeft_ = static_cast<std::uint16_t>(last - 1);
            lastWordLength_ = 0;
            // A width of 1 is used up by this very key, so the tracker stays fresh.
            if (last != 1) notFresh_ = true;
        }
        return true;
    }
    // The dropped units were not stored, so the word cannot be shortened correctly and is
    // forgotten.
    Reset(false);
    return false;
}

void WordTracker::Restore(std::u16string_view word, char16_t pendingApostrophe) noexcept {
    Reset(true);
    for (const char16_t unit : word) Append(unit, ClassifyWordCharacter(unit, *types_));
    pendingApostrophe_ = pendingApostrophe;
    // Set after the loop because Append clears the mark.
    edited_ = true;
}

}  // namespace vn::input
