// The native build has no regional settings to read: the en-US preset stands in for the user's.
#include "Builtins/String/Culture.h"

namespace vn::scripting {

const ICulture& PlatformCulture() { return PresetCulture::EnglishUnitedStates(); }

}  // namespace vn::scripting
