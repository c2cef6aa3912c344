#pragma once
// Completion lists and call tips of the script editor: builtin names (the documentation catalogue and
// the connected plugins' builtins), builtins by category, named constants by group, and call tips with
// a builtin's signature and documentation or a constant's value.
//
// Lists are sorted with ASCII letters lower-cased first, then by bytes: the editor's case-insensitive
// list search is a binary search, and in byte order ("launchm" after "LaunchApp"...) it would miss items
// and close the list while the user types.
// Thread: main.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Console/EditorView.h"
#include "Console/PluginDocEntry.h"
#include "Scripting/Builtins/BuiltinDocCatalogue.h"

namespace vn::app {

struct CallContext {
    std::string name;
    int argumentIndex = 0;
    bool operator==(const CallContext&) const = default;
};

// The calls still open at the end of the text, innermost first; strings and comments are skipped.
std::vector<CallContext> ScanCallContexts(std::string_view utf8Text);
// Paragraphs wrapped at 80 columns (wide East Asian characters count two), breaking at blanks.
std::u16string WrapTipText(std::u16string_view text);
// The completion order (see above).
void SortCompletionItems(std::vector<std::string>& items);

class ScriptCompletion {
public:
    explicit ScriptCompletion(IEditorView& view);

    void SetPluginDocs(std::vector<PluginDocEntry> docs);
    // The names of every reference row, blank-separated: the editor's second keyword set.
    std::string KeywordList() const;

    void OnCharAdded(char32_t character);
    void OnListChosen(std::string_view item);
    void OnListCancelled() { fullListShown_ = false; }
    void ShowCompletionOnDemand();
    void UpdateCallTip();
    bool ShowCallTip(std::string_view name, int argumentIndex);
    bool ShowConstantTip(std::string_view member);
    bool CallTipShown() const { return callTipShown_; }

private:
    struct Word {
        std::int64_t start = 0;
        std::int64_t length = 0;
        std::string typed;  // ASCII lower-cased
    };
    struct Row {
        std::string name;
        std::string category;
        std::vector<std::uint8_t> parameterTypes;
        std::vector<std::string> parameterNames;
        std::uint32_t textIdBase = 0;
        std::uint8_t returnType = 5;
    };

    void RebuildReference();
    Word WordBeforeCaret();
    bool DotBefore(std::int64_t start);
    std::string WordEndingAtDot(std::int64_t start);
    bool ShowPrefixList(const Word& word, bool cancelWhenEmpty);
    bool ShowMembersAfterDot(const Word& word);
    bool ShowConstantMembers(const Word& word, std::string_view group);
    // The word typed after the dot (empty right after it) filters the list and is replaced on choice.
    bool ShowCategoryAfterDot(const Word& word);
    bool ShowCategoryMembers(std::string_view category, const Word& typedAfter);
    void ShowFullList();
    void Show(std::int64_t typedLength, std::vector<std::string> items);

    IEditorView& view_;
    std::vector<PluginDocEntry> pluginDocs_;
    std::vector<Row> reference_;
    std::vector<std::string> categories_;
    bool fullListShown_ = false;
    bool callTipShown_ = false;
};

}  // namespace vn::app
