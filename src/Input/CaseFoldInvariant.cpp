/*
 * Allocates a string of the text's length and lets FoldCaseInvariantInto fill it.
 */
#include "Input/CaseFoldInvariant.h"

namespace vn::input {

std::u16string FoldCaseInvariant(std::u16string_view text) {
    std::u16string folded(text.size(), u'\0');
    FoldCaseInvariantInto(text, folded);
    return folded;
}

}  // namespace vn::input
