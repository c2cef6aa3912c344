#include "Scripting/ScriptConstants.h"

#include <iterator>

namespace vn::scripting {
namespace {

constexpr std::string_view GroupPart(std::string_view name) {
    const auto dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

// Constants.def's invariants, checked where they are written: the members of a group stand together
// after their group row, groups in table order; names and values are as documented.
constexpr bool ConstantsFollowGroups() {
    std::size_t group = 0;  // every group has members, so the next constant's group is this or the next
    for (const ScriptConstant& constant : kScriptConstants) {
        const std::string_view part = GroupPart(constant.name);
        if (part == kScriptConstantGroups[group].name) continue;
        if (&constant == kScriptConstants || ++group == std::size(kScriptConstantGroups) ||
            part != kScriptConstantGroups[group].name)
            return false;
    }
    return group + 1 == std::size(kScriptConstantGroups);
}
static_assert(ConstantsFollowGroups(), "constants stand group by group, in group-table order");

constexpr bool NamesUniqueAndValuesInRange() {
    for (std::size_t i = 0; i < std::size(kScriptConstants); ++i) {
        if (kScriptConstants[i].value < 0 || kScriptConstants[i].value > 256) return false;
        for (std::size_t k = i + 1; k < std::size(kScriptConstants); ++k)
            if (kScriptConstants[i].name == kScriptConstants[k].name) return false;
    }
    return true;
}
static_assert(NamesUniqueAndValuesInRange(), "constant names are unique and values lie in 0..256");

bool SameName(std::string_view constantName, std::string_view name) { return constantName == name; }
bool SameName(std::string_view constantName, std::u16string_view name) {
    if (constantName.size() != name.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (static_cast<char16_t>(static_cast<unsigned char>(constantName[k])) != name[k]) return false;
    return true;
}

template <typename Name>
std::optional<std::int64_t> FindByName(Name name) {
    for (const ScriptConstant& constant : ScriptConstants())
        if (SameName(constant.name, name)) return constant.value;
    return std::nullopt;
}

}  // namespace

const ScriptConstantList& ScriptConstants() {
    // One-time, thread-safe initialisation of a function-local static; a failed build (memory
    // exhausted) is tried again by the next call.
    static const ScriptConstantList constants(std::begin(kScriptConstants), std::end(kScriptConstants));
    return constants;
}

std::span<const ScriptConstantGroup> ScriptConstantGroups() noexcept { return kScriptConstantGroups; }

std::optional<std::int64_t> FindScriptConstant(std::string_view name) { return FindByName(name); }
std::optional<std::int64_t> FindScriptConstant(std::u16string_view name) { return FindByName(name); }

std::uint32_t ConstantDocumentationId(std::span<const ScriptConstant> constants, std::string_view name) {
    const std::string_view groupPart = GroupPart(name);
    if (groupPart.empty()) return 0;  // no dot, or nothing before it: no group matches
    const ScriptConstantGroup* group = nullptr;
    for (const ScriptConstantGroup& row : kScriptConstantGroups)
        if (row.name == groupPart) group = &row;
    if (group == nullptr || group->documentsMembers == 0) return 0;
    std::uint32_t position = 0;
    for (const ScriptConstant& constant : constants) {
        if (GroupPart(constant.name) != groupPart) continue;
        if (constant.name == name) return group->documentationId + 1 + position;
        ++position;
    }
    return 0;
}

}  // namespace vn::scripting
