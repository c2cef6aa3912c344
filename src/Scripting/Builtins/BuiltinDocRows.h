#pragma once
// The documentation of each builtin as Builtins.def writes it, expanded into constant rows that
// BuiltinDocChecks.h has checked: the source of the catalogue and of the English documentation texts.
#include <array>

#include "Scripting/Builtins/BuiltinDocChecks.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting::builtin_doc {

namespace builtin_doc_parameters {
#define VN_PARAM VN_DOC_PARAM_ENTRY
#define VN_BUILTIN VN_DOC_CHECKED_PARAMETERS
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
#undef VN_PARAM
}  // namespace builtin_doc_parameters

// Sized by the runtime table's count (one row each): clang deduces no array of 417 elements.
inline constexpr std::array<Row, kBuiltinCount> kRows = {
#define VN_BUILTIN VN_DOC_ROW
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
};
static_assert(TextNumbersDistinct(kRows), "two builtins share a text number");

}  // namespace vn::scripting::builtin_doc
