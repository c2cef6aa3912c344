#pragma once
// The default seed's texts in the user interface language, for ApplyDefaultSeed.
#include <string>

#include "Settings/Seed/DefaultSeedText.h"

namespace vn::app {

// The string-table text of the value in the user interface language (falling back through the
// string tables as every text does), in UTF-8. Empty for a value outside the seed's table, or when no
// table holds the text: the seed supplies no text of its own.
std::string LoadSeedText(config::DefaultSeedText value);

}  // namespace vn::app
