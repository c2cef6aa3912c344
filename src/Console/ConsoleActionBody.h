#pragma once
// The action a script typed in the console runs as.
// Thread: any.
#include <optional>
#include <string_view>

#include "Settings/Action.h"

namespace vn::app {

// The text without its leading and trailing blanks, tabs, CRs and LFs; for the engine "script" a ";" is
// appended unless it ends with ";" or "}". Nothing when only blanks are left.
std::optional<config::ActionBody> MakeConsoleActionBody(std::u16string_view text, std::string_view engine);

}  // namespace vn::app
