#pragma once
// The texts of the default seed that the user reads: the names of its gestures, groups and actions, the
// actions' category and the shrug abbreviation. The seed holds only these values; whoever applies it
// turns each into text in the user interface language.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Base/Strings/StringId.h"

namespace vn::config {

enum class DefaultSeedText : std::uint32_t {
#define VN_SEED_TEXT(name, stringId) name,
#include "Settings/Seed/DefaultSeedText.def"
#undef VN_SEED_TEXT
};

inline constexpr base::StringId kDefaultSeedTextIds[] = {
#define VN_SEED_TEXT(name, stringId) base::StringId::stringId,
#include "Settings/Seed/DefaultSeedText.def"
#undef VN_SEED_TEXT
};

inline constexpr std::size_t kDefaultSeedTextCount = std::size(kDefaultSeedTextIds);
static_assert(kDefaultSeedTextCount == 139);

// The string-table id of a value; 0 for a value outside the table.
constexpr unsigned DefaultSeedTextStringId(DefaultSeedText value) noexcept {
    const auto index = static_cast<std::uint32_t>(value);
    return index < kDefaultSeedTextCount ? static_cast<unsigned>(kDefaultSeedTextIds[index]) : 0u;
}

}  // namespace vn::config
