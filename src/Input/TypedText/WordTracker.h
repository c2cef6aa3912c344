#pragma once
// The current word for autocorrect, built from the characters the user types: letters, marks, digits
// and inner apostrophes, in fixed 64-unit arrays. It also remembers how much of the word just ended is
// still left of the caret, so that backspacing into it is noticed (the word is then not "fresh": its
// start is unknown and it is not corrected).
//
// Thread: main (inside the keyboard hook); allocates nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "Input/TypedText/CharacterTypes.h"
#include "Input/TypedText/TypedTextCandidates.h"

namespace vn::input {

class WordTracker {
public:
    static constexpr std::size_t kCapacity = 64;

    explicit WordTracker(const ICharacterTypes& types) : types_(&types) {}

    void SetCorrectAfterCaretMove(bool on) noexcept { correctAfterCaretMove_ = on; }

    // A printable unit the user typed; a candidate when it ended a word.
    std::optional<WordCandidate> AddCharacter(char16_t unit) noexcept;
    // Ends the word with an optional trailing apostrophe; `extraCount` is the ending's own width (a
    // negative count forgets the word's length, as after Enter or Tab).
    std::optional<WordCandidate> EndWord(char16_t trailingApostrophe, int extraCount) noexcept;
    // The user's Backspace (no modifier): false when the position is lost (the word overflowed).
    bool Backspace() noexcept;
    // Forgets the word; a fresh word starts at a known word start.
    void Reset(bool fresh) noexcept;
    // Puts a word back as the current one (an undone correction), marked edited.
    void Restore(std::u16string_view word, char16_t pendingApostrophe) noexcept;
    char16_t TakePendingApostrophe() noexcept { return std::exchange(pendingApostrophe_, u'\0'); }
    void ForgetPreviousWord() noexcept {
        lastWordLength_ = 0;
        oldWordLeft_ = 0;
        edited_ = false;
    }
    // The word just ended is `length` characters wide on screen.
    void SetLastWordLength(std::size_t length) noexcept;

    std::u16string_view Word() const noexcept { return {word_.data(), length_}; }
    bool Fresh() const noexcept { return !notFresh_; }
    bool Overflowed() const noexcept { return overflow_; }
    bool Edited() const noexcept { return edited_; }
    char16_t PendingApostrophe() const noexcept { return pendingApostrophe_; }
    std::uint16_t LastWordLength() const noexcept { return lastWordLength_; }
    std::uint16_t OldWordLeft() const noexcept { return oldWordLeft_; }
    // Empty, fresh, not overflowed and without a pending apostrophe.
    bool Clean() const noexcept { return length_ == 0 && !notFresh_ && !overflow_ && pendingApostrophe_ == 0; }

private:
    void Append(char16_t unit, WordCharacterClass cls) noexcept;

    const ICharacterTypes* types_;
    std::array<char16_t, kCapacity> word_{};
    std::array<char16_t, kCapacity> snapshot_{};
    std::uint8_t length_ = 0;
    std::uint8_t digits_ = 0;
    bool overflow_ = false;
    bool notFresh_ = true;
    char16_t pendingApostrophe_ = 0;
    WordCharacterClass lastClass_ = WordCharacterClass::Other;
    std::uint16_t lastWordLength_ = 0;
    std::uint16_t oldWordLeft_ = 0;
    bool edited_ = false;
    bool correctAfterCaretMove_ = false;
};

}  // namespace vn::input
