#pragma once
// The named script constants (SnapPosition.Left, KnownFolder.CommonStartup): dotted names that the
// compilers turn into Integer values at compile time, and the groups with their documentation ids
// for the script editor. Expanded from Constants.def.
//
// Thread: any. The constant list is built once on first use (concurrent first callers wait) and
// read-only afterwards; the group table is constant data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vn::scripting {

struct ScriptConstant {
    std::string_view name;  // static ASCII text, "Group.Member"
    std::int64_t value;     // 0 to 256, given to scripts as an Integer
};

struct ScriptConstantGroup {
    std::string_view name;
    std::uint32_t documentationId;  // the group's description; member i's is documentationId + 1 + i
    std::uint8_t documentsMembers;  // 0 when only the group is described
};

inline constexpr ScriptConstant kScriptConstants[] = {
#define VN_CONSTANT_GROUP(group, documentationId, documentsMembers, text)
#define VN_CONSTANT(group, member, value, ...) {#group "." #member, value},
#include "Scripting/Constants.def"
#undef VN_CONSTANT
#undef VN_CONSTANT_GROUP
};
static_assert(std::size(kScriptConstants) == 282);

inline constexpr ScriptConstantGroup kScriptConstantGroups[] = {
#define VN_CONSTANT_GROUP(group, documentationId, documentsMembers, text) {#group, documentationId, documentsMembers},
#define VN_CONSTANT(group, member, value, ...)
#include "Scripting/Constants.def"
#undef VN_CONSTANT
#undef VN_CONSTANT_GROUP
};
static_assert(std::size(kScriptConstantGroups) == 19);

using ScriptConstantList = std::vector<ScriptConstant>;

// All 282 constants, group by group in group-table order.
const ScriptConstantList& ScriptConstants();
std::span<const ScriptConstantGroup> ScriptConstantGroups() noexcept;

// The value of a constant by its whole dotted name, exact and case-sensitive (SnapPosition.left is
// not one); nothing when the name is no constant, so the compiler treats it as any other name.
std::optional<std::int64_t> FindScriptConstant(std::string_view name);
std::optional<std::int64_t> FindScriptConstant(std::u16string_view name);

// The string id of a constant's own description, or 0 when it has none (its group documents no
// members, or the name is no constant): the editor then shows the group's description.
std::uint32_t ConstantDocumentationId(std::span<const ScriptConstant> constants, std::string_view name);

namespace constants_detail {
void NoSuchScriptConstant();  // never defined: naming a missing constant fails the build
}

// A constant's value for C++ code that compares against it: ScriptConstantValue("SnapPosition.Left").
consteval std::int64_t ScriptConstantValue(std::string_view name) {
    for (const ScriptConstant& constant : kScriptConstants)
        if (constant.name == name) return constant.value;
    constants_detail::NoSuchScriptConstant();
    return 0;
}

}  // namespace vn::scripting
