// The toml++ implementation, compiled once for the whole program (every other file includes the
// declarations only, see TOML_HEADER_ONLY in the build).
#define TOML_IMPLEMENTATION
#include "Settings/Toml.h"
