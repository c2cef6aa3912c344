// The native build folds through the settings' stand-in case mapper (simple one-to-one pairs), which
// is what the portable tests of the group matching need.
#include <algorithm>

#include "Input/CaseFoldInvariant.h"
#include "Settings/CaseMapper.h"

namespace vn::input {

bool FoldCaseInvariantInto(std::u16string_view text, std::span<char16_t> destination) {
    if (destination.size() < text.size()) return false;
    if (!text.empty()) {
        const std::size_t written = config::PlatformCaseMapper().Map(config::CaseMapping::Lower, std::u16string_view(u""),
                                                                     text, destination.first(text.size()));
        if (written == text.size()) return true;
    }
    std::copy(text.begin(), text.end(), destination.begin());
    return text.empty();
}

}  // namespace vn::input
