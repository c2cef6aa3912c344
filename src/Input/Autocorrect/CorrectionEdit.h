#pragma once
// What a correction or its undo sends: how many characters to erase with Backspace and which text to
// type after them. Only the part after the common prefix of what the screen shows and what is wanted is
// replaced, backed off to a whole character so that an accent or a joiner is never split from its base.
//
// Thread: any; pure.
#include <cstdint>
#include <string>
#include <string_view>

#include "Input/Autocorrect/AutocorrectList.h"

namespace vn::input {

struct CorrectionEdit {
    std::size_t eraseCount = 0;  // code points
    std::u16string text;
    bool operator==(const CorrectionEdit&) const = default;
};

// The core on two texts: `shown` is on screen, `wanted` should be; `extraErase` characters typed after
// the shown text (the boundary after an undone correction) are erased too.
CorrectionEdit BuildTextEdit(std::u16string_view shown, std::u16string_view wanted, std::size_t extraErase,
                             const ICharacterTypes& types);

// For a correction the screen shows the typed word and the correction is wanted; for an undo the screen
// shows the correction followed by the boundary character, and the typed word is wanted. A trailing
// apostrophe is appended to both.
CorrectionEdit BuildCorrectionEdit(const AutocorrectList& list, std::uint32_t entry, CorrectionCaseForm caseForm,
                                   std::u16string_view typedWord, char16_t trailingApostrophe, bool undo);

}  // namespace vn::input
