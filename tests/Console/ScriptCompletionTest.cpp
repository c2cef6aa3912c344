// Completion and call tips over an in-memory editor: prefix lists in the list-search order, constant
// members, category members after a dot (also on demand after a typed part), the full list, call tips
// with the highlighted parameter, the call-context scan and the tip wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Console/ScriptCompletion.h"

namespace vn::app {
namespace {

// The editor as text and caret; the list and the tip as last shown.
class FakeEditor final : public IEditorView {
public:
    std::string text;
    std::int64_t caret = 0;
    bool listActive = false;
    // Bytes before the caret that a chosen item replaces; -1 until a list has been shown.
    std::int64_t listTyped = -1;
    std::vector<std::string> list;
    std::string tip;
    std::pair<std::int64_t, std::int64_t> highlight{0, 0};

    void Type(std::string_view typed, ScriptCompletion& completion) {
        for (const char c : typed) {
            // Text and caret change before the notification, as completion reads both. The caret
            // is read anew for each character because completion may have deleted text, as it does
            // with the dot in "Window.".
            text.insert(static_cast<std::size_t>(caret), 1, c);
            ++caret;
            completion.OnCharAdded(static_cast<unsigned char>(c));
        }
    }
    // What choosing an item does: the typed part replaced, then the notification.
    void Choose(const std::string& item, ScriptCompletion& completion) {
        ASSERT_TRUE(listActive);
        // With "WindowCl" the caret is at 8 and 8 bytes were typed, so "WindowClose" goes in from
        // 0 and the caret moves by 11 - 8 to 11.
        text.replace(static_cast<std::size_t>(caret - listTyped), static_cast<std::size_t>(listTyped), item);
        caret += static_cast<std::int64_t>(item.size()) - listTyped;
        // Cleared before the notification, since that may open a further list, as choosing
        // "Window/" does; cleared afterwards, it would hide the new list.
        listActive = false;
        completion.OnListChosen(item);
    }

    std::int64_t CaretPosition() override { return caret; }
    std::int64_t WordStart(std::int64_t pos) override {
        while (pos > 0) {
            const unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(pos - 1)]);
            // Bytes from 0x80 up belong to UTF-8 characters beyond ASCII, and stopping at one
            // would cut the word inside a character.
            if (!(std::isalnum(c) || c == '_' || c >= 0x80)) break;
            --pos;
        }
        return pos;
    }
    std::string TextRange(std::int64_t start, std::int64_t end) override {
        return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    std::int64_t LineStartOf(std::int64_t pos) override {
        // The search starts one before pos, so an LF at pos itself still belongs to the line it
        // ends. In "ab\ncd" position 3 finds the LF at 2 and gives 3, while position 2 finds none
        // and gives 0. Position 0 is answered apart, as the clamped search could find an LF there.
        const std::size_t line = text.rfind('\n', static_cast<std::size_t>(std::max<std::int64_t>(0, pos - 1)));
        return line == std::string::npos || pos == 0 ? 0 : static_cast<std::int64_t>(line) + 1;
    }
    void ShowList(std::int64_t typed, const std::string& items) override {
        listActive = true;
        listTyped = typed;
        list.clear();
        std::istringstream in(items);
        for (std::string item; in >> item;) list.push_back(item);
    }
    bool ListActive() override { return listActive; }
    void CancelList() override { listActive = false; }
    void DeleteRange(std::int64_t start, std::int64_t length) override {
        text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
        // The caret goes back by the part of the range that lay before it. For "Window.Cl" with
        // the caret at 9, removing one byte at 6 gives 9 - min(1, 3) = 8; a caret inside the range
        // ends at its start.
        if (caret > start) caret -= std::min(length, caret - start);
    }
    void ShowTip(std::int64_t, const std::string& shown) override { tip = shown; }
    void HighlightTip(std::int64_t start, std::int64_t end) override { highlight = {start, end}; }
    void CancelTip() override { tip.clear(); }
};

bool Contains(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

TEST(ScriptCompletion, TwoLettersListBuiltinsAndGroupsInSearchOrder) {
    FakeEditor editor;
    ScriptCompletion completion(editor);
    editor.Type("W", completion);
    EXPECT_FALSE(editor.listActive);
    editor.Type("i", completion);
    ASSERT_TRUE(editor.listActive);
    EXPECT_EQ(editor.listTyped, 2);
    EXPECT_TRUE(Contains(editor.list, "WindowClose"));
    for (const auto& item : editor.list) EXPECT_TRUE(item.size() >= 2 && std::tolower(item[0]) == 'w' && std::tolower(item[1]) == 'i') << item;
    // Case-blind first, then bytes: the editor's binary search must find every prefix.
    std::vector<std::string> sorted = editor.list;
    SortCompletionItems(sorted);
    EXPECT_EQ(sorted, editor.list);
    std::vector<std::string> items{"launchm", "LaunchApp", "Launchm", "a", "B"};
    SortCompletionItems(items);
    // Blind to case, "LaunchApp" comes before "Launchm" because a precedes m. "Launchm" and
    // "launchm" are equal that way, so the bytes decide and the capital L goes first.
    EXPECT_EQ(items, (std::vector<std::string>{"a", "B", "LaunchApp", "Launchm", "launchm"}));
    editor.Type(" ", completion);
    EXPECT_FALSE(editor.listActive);
}

TEST(ScriptCompletion, ChosenBuiltinShowsItsSignatureAndParametersHighlight) {
    FakeEditor editor;
    ScriptCompletion completion(editor);
    editor.Type("WindowCl", completion);
    ASSERT_TRUE(editor.listActive);
    editor.Choose("WindowClose", completion);
    EXPECT_EQ(editor.text, "WindowClose");
    ASSERT_TRUE(completion.CallTipShown());
    EXPECT_EQ(editor.tip.rfind("WindowClose(Window ", 0), 0u) << editor.tip;
    editor.Type("(", completion);
    EXPECT_EQ(editor.tip.rfind("WindowClose(", 0), 0u);
    EXPECT_EQ(editor.highlight.first, static_cast<std::int64_t>(std::string("WindowClose(").size()));
    editor.Type(")", completion);
    EXPECT_TRUE(editor.tip.empty());
    EXPECT_FALSE(completion.CallTipShown());
}

TEST(ScriptCompletion, CategoryAfterDotRemovesTheDotAndListsItsBuiltins) {
    FakeEditor editor;
    ScriptCompletion completion(editor);
    editor.Type("Window.", completion);
    EXPECT_EQ(editor.text, "Window");
    ASSERT_TRUE(editor.listActive);
    // Nothing is typed after the dot yet, so the chosen "Close" replaces no bytes and is simply
    // added to "Window".
    EXPECT_EQ(editor.listTyped, 0);
    EXPECT_TRUE(Contains(editor.list, "Close"));
    editor.Choose("Close", completion);
    EXPECT_EQ(editor.text, "WindowClose");
    EXPECT_FALSE(completion.CallTipShown());  // "Close" alone is no builtin

    // Ctrl+Space after "Window.Cl": only the dot goes, the list is filtered by "Cl" and replaces it.
    FakeEditor typed;
    ScriptCompletion onDemand(typed);
    typed.text = "Window.Cl";
    typed.caret = 9;
    onDemand.ShowCompletionOnDemand();
    EXPECT_EQ(typed.text, "WindowCl");
    ASSERT_TRUE(typed.listActive);
    EXPECT_EQ(typed.listTyped, 2);
    for (const auto& item : typed.list) EXPECT_EQ(std::tolower(item[0]), 'c') << item;
    typed.Choose("Close", onDemand);
    EXPECT_EQ(typed.text, "WindowClose");
}

TEST(ScriptCompletion, ConstantGroupsListTheirMembersAndTipTheirValue) {
    FakeEditor editor;
    ScriptCompletion completion(editor);
    editor.Type("SnapPosition.", completion);
    ASSERT_TRUE(editor.listActive);
    const std::vector<std::string> all = editor.list;
    ASSERT_FALSE(all.empty());
    editor.Type("Le", completion);
    ASSERT_TRUE(editor.listActive);
    EXPECT_LE(editor.list.size(), all.size());
    for (const auto& item : editor.list) EXPECT_TRUE(std::tolower(item[0]) == 'l' && std::tolower(item[1]) == 'e') << item;
    // The member is taken from the list rather than named, so the test holds for whichever one
    // sorts first.
    const std::string member = editor.list.front();
    editor.Choose(member, completion);
    EXPECT_EQ(editor.tip.rfind("SnapPosition." + member + " = ", 0), 0u) << editor.tip;
}

TEST(ScriptCompletion, EmptyWordOnDemandShowsTheFullList) {
    FakeEditor editor;
    ScriptCompletion completion(editor);
    completion.ShowCompletionOnDemand();
    ASSERT_TRUE(editor.listActive);
    EXPECT_TRUE(Contains(editor.list, "Window/"));
    EXPECT_TRUE(Contains(editor.list, "SnapPosition."));
    // A category stands in the full list with a slash and a constant group with a dot. Choosing
    // the category puts "Window/" into the text; completion then has to remove the slash and open
    // the category's own list.
    editor.Choose("Window/", completion);
    EXPECT_EQ(editor.text, "Window");
    ASSERT_TRUE(editor.listActive);
    EXPECT_TRUE(Contains(editor.list, "Close"));
}

TEST(ScriptCompletion, PluginRowsJoinTheReference) {
    FakeEditor editor;
    ScriptCompletion completion(editor);
    // Two type numbers come with one name: the first parameter shows as "Text host", the second,
    // nameless, as a lone question mark.
    completion.SetPluginDocs({{"ZedPing", "Zed", {3, 9}, {"host"}, 1, "Pings a host."}});
    EXPECT_NE(completion.KeywordList().find(" ZedPing"), std::string::npos);
    ASSERT_TRUE(completion.ShowCallTip("ZedPing", 1));
    EXPECT_EQ(editor.tip, "ZedPing(Text host, ?) -> Integer\nPings a host.");
    EXPECT_FALSE(completion.ShowCallTip("NoSuchBuiltin", 0));
}

TEST(ScanCallContexts, InnermostFirstSkippingStringsAndComments) {
    const struct {
        std::string_view text;
        // The open calls, innermost first, each with the commas passed at its own depth. In "A(1,
        // B (2, 3" both have passed one. A closed call drops out, a bare parenthesis counts as a
        // call with an empty name, and surplus closing parentheses are ignored. An unterminated
        // string ends with its line, so the comma on the next line counts.
        std::vector<CallContext> expected;
    } cases[] = {
        {"", {}},
        {"WindowClose(", {{"WindowClose", 0}}},
        {"A(1, B (2, 3", {{"B", 1}, {"A", 1}}},
        {"A(1, B(2))", {}},
        {"A(\"(,\\\"(\", ", {{"A", 1}}},
        {"A( // (,\n x, /* ( , */ y", {{"A", 1}}},
        {"(x, ", {{"", 1}}},
        {")), ,", {}},
        {"A(\"unterminated\n, b", {{"A", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanCallContexts(c.text), c.expected);
    }
}

TEST(WrapTipText, WrapsAtEightyColumns) {
    const std::u16string word(10, u'a');
    std::u16string long8;  // 8 words of 10 and blanks: 87 columns
    for (int i = 0; i < 8; ++i) long8 += (i ? u" " : u"") + word;
    const struct {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {u"", u""},
        {u"short\n\nnext", u"short\n\nnext"},
        {long8, long8.substr(0, 76) + u"\n" + word},
        {std::u16string(85, u'x'), std::u16string(80, u'x') + u"\n" + std::u16string(5, u'x')},
        {std::u16string(80, u'y') + u"   z", std::u16string(80, u'y') + u"\nz"},
        {std::u16string(45, u'\u65E5'), std::u16string(40, u'\u65E5') + u"\n" + std::u16string(5, u'\u65E5')},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapTipText(c.text), c.expected);
    // A surrogate pair is one character, never split.
    std::u16string pairs;
    for (int i = 0; i < 81; ++i) pairs += u"\U0001F600";
    const std::u16string wrapped = WrapTipText(pairs);
    // 160 UTF-16 units are 80 pairs, so a pair takes one column here and the 81st goes to the next
    // line.
    EXPECT_EQ(wrapped.find(u'\n'), 160u);
}

}  // namespace
}  // namespace vn::app
