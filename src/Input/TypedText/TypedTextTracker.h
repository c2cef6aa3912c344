#pragma once
// Follows what the user types, key by key, inside the keyboard hook, so that text expansion (an
// abbreviation ended by a boundary key) and autocorrect (a listed misspelling ended by a boundary key)
// can act the moment a word ends. Two views are kept: the expansion buffer (the characters since the
// last boundary, compared whole with the abbreviations) and the word state for autocorrect, with the
// bookkeeping that lets Backspace undo a correction just made.
//
// A key is translated to characters by the platform (ToUnicodeEx with the foreground thread's layout,
// leaving the keyboard state alone); the matches go to the keyboard hook's queueing operations.
//
// Thread: main only. OnKeyDown allocates nothing on ordinary keys.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/Hooks/TypedTextSeam.h"
#include "Input/TypedText/CharacterTypes.h"
#include "Input/TypedText/TypedTextCandidates.h"
#include "Input/TypedText/WordTracker.h"
#include "Settings/InputSettings.h"

namespace vn::config {
struct Settings;
}

namespace vn::input {

class IKeyTranslator {
public:
    virtual ~IKeyTranslator() = default;
    // The units the key gives with Shift as given and the current Caps Lock toggle, in the foreground
    // window's keyboard layout, without changing the keyboard state; 0 or less when none (a dead key,
    // a navigation or function key).
    virtual int Translate(std::uint32_t virtualKey, std::uint32_t scanCode, bool shift,
                          std::span<char16_t, 8> units) const = 0;
};

class NullKeyTranslator final : public IKeyTranslator {
public:
    int Translate(std::uint32_t, std::uint32_t, bool, std::span<char16_t, 8>) const override { return 0; }
};

// The platform's translator (ToUnicodeEx on Windows; none in the native build).
const IKeyTranslator& PlatformKeyTranslator();

struct BoundarySwitches {
    bool space = true;
    bool tab = true;
    bool enter = true;
    bool punctuation = true;
};

enum class CorrectionState : std::uint8_t { Idle = 0, Correcting = 1, Undoing = 2 };

class TypedTextTracker final : public ITypedTextTracker {
public:
    static constexpr std::chrono::seconds kUndoWindow{10};

    TypedTextTracker(const IKeyTranslator& translator, const ICharacterTypes& types, ITypedTextQueue& queue);

    // The abbreviations of every text_expansion trigger (with their case forms when they follow case),
    // when text expansion is on; also copies reset_on_focus_inside_window.
    void LoadExpansionPatterns(const config::Settings& settings);
    void SetExpansionPatterns(std::vector<std::u16string> patterns);
    void SetBoundarySwitches(const BoundarySwitches& switches) noexcept { switches_ = switches; }
    // The list is kept only when autocorrect is enabled.
    void ConfigureAutocorrect(const config::AutocorrectSettings& settings,
                              std::shared_ptr<const AutocorrectList> list);
    void SetQueue(ITypedTextQueue& queue) noexcept { queue_ = &queue; }

    // ITypedTextTracker
    bool Active() const override { return ExpansionActive() || list_ != nullptr; }
    void Reset() override;
    void NoteInjectedKey(std::uint32_t virtualKey, char16_t character) override;
    bool OnKeyDown(std::uint32_t virtualKey, std::uint32_t scanCode, config::ModifierBits modifiers,
                   InputTime now) override;
    void OnReplacementCompleted(InputTime now, bool applied) override;

    bool ExpansionActive() const noexcept { return !patterns_.empty(); }
    const std::shared_ptr<const AutocorrectList>& List() const noexcept { return list_; }
    const config::AutocorrectSettings& AutocorrectSettings() const noexcept { return autocorrect_; }
    const std::vector<std::u16string>& FoldedExcludedApps() const noexcept { return excludedApps_; }
    bool ResetOnFocusInsideWindow() const noexcept { return resetOnFocusInsideWindow_; }
    const WordTracker& Words() const noexcept { return word_; }
    std::u16string_view ExpansionBuffer() const noexcept { return buffer_; }
    CorrectionState State() const noexcept { return state_; }
    bool UndoArmed() const noexcept { return undoArmed_; }

private:
    std::optional<ExpansionCandidate> TakeExpansionCandidate(BoundaryKind kind, char16_t character) noexcept;
    void AppendToBuffer(char16_t unit) noexcept;
    void ClearBuffer() noexcept {
        buffer_.clear();
        bufferOverflow_ = false;
    }
    void LoseWord() noexcept;  // not fresh, correction idle, undo disarmed
    bool TryStartCorrection(const WordCandidate& candidate, BoundaryKind kind, char16_t character);
    void RecordPendingCorrection(const CorrectionCandidate& candidate);

    const IKeyTranslator* translator_;
    const ICharacterTypes* types_;
    ITypedTextQueue* queue_;

    std::vector<std::u16string> patterns_;
    std::size_t longestPattern_ = 0;
    bool resetOnFocusInsideWindow_ = false;
    BoundarySwitches switches_;
    std::u16string buffer_;
    bool bufferOverflow_ = false;

    std::shared_ptr<const AutocorrectList> list_;
    config::AutocorrectSettings autocorrect_;
    std::vector<std::u16string> excludedApps_;
    WordTracker word_;

    // The correction in progress and the last one, for undo.
    CorrectionState state_ = CorrectionState::Idle;
    bool undoArmed_ = false;
    InputTime completionTime_{};
    std::array<char16_t, WordTracker::kCapacity> lastTyped_{};
    std::uint8_t lastTypedLength_ = 0;
    char16_t lastApostrophe_ = 0;
    std::uint32_t lastEntry_ = 0;
    CorrectionCaseForm lastCaseForm_ = CorrectionCaseForm::AsStored;
    BoundaryKind lastKind_ = BoundaryKind::Space;
    char16_t lastCharacter_ = 0;
    bool undoAllowed_ = false;
    std::size_t correctionLength_ = 0;
};

// !  ,  .  ?  and the Arabic, CJK and full-width forms.
bool IsPunctuationBoundary(char16_t unit) noexcept;

}  // namespace vn::input
