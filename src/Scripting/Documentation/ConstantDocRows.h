#pragma once
// The English documentation of the named constants as Constants.def writes it, and its checks: every
// group carries its text; a group that documents its members has a text on each member, at the id
// the group's id + 1 + the member's position; a group that does not (VirtualKey) has none on any.
#include <array>
#include <cstdint>
#include <string_view>

#include "Scripting/Builtins/BuiltinDocChecks.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting::constant_doc {

struct GroupText {
    std::string_view group;
    std::uint32_t id;
    std::u16string_view text;
};

struct MemberText {
    std::string_view name;  // "Group.Member"
    std::uint32_t id;
    std::u16string_view text;
};

inline constexpr GroupText kGroupTexts[] = {
#define VN_CONSTANT_GROUP(group, documentationId, documentsMembers, text) {#group, documentationId, u"" text},
#define VN_CONSTANT(group, member, value, ...)
#include "Scripting/Constants.def"
#undef VN_CONSTANT
#undef VN_CONSTANT_GROUP
};

#define VN_DOC_CONSTANT_MEMBER(group, member, id, text) {#group "." #member, id, u"" text},
inline constexpr MemberText kMemberTexts[] = {
#define VN_CONSTANT_GROUP(group, documentationId, documentsMembers, text)
#define VN_CONSTANT(group, member, value, ...) __VA_OPT__(VN_DOC_CONSTANT_MEMBER(group, member, __VA_ARGS__))
#include "Scripting/Constants.def"
#undef VN_CONSTANT
#undef VN_CONSTANT_GROUP
};
#undef VN_DOC_CONSTANT_MEMBER

constexpr bool GroupTextsFit() {
    if (std::size(kGroupTexts) != std::size(kScriptConstantGroups)) return false;
    for (std::size_t i = 0; i < std::size(kGroupTexts); ++i)
        if (kGroupTexts[i].group != kScriptConstantGroups[i].name ||
            kGroupTexts[i].id != kScriptConstantGroups[i].documentationId ||
            !builtin_doc::TextFits(kGroupTexts[i].text))
            return false;
    return true;
}
static_assert(GroupTextsFit(), "every constant group carries a text of 1 to 2,047 UTF-16 units");

// Walks the constants in order beside the member texts: each member of a documenting group takes the
// next member text, which must name it and stand at the group's id + 1 + its position.
constexpr bool MemberTextsMatchTheirGroups() {
    std::size_t next = 0;
    std::string_view group;
    std::uint32_t position = 0;
    for (const ScriptConstant& constant : kScriptConstants) {
        const std::string_view part = constant.name.substr(0, constant.name.find('.'));
        position = part == group ? position + 1 : 0;
        group = part;
        std::size_t row = std::size(kScriptConstantGroups);
        for (std::size_t i = 0; i < std::size(kScriptConstantGroups); ++i)
            if (kScriptConstantGroups[i].name == part) row = i;
        if (row == std::size(kScriptConstantGroups)) return false;
        const bool documented = next < std::size(kMemberTexts) && kMemberTexts[next].name == constant.name;
        if (documented != (kScriptConstantGroups[row].documentsMembers != 0)) return false;
        if (!documented) continue;
        if (kMemberTexts[next].id != kScriptConstantGroups[row].documentationId + 1 + position) return false;
        if (!builtin_doc::TextFits(kMemberTexts[next].text)) return false;
        ++next;
    }
    return next == std::size(kMemberTexts);
}
static_assert(MemberTextsMatchTheirGroups(),
              "each member of a documenting group (and no other) carries its text, at group id + 1 + position");

}  // namespace vn::scripting::constant_doc
