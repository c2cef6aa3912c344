#pragma once
// Snippets by name, in the settings snapshot current at the call: exact, case-sensitive, byte for byte
// against the UTF-8 name; the first of several wins, with a System line naming the builtin and the name.
//
// Thread: any run thread; the snapshot is immutable and shared.
#include <optional>
#include <string_view>

#include "Settings/Action.h"
#include "Settings/Settings.h"

namespace vn::scripting {

// A copy of the first matching snippet's body, or nothing.
std::optional<config::ActionBody> FindSnippetByName(std::u16string_view callerName, std::u16string_view name,
                                                    const config::Settings& settings);
// In the current settings snapshot (the defaults when none is loaded: no snippets).
std::optional<config::ActionBody> FindSnippetByName(std::u16string_view callerName, std::u16string_view name);

}  // namespace vn::scripting
