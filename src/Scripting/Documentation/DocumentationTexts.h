#pragma once
// Every English documentation text by string id, sorted, as constant data: the builtins' texts (from
// Builtins.def) and the named constants' (from Constants.def). The Windows build puts the same texts
// into the en-US string table at the same ids; translations are checked against these.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "Scripting/Builtins/BuiltinDocRows.h"
#include "Scripting/Documentation/ConstantDocRows.h"

namespace vn::scripting::documentation {

struct Text {
    std::uint32_t id;
    std::u16string_view text;
};

// The blocks of ids documentation texts may use.
inline constexpr std::uint32_t kFirstBuiltinTextId = 8192;
inline constexpr std::uint32_t kLastBuiltinTextId = builtin_doc::TextIdBase(builtin_doc::kHighestTextNumber) + 31;
inline constexpr std::uint32_t kFirstConstantTextId = 24576;
inline constexpr std::uint32_t kLastConstantTextId = 25605;

constexpr std::size_t CountTexts() {
    std::size_t count = std::size(constant_doc::kGroupTexts) + std::size(constant_doc::kMemberTexts);
    for (const builtin_doc::Row& row : builtin_doc::kRows) count += 2 + row.parameters.size();
    return count;
}

constexpr auto SortedTexts() {
    std::array<Text, CountTexts()> texts{};
    std::size_t n = 0;
    for (const builtin_doc::Row& row : builtin_doc::kRows) {
        const std::uint32_t base = builtin_doc::TextIdBase(row.textNumber);
        texts[n++] = {base, row.description};
        texts[n++] = {base + 1, row.resultText};
        for (std::uint32_t i = 0; i < row.parameters.size(); ++i) texts[n++] = {base + 2 + i, row.parameters[i].text};
    }
    for (const constant_doc::GroupText& group : constant_doc::kGroupTexts) texts[n++] = {group.id, group.text};
    for (const constant_doc::MemberText& member : constant_doc::kMemberTexts) texts[n++] = {member.id, member.text};
    std::sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.id < b.id; });
    return texts;
}

inline constexpr auto kTexts = SortedTexts();

constexpr bool IdsDistinctAndInTheirBlocks() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        const std::uint32_t id = kTexts[i].id;
        const bool builtin = id >= kFirstBuiltinTextId && id <= kLastBuiltinTextId;
        const bool constant = id >= kFirstConstantTextId && id <= kLastConstantTextId;
        if (!builtin && !constant) return false;
        if (i > 0 && kTexts[i - 1].id == id) return false;
    }
    return true;
}
static_assert(IdsDistinctAndInTheirBlocks(), "documentation ids are distinct and lie in their blocks");
// Builtin blocks (2 + at most 30 parameters) never reach into one another; constant ids are the
// group table's, which keeps 32 ids per group.
static_assert(std::ranges::all_of(builtin_doc::kRows, [](const builtin_doc::Row& row) { return row.parameters.size() <= 30; }),
              "a builtin has at most 30 parameters: its texts fill one block of 32 ids");

// The English text at id, or an empty view.
constexpr std::u16string_view EnglishTextAt(std::uint32_t id) noexcept {
    const auto* it = std::lower_bound(kTexts.begin(), kTexts.end(), id,
                                      [](const Text& text, std::uint32_t wanted) { return text.id < wanted; });
    return it != kTexts.end() && it->id == id ? it->text : std::u16string_view();
}

}  // namespace vn::scripting::documentation
