/*
 * Looks documentation up by id: the English comes from a sorted compile-time table and serves the
 * localized lookup as its default.
 */
#include "Scripting/Documentation/DocumentationText.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/Documentation/DocumentationTexts.h"

namespace vn::scripting {

std::u16string_view DocumentationEnglishText(std::uint32_t id) noexcept { return documentation::EnglishTextAt(id); }

std::u16string LoadDocumentationText(std::uint32_t id) {
    const std::u16string_view english = DocumentationEnglishText(id);
    // An id without English text ends here, before any localized lookup.
    if (english.empty()) return {};
    return base::LoadLocalizedString(id, english, static_cast<int>(builtin_doc::kMaxTextUnits) + 1);
}

}  // namespace vn::scripting
