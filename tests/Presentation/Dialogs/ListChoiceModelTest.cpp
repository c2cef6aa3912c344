/*
 * Checks the logic behind a filtered list, the rows of the script prompts and the turn that
 * prompts take, without opening a window. A filter yields indices into the items; the model keeps
 * them as its visible list and holds the selection as a position in that list, so a selected row
 * has to be mapped back to its item. The gate test uses real threads, and its joins return only if
 * the waits end.
 */
#include "Presentation/Dialogs/ListChoiceModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Presentation/Dialogs/ScriptPromptGate.h"
#include "Presentation/Dialogs/ScriptPrompts.h"

namespace vn::scripting {
namespace {

using app::dialogs::ListKey;
using Indices = std::vector<std::uint32_t>;

// An empty filter keeps even the empty item 2, while the other filters drop it. Matching ignores
// case, accents and character width: "resume" finds the accented item 0, and "e" finds item 5 by
// its accented letters.
TEST(ListChoiceModel, FilterKeepsTheMatchingNonEmptyItemsInOrder) {
    const std::vector<std::u16string> items{u"R\u00E9sum\u00E9.docx", u"RESUME", u"", u"notes", u"ab", u"\u00C9t\u00E9"};
    const struct {
        std::u16string_view filter;
        Indices expected;
    } kCases[] = {
        {u"", {0, 1, 2, 3, 4, 5}},
        {u"resume", {0, 1}},
        {u"e", {0, 1, 3, 5}},
        {u"\uFF21\uFF22", {4}},  // full-width A B
        {u"zzz", {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.filter.begin(), row.filter.end()));
        EXPECT_EQ(FilterItemIndices(items, row.filter), row.expected);
    }
}

// Letters, digits and spaces pass; a hyphen, dot, tab or underscore does not. A space in the
// search is matched literally, so "ab" is not found in "a b".
TEST(ListChoiceModel, PlainAsciiTextAndItsCaseFreeSearch) {
    EXPECT_TRUE(IsPlainAsciiText(u"Paint 3D version 10"));
    EXPECT_TRUE(IsPlainAsciiText(u""));
    for (const std::u16string_view other : {u"a-b", u"a.b", u"a\tb", u"R\u00E9sum\u00E9", u"\uFF21", u"a_b"})
        EXPECT_FALSE(IsPlainAsciiText(other));
    const struct {
        std::u16string_view item, filter;
        bool found;
    } kCases[] = {
        {u"Calculator", u"CALC", true}, {u"Paint 3D", u"t 3", true}, {u"notepad", u"PAD", true},
        {u"Notepad", u"pads", false},   {u"a b", u"ab", false},       {u"ab", u"a b", false},
        {u"Z9", u"z9", true},           {u"abc", u"abd", false},
    };
    for (const auto& row : kCases) EXPECT_EQ(ContainsIgnoringAsciiCase(row.item, row.filter), row.found);
}

TEST(ListChoiceModel, SelectionFollowsTheMode) {
    ListChoiceModel model;
    model.items = {u"Calculator", u"Paint", u"Notepad"};
    // "pa" also matches inside Notepad, leaving items 1 and 2. Position 0 of the visible list is
    // therefore item 1.
    model.SetFilter(u"pa");
    EXPECT_EQ(model.visible, (Indices{1, 2}));
    EXPECT_EQ(model.selection, 0);
    EXPECT_EQ(model.SelectedItem(), 1);
    model.SetFilter(u"x");
    EXPECT_EQ(model.selection, -1);
    EXPECT_EQ(model.SelectedItem(), -1);
    // In this mode a filter that matches all three items still selects nothing.
    model.mode = ListChoiceModel::Mode::Text;
    model.SetFilter(u"");
    EXPECT_EQ(model.selection, -1);
}

// Without a selection (-1), Up and PageUp start at the last row, Down and PageDown at the first.
// Moves stop at the ends, a page of 0 moves one row, and an empty list gives -1. The largest page
// size must not overflow when added to row 1: the result is 4.
TEST(ListChoiceModel, NavigationKeys) {
    const struct {
        ListKey key;
        std::int32_t current, count, page, expected;
    } kCases[] = {
        {ListKey::Up, -1, 5, 3, 4},      {ListKey::Down, -1, 5, 3, 0},     {ListKey::PageUp, -1, 5, 3, 4},
        {ListKey::PageDown, -1, 5, 3, 0}, {ListKey::Up, 7, 5, 3, 4},        {ListKey::Up, 2, 5, 3, 1},
        {ListKey::Up, 0, 5, 3, 0},       {ListKey::Down, 4, 5, 3, 4},      {ListKey::Down, 1, 5, 3, 2},
        {ListKey::PageDown, 3, 5, 3, 4}, {ListKey::PageUp, 2, 5, 3, 0},    {ListKey::PageDown, 0, 5, 0, 1},
        {ListKey::Down, 0, 0, 3, -1},    {static_cast<ListKey>(9), 1, 5, 3, 2},
        {ListKey::PageDown, 1, 5, 2147483647, 4},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(static_cast<int>(row.key));
        SCOPED_TRACE(row.current);
        EXPECT_EQ(NextListSelection(row.key, row.current, row.count, row.page), row.expected);
    }
}

TEST(ScriptPromptRows, RowsAndControls) {
    const auto input = app::MakeInputBoxRows(std::u16string(2500, u'p'));
    ASSERT_EQ(input.size(), 3u);
    EXPECT_EQ(input[0].text.size(), 2000u);
    EXPECT_EQ(input[0].controlId, 2051);
    EXPECT_EQ(input[1].controlId, 2052);
    EXPECT_EQ(input[1].maxLength, 4096);
    EXPECT_EQ(input[2].buttons.size(), 2u);
    const auto list = app::MakeListDialogRows(u"");
    ASSERT_EQ(list.size(), 4u);
    // An empty prompt hides its row but keeps it in the list, so the rows after it hold their
    // positions.
    EXPECT_FALSE(list[0].visible);
    // The filter row names its list by row id, which is why it must equal the id of the next row.
    EXPECT_EQ(list[1].listRowId, 13);
    EXPECT_EQ(list[2].id, 13);
    EXPECT_EQ(list[2].kind, app::dialogs::DialogRowKind::ListBox);
    EXPECT_EQ(list[2].controlId, 2055);
    EXPECT_EQ(list[3].buttons[0].id, 1);
    EXPECT_TRUE(list[3].buttons[0].isDefault);
}

TEST(ScriptPromptGate, OneTurnAtATimeAndAStopEndsTheWait) {
    auto first = app::WaitForScriptPromptTurn({});
    ASSERT_TRUE(first);
    std::stop_source stop;
    std::atomic<bool> gaveUp{false};
    std::thread waiter([&] { gaveUp = !app::WaitForScriptPromptTurn(stop.get_token()).has_value(); });
    // The stop may come before or after the waiter starts to wait; both must end in an empty
    // result, as the first turn is still held.
    stop.request_stop();
    waiter.join();
    EXPECT_TRUE(gaveUp);

    std::atomic<bool> got{false};
    std::thread second([&] { got = app::WaitForScriptPromptTurn({}).has_value(); });
    // The second thread has no stop token, so the turn must be given back before the join or the
    // join would not return.
    first.reset();
    second.join();
    EXPECT_TRUE(got);
}

}  // namespace
}  // namespace vn::scripting
