#include <windows.h>

#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/ListChoiceModel.h"

namespace vn::scripting {

bool ListItemContainsFilter(std::u16string_view item, std::u16string_view filter) {
    // FIND_FROMSTART | NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE | LINGUISTIC_IGNOREDIACRITIC |
    // LINGUISTIC_IGNORECASE: what a user types matches whatever the item's case, accents or width.
    constexpr DWORD kFlags = FIND_FROMSTART | NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE | LINGUISTIC_IGNOREDIACRITIC |
                             LINGUISTIC_IGNORECASE;
    static_assert(kFlags == 0x430030);
    return ::FindNLSStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, base::AsWide(item).data(), static_cast<int>(item.size()),
                             base::AsWide(filter).data(), static_cast<int>(filter.size()), nullptr, nullptr, nullptr,
                             0) >= 0;
}

}  // namespace vn::scripting
