/*
 * Turns two texts into a tail edit that starts at a character boundary; a correction and its undo
 * share one routine with the texts swapped.
 */
#include "Input/Autocorrect/CorrectionEdit.h"

namespace vn::input {

CorrectionEdit BuildTextEdit(std::u16string_view shown, std::u16string_view wanted, std::size_t extraErase,
                             const ICharacterTypes& types) {
    // For shown "teh" and wanted "the", i stops at 1, so two code points are erased and "he" is
    // typed.
    std::size_t i = 0;
    while (i < shown.size() && i < wanted.size() && shown[i] == wanted[i]) ++i;
    // The end of a text counts as a boundary, but a cut right after a zero-width joiner (U+200D)
    // is refused.
    const auto boundaryAt = [&](std::u16string_view text, std::size_t at) {
        return at >= text.size() || StartsCharacter(text[at], types);
    };
    while (i > 0 && !(boundaryAt(shown, i) && boundaryAt(wanted, i) && shown[i - 1] != 0x200D)) --i;
    return {CountCodePoints(shown.substr(i)) + extraErase, std::u16string(wanted.substr(i))};
}

CorrectionEdit BuildCorrectionEdit(const AutocorrectList& list, std::uint32_t entry, CorrectionCaseForm caseForm,
                                   std::u16string_view typedWord, char16_t trailingApostrophe, bool undo) {
    std::u16string correction = list.GetCorrection(entry, caseForm);
    std::u16string typed(typedWord);
    if (trailingApostrophe != 0) {
        correction += trailingApostrophe;
        typed += trailingApostrophe;
    }
    if (undo) return BuildTextEdit(correction, typed, 1, list.CharacterTypes());
    return BuildTextEdit(typed, correction, 0, list.CharacterTypes());
}

}  // namespace vn::input
