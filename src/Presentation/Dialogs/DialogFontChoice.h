#pragma once
// Which face the dialogs use: the configured UI face with a per-language substitute for the default
// face, and the embedded Manrope faces when the language and every text of the dialog suit them.
#include <string>
#include <string_view>
#include <vector>

#include "Presentation/Dialogs/DialogModel.h"

namespace vn::app::dialogs {

inline constexpr std::u16string_view kDefaultUiFace = u"Segoe UI";
inline constexpr std::u16string_view kManropeFace = u"Manrope";

// "Segoe UI" (any case) becomes the system face of Japanese, Korean and Chinese user interfaces;
// everything else is returned unchanged.
std::u16string ResolveUiFontFace(std::u16string_view configuredFace, std::u16string_view localeName);

// The configured face is the default one and the language is none of ar, ja, ko, zh.
bool ShouldUseManropeFont(std::u16string_view configuredFace, std::u16string_view localeName);

// Every character of the title and of the rows' texts, details and button texts lies in the ranges
// the embedded faces cover (Latin, combining marks, Greek, Cyrillic, general punctuation, currency).
bool TextsFitManrope(std::u16string_view title, const std::vector<DialogRow>& rows);
// Every character of the text lies in those ranges.
bool TextFitsManrope(std::u16string_view text);

}  // namespace vn::app::dialogs
