#pragma once
// The builtin table a dry run runs against: the runtime table's rows in the same order, with the same
// names, counts and Real masks (compiled calls index it as they index the runtime table), but every
// handler replaced. A builtin on the allow list gets the handler the list names: a simulated one that
// acts on the run's world only, or, for builtins that only compute, the real one. Every other builtin
// fails with "not available in the sandbox".
//
// Thread: any; built once on first use and read-only afterwards.
#include <string_view>

#include "Scripting/Builtins/BuiltinTable.h"

namespace vn::sandbox {

inline constexpr std::size_t kAllowedBuiltinCount = 187;

// The handler the allow list names for the builtin; null for a builtin not on it.
scripting::BuiltinHandler SandboxAllowList(std::string_view name);

const scripting::BuiltinTable& BuildSandboxCatalogue();

}  // namespace vn::sandbox
