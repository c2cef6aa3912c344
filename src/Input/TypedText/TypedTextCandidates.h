#pragma once
// What the typed-text tracker hands to the keyboard hook's queueing operations when a word or an
// abbreviation ends, and the seam through which it hands them over.
//
// Thread: main (inside the keyboard hook).
#include <cstdint>
#include <string_view>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/Injection/PendingExpansionBoundary.h"

namespace vn::input {

struct ExpansionCandidate {
    std::u16string_view abbreviation;
    BoundaryKind kind = BoundaryKind::Space;
    char16_t character = 0;  // the space or punctuation mark; 0 for Tab and Enter
};

// Why an ended word may not be corrected.
enum class WordIneligibility : std::uint8_t {
    None = 0,
    NotFresh = 1,     // did not start at a known word start
    Edited = 2,       // put back by an undo
    HasDigit = 3,
    TooShort = 4,     // fewer than 2 units
    Overflowed = 5,   // longer than 64 units
    ApostropheBeforeMarkOrDigit = 6
};

struct WordCandidate {
    std::u16string_view word;  // points at the tracker's snapshot
    char16_t trailingApostrophe = 0;
    bool eligible = false;
    bool overflow = false;
    WordIneligibility reason = WordIneligibility::None;
};

struct CorrectionCandidate {
    bool undo = false;
    std::u16string_view word;
    char16_t trailingApostrophe = 0;
    std::uint32_t entry = 0;
    CorrectionCaseForm caseForm = CorrectionCaseForm::AsStored;
    BoundaryKind kind = BoundaryKind::Space;
    char16_t character = 0;
};

// The keyboard hook's queueing operations: true when a match event was queued (the key is then
// swallowed and typing begins).
class ITypedTextQueue {
public:
    virtual ~ITypedTextQueue() = default;
    virtual bool TryQueueTextExpansionMatch(const ExpansionCandidate& candidate) = 0;
    virtual bool TryQueueAutocorrectMatch(const CorrectionCandidate& candidate) = 0;
};

class NullTypedTextQueue final : public ITypedTextQueue {
public:
    bool TryQueueTextExpansionMatch(const ExpansionCandidate&) override { return false; }
    bool TryQueueAutocorrectMatch(const CorrectionCandidate&) override { return false; }
};

}  // namespace vn::input
