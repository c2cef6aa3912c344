/*
 * Checks how multi-line script text becomes menu and list entries, and what the prompt builtins
 * answer when they refuse or cannot wait for the user. The parsers are called directly for their
 * line rules and limits. The same limits are then reached through CallBuiltin, where a refused
 * text has to come back as an error and no value. The last tests pin the answers a script gets
 * without a desktop and from a run that is already stopped.
 */
#include "Builtins/UI/ScriptPromptItems.h"

#include <gtest/gtest.h>

#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

// The separator follows the last item too, so Lines(2) is "item\nitem\n". The limit tests thereby
// also show that a trailing line end adds no entry.
std::u16string Lines(std::size_t count, std::u16string_view separator = u"\n") {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += u"item";
        text += separator;
    }
    return text;
}

TEST(ScriptPromptItems, MenuItems) {
    using Item = ScriptMenuItem;
    const std::u16string longLine(300, u'x');
    const struct {
        const char* name;
        std::u16string text;
        ItemsOutcome outcome;
        std::vector<Item> items;
    } kCases[] = {
        {"A, separator, B with CR LF", u"A\r\n-\r\nB", ItemsOutcome::Read, {{false, u"A"}, {true, u""}, {false, u"B"}}},
        {"separators only", u"-\n-", ItemsOutcome::NoItem, {}},
        {"empty", u"", ItemsOutcome::NoItem, {}},
        {"spaces and a hyphen are an item", u"  -", ItemsOutcome::Read, {{false, u"  -"}}},
        {"spaces are an item", u"  ", ItemsOutcome::Read, {{false, u"  "}}},
        {"empty lines skipped, trailing LF", u"\nA\n\n", ItemsOutcome::Read, {{false, u"A"}}},
        {"long line cut", longLine, ItemsOutcome::Read, {{false, std::u16string(260, u'x')}}},
        {"one CR dropped only", u"A\r\r\n", ItemsOutcome::Read, {{false, u"A\r"}}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // The vector starts with an old entry, so the rows that expect an empty list prove that
        // the parser clears its output even when it answers NoItem.
        std::vector<Item> items{{false, u"stale"}};
        EXPECT_EQ(ParseMenuItems(row.text, items), row.outcome);
        EXPECT_EQ(items, row.items);
    }
    // Separators do not count towards the 100 items: one leading separator, 100 items and the
    // separator after each make 1 + 100 + 100 = 201 entries. The leading and trailing separators
    // are kept.
    std::vector<Item> items;
    EXPECT_EQ(ParseMenuItems(u"-\n" + Lines(100, u"\n-\n"), items), ItemsOutcome::Read);
    EXPECT_EQ(items.size(), 201u);
    // One item over the limit empties the output instead of leaving the first 100 in it.
    EXPECT_EQ(ParseMenuItems(Lines(101), items), ItemsOutcome::TooMany);
    EXPECT_TRUE(items.empty());
}

TEST(ScriptPromptItems, ListItems) {
    std::vector<std::u16string> items;
    // A run of empty lines yields nothing here, while a single space is an entry, as in menus.
    EXPECT_EQ(ParseListItems(u"a\n\n\n\nb\n", items), ItemsOutcome::Read);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(ParseListItems(u"\r\n", items), ItemsOutcome::NoItem);
    EXPECT_EQ(ParseListItems(u" ", items), ItemsOutcome::Read);
    EXPECT_EQ(ParseListItems(Lines(5000, u"\r\n"), items), ItemsOutcome::Read);
    EXPECT_EQ(items.size(), 5000u);
    EXPECT_EQ(ParseListItems(Lines(5001), items), ItemsOutcome::TooMany);
    EXPECT_TRUE(items.empty());

    BuiltinResult result;
    // The flag decides only whether an empty text is an error. Too many items are refused even
    // when it is false.
    EXPECT_TRUE(ReadListPickerItems(T(u""), false, items, result));
    EXPECT_FALSE(ReadListPickerItems(T(u""), true, items, result));
    EXPECT_EQ(result.error, ErrorText(base::StringId::ListItemsEmpty));
    EXPECT_FALSE(ReadListPickerItems(T(Lines(5001)), false, items, result));
    EXPECT_EQ(result.error, ErrorText(base::StringId::ListItemsTooMany));
}

TEST(ScriptPromptItems, MessageBoxResultTexts) {
    // Ids 1 to 7 are the Windows message box results, IDOK to IDNO. 0, 8 and -1 lie just outside
    // and give an empty text.
    const char16_t* const kTexts[] = {u"", u"OK", u"Cancel", u"Abort", u"Retry", u"Ignore", u"Yes", u"No", u""};
    for (int id = 0; id < 9; ++id) EXPECT_EQ(MessageBoxResultText(id), kTexts[id]) << id;
    EXPECT_EQ(MessageBoxResultText(-1), u"");
}

TEST(PromptBuiltins, ArgumentsAreCheckedBeforeAnythingShows) {
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        base::StringId error;
    } kCases[] = {
        {"buttons are case-sensitive", Bi_UIShowMessageBox, {T(u"m"), T(u"t"), T(u"okcancel"), T(u"None")},
         base::StringId::UnrecognizedMessageBoxButtons},
        {"both wrong: the buttons", Bi_UIShowMessageBox, {T(u"m"), T(u"t"), T(u"x"), T(u"x")},
         base::StringId::UnrecognizedMessageBoxButtons},
        {"icon in lower case", Bi_UIShowMessageBox, {T(u"m"), T(u"t"), T(u"YesNo"), T(u"question")},
         base::StringId::UnrecognizedMessageBoxIcon},
        {"menu of separators", Bi_UIShowMenu, {T(u"-\n-")}, base::StringId::MenuItemsEmpty},
        {"menu of 101", Bi_UIShowMenu, {T(Lines(101))}, base::StringId::MenuItemsTooMany},
        {"picker without items", Bi_UIShowListPicker, {T(u"p"), T(u"t"), T(u"\r\n")}, base::StringId::ListItemsEmpty},
        {"picker of 5,001", Bi_UIShowListPicker, {T(u"p"), T(u"t"), T(Lines(5001))}, base::StringId::ListItemsTooMany},
        {"choices of 5,001", Bi_UIShowInputBoxWithChoices, {T(u"p"), T(u"t"), T(Lines(5001)), T(u"")},
         base::StringId::ListItemsTooMany},
    };
    // Each row has a single expected error, so the row with both names wrong also fixes the order:
    // buttons are checked before the icon.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const auto outcome = CallBuiltin(row.handler, row.args);
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error, ErrorText(row.error));
    }
}

#ifndef _WIN32
// The native build has no desktop (under Wine the prompts are real and tested with keys).
TEST(PromptBuiltins, WithoutADesktopPromptsAnswerAsCancelled) {
    // -1 cannot be mistaken for a chosen entry's index.
    EXPECT_EQ(CallBuiltin(Bi_UIShowMenu, {T(u"A\n-\nB")}).value, I(-1));
    // The default text "d" is not returned: a cancelled input box answers with an empty text. The
    // next row also shows that an empty list of choices is no error.
    EXPECT_EQ(CallBuiltin(Bi_UIShowInputBox, {T(u"p"), T(u""), T(u"d")}).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_UIShowInputBoxWithChoices, {T(u"p"), T(u""), T(u""), T(u"d")}).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_UIShowListPicker, {T(u"p"), T(u""), T(u"a\nb")}).value, I(-1));
    EXPECT_EQ(CallBuiltin(Bi_UIShowConsole, {}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_UIShowSettings, {}).value, B(false));
}
#endif

// The stop is requested before the calls, so this holds on a machine with a desktop too, where a
// prompt that really opened would block the test.
TEST(PromptBuiltins, AStoppedRunAnswersWithoutWaiting) {
    std::stop_source stop;
    stop.request_stop();
    ExecutionContext context;
    context.stopToken = stop.get_token();
    EXPECT_EQ(CallBuiltin(Bi_UIShowMenu, {T(u"A")}, context).value, I(-1));
    EXPECT_EQ(CallBuiltin(Bi_UIShowMessageBox, {T(u"m"), T(u"t"), T(u"OK"), T(u"None")}, context).value, T(u""));
}

}  // namespace
}  // namespace vn::scripting
