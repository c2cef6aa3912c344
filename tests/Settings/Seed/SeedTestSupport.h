#pragma once
// The English seed texts, as the program's callback gives them when the interface is in English.
#include <string>

#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"
#include "Settings/Seed/DefaultSeed.h"

namespace vn::config::testing {

inline std::string EnglishSeedText(DefaultSeedText value) {
    return base::Utf16ToUtf8(base::EnglishText(DefaultSeedTextStringId(value)));
}

// Default settings with the whole seed merged in, English texts.
inline Settings SeededDefaults() {
    Settings settings;
    ApplyDefaultSeed(settings, 0, EnglishSeedText);
    return settings;
}

}  // namespace vn::config::testing
