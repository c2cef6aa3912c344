#pragma once
// The documentation catalogue of the builtins: for each of the 417, in runtime-table order, its name,
// category, parameter types and names, result type and the string id of its first text. The script
// editor copies it (adding the builtins of connected plugins) for completion lists and call tips;
// the plugin host reads only the category list, to refuse a plugin prefix that would collide.
//
// Thread: any. Each list is built once on first use (concurrent first callers wait for that one
// build; a build that fails, memory exhausted, is tried again by the next call) and read-only after.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Scripting/Builtins/BuiltinCategories.h"

namespace vn::scripting {

// Texts are views of the program's constant text; a row owns only its two lists, which stay empty
// (unallocated) for a builtin without parameters.
struct BuiltinDoc {
    std::string_view name;
    std::string_view category;                  // an entry of BuiltinCategoryNames, or empty
    std::vector<std::uint8_t> parameterTypes;   // TypeCode values, code for code the runtime table's
    std::vector<std::string_view> parameterNames;
    std::uint8_t flag;                          // 0 or 1, carried with the row
    std::uint32_t textIdBase;                   // description; result at + 1, parameter i at + 2 + i; 0: no texts
    std::uint8_t returnType;                    // TypeCode
};

using BuiltinDocCatalogue = std::vector<BuiltinDoc>;

// The same list on every call.
const BuiltinDocCatalogue& BuildBuiltinDocCatalogue();
// The 29 category names in their fixed order, viewing kBuiltinCategoryNames' text.
const std::vector<BuiltinCategory>& BuiltinCategoryNames();
// The category's entry of that list for a builtin name, or the empty view.
std::string_view CategoryOfBuiltin(std::string_view name) noexcept;

}  // namespace vn::scripting
