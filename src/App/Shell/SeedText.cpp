/*
 * Maps a seed value to its string id, loads the localized text and converts it to UTF-8; an id of
 * 0 skips the load.
 */
#include "App/Shell/SeedText.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"

namespace vn::app {

std::string LoadSeedText(config::DefaultSeedText value) {
    const unsigned id = config::DefaultSeedTextStringId(value);
    if (id == 0) return {};
    constexpr int kBufferUnits = 256;  // a seed text is a short name
    const std::u16string text = base::LoadLocalizedString(id, std::u16string_view{}, kBufferUnits);
    return text.empty() ? std::string() : base::Utf16ToUtf8(text);
}

}  // namespace vn::app
