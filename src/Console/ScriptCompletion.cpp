/*
 * Offers completion lists and tips for the script text before the caret. Typed characters, a
 * request on demand and a chosen list item each come in through their own method, which reads the
 * word at the caret from the view and picks constants, category members or plain names. The
 * candidates come from reference_ and categories_, rebuilt from the built-in catalogue and the
 * plugin entries whenever the latter change. Two flags carry state between calls: fullListShown_
 * tells how to read the next chosen item, and callTipShown_ lets brackets and commas refresh the
 * tip.
 */
#include "Console/ScriptCompletion.h"

#include <algorithm>
#include <cwctype>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/Documentation/DocumentationText.h"
#include "Scripting/ScriptConstants.h"

namespace vn::app {
namespace {

// Counted in display columns, so a line holds 80 Latin letters or 40 wide ones.
constexpr std::size_t kTipColumns = 80;
// Limits how far back from the caret a refresh of the call tip looks, so its cost does not grow
// with the script.
constexpr std::int64_t kCallScanBytes = 8192;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// Only the candidate is lowered here, so typed must already be in lower case, as WordBeforeCaret
// delivers it. An empty typed matches every candidate.
bool StartsWithTyped(std::string_view candidate, const std::string& typed) {
    if (candidate.size() < typed.size()) return false;
    for (std::size_t i = 0; i < typed.size(); ++i)
        if (LowerAscii(candidate[i]) != typed[i]) return false;
    return true;
}

std::string_view TypeName(std::uint8_t code) {
    static constexpr std::string_view kNames[] = {"Bool", "Integer", "Real", "Text", "Window", "Any"};
    // The code indexes the table, so 5 gives Any; a code past the end, which a plugin's entry
    // could carry, gives a question mark.
    return code < std::size(kNames) ? kNames[code] : "?";
}

bool IsIdentifierByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

std::string Joined(const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) {
        if (!list.empty()) list += ' ';
        list += item;
    }
    return list;
}

// The group is the part before the first dot. Constants without a dot belong to none, and each
// group is kept once, in the order of its first constant.
std::vector<std::string> ConstantGroups() {
    std::vector<std::string> groups;
    for (const scripting::ScriptConstant& constant : scripting::ScriptConstants()) {
        const std::size_t dot = constant.name.find('.');
        if (dot == std::string_view::npos) continue;
        std::string group(constant.name.substr(0, dot));
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(std::move(group));
    }
    return groups;
}

// Tells which characters take two columns. The ranges stay below 0x10000; a surrogate pair never
// gets here and counts as one column.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

struct TipChar {
    std::size_t start;
    std::size_t length;  // UTF-16 units: a surrogate pair is one character
    std::size_t width;
    bool blank;
};

// Breaks one paragraph into lines of at most kTipColumns columns, at the last blank that fits or,
// failing that, in mid-word. A run of 100 letters without a blank becomes lines of 80 and 20.
void WrapParagraph(std::u16string_view paragraph, std::u16string& out) {
    std::vector<TipChar> chars;
    for (std::size_t i = 0; i < paragraph.size();) {
        const char16_t unit = paragraph[i];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < paragraph.size() && paragraph[i + 1] >= 0xDC00 &&
                          paragraph[i + 1] <= 0xDFFF;
        chars.push_back({i, pair ? 2u : 1u, !pair && IsWide(unit) ? 2u : 1u, unit == u' '});
        i += pair ? 2 : 1;
    }
    // The range is half open and counted in characters; an index past the last one means the end
    // of the paragraph, so a surrogate pair is never cut.
    auto emit = [&](std::size_t from, std::size_t to) {
        const std::size_t begin = from < chars.size() ? chars[from].start : paragraph.size();
        const std::size_t end = to < chars.size() ? chars[to].start : paragraph.size();
        out.append(paragraph.substr(begin, end - begin));
    };
    std::size_t pos = 0;
    bool first = true;
    if (chars.empty()) return;
    while (pos < chars.size()) {
        // Blanks that would start a continued line are dropped, while the first line keeps its
        // indentation. If only blanks are left, the loop ends before a line break is added.
        if (!first) {
            while (pos < chars.size() && chars[pos].blank) ++pos;
            if (pos == chars.size()) break;
            out += u'\n';
        }
        first = false;
        std::size_t width = 0;
        std::size_t i = pos;
        std::size_t lastBlank = pos;
        bool sawBlank = false;
        while (i < chars.size() && width + chars[i].width <= kTipColumns) {
            // A blank at pos itself is no break point: breaking there would emit an empty line.
            if (chars[i].blank && i > pos) {
                lastBlank = i;
                sawBlank = true;
            }
            width += chars[i].width;
            ++i;
        }
        if (i == chars.size()) {
            emit(pos, i);
            break;
        }
        if (i == pos) {  // one character wider than the line: it goes alone
            emit(pos, pos + 1);
            pos += 1;
        } else if (chars[i].blank) {
            // The line is full exactly before a blank, so the whole of it fits and the blank turns
            // into the line break.
            emit(pos, i);
            pos = i + 1;
        } else if (sawBlank) {
            emit(pos, lastBlank);
            pos = lastBlank + 1;
        } else {
            emit(pos, i);
            pos = i;
        }
    }
}

}  // namespace

// Sorts without regard to ASCII case; names that differ only in case fall back to byte order, so
// AB comes before ab and the result does not depend on the input order.
void SortCompletionItems(std::vector<std::string>& items) {
    std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerAscii(a);
        const std::string lb = LowerAscii(b);
        if (la != lb) return la < lb;
        return a < b;
    });
}

// Finds the calls still open at the end of the text, innermost first, with the number of commas
// passed in each. For F(1, G(2, the result is G with index 1, then F with index 1. Brackets and
// commas in strings and comments do not count.
std::vector<CallContext> ScanCallContexts(std::string_view text) {
    enum class State { Code, String, LineComment, BlockComment } state = State::Code;
    std::vector<CallContext> stack;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
            case State::Code:
                if (c == '"') {
                    state = State::String;
                } else if (c == '/' && next == '/') {
                    state = State::LineComment;
                    ++i;
                } else if (c == '/' && next == '*') {
                    state = State::BlockComment;
                    ++i;
                } else if (c == '(') {
                    // Walks back over blanks and then over the name. A bracket without a name is
                    // pushed too, with an empty one, so that its commas and its closing bracket
                    // are not charged to the call around it.
                    std::size_t end = i;
                    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
                    std::size_t start = end;
                    while (start > 0 && IsIdentifierByte(text[start - 1])) --start;
                    stack.push_back({std::string(text.substr(start, end - start)), 0});
                } else if (c == ')') {
                    // A closing bracket may have no partner, as the text can start in the middle
                    // of a call.
                    if (!stack.empty()) stack.pop_back();
                } else if (c == ',') {
                    if (!stack.empty()) ++stack.back().argumentIndex;
                }
                break;
            case State::String:
                // A string ends at the line break even without its quote, so one left open while
                // typing does not swallow the lines below. A backslash skips the next byte, which
                // keeps an escaped quote inside.
                if (c == '\n' || c == '"') state = State::Code;
                else if (c == '\\') ++i;
                break;
            case State::LineComment:
                if (c == '\n') state = State::Code;
                break;
            case State::BlockComment:
                if (c == '*' && next == '/') {
                    state = State::Code;
                    // Steps over the slash, which could otherwise open a new comment together with
                    // the character after it.
                    ++i;
                }
                break;
        }
    }
    std::reverse(stack.begin(), stack.end());
    return stack;
}

// Each paragraph is wrapped on its own and the existing line breaks stay, so the empty line
// between two sections of a tip survives.
std::u16string WrapTipText(std::u16string_view text) {
    std::u16string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u'\n', start);
        WrapParagraph(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start), out);
        if (end == std::u16string_view::npos) break;
        out += u'\n';
        start = end + 1;
    }
    return out;
}

ScriptCompletion::ScriptCompletion(IEditorView& view) : view_(view) { RebuildReference(); }

// Replaces the whole earlier list, so an empty one removes all plugin names from completion.
void ScriptCompletion::SetPluginDocs(std::vector<PluginDocEntry> docs) {
    pluginDocs_ = std::move(docs);
    RebuildReference();
}

// Plugin rows follow the built-in ones, so a lookup by name finds the built-in row first when both
// exist. Their text id of 0 tells ShowCallTip to take the description from pluginDocs_.
void ScriptCompletion::RebuildReference() {
    reference_.clear();
    categories_.clear();
    for (const scripting::BuiltinDoc& doc : scripting::BuildBuiltinDocCatalogue()) {
        Row row{std::string(doc.name), std::string(doc.category), doc.parameterTypes, {}, doc.textIdBase, doc.returnType};
        for (const std::string_view name : doc.parameterNames) row.parameterNames.emplace_back(name);
        reference_.push_back(std::move(row));
    }
    for (const auto& category : scripting::BuiltinCategoryNames()) categories_.emplace_back(category);
    for (const PluginDocEntry& entry : pluginDocs_) {
        reference_.push_back({entry.name, entry.category, entry.parameterTypes, entry.parameterNames, 0, entry.returnType});
        if (std::find(categories_.begin(), categories_.end(), entry.category) == categories_.end())
            categories_.push_back(entry.category);
    }
}

std::string ScriptCompletion::KeywordList() const {
    std::vector<std::string> names;
    for (const Row& row : reference_) names.push_back(row.name);
    return Joined(names);
}

// Start and length are byte offsets, as the view counts them. The typed text is lowered here once
// for all later comparisons.
ScriptCompletion::Word ScriptCompletion::WordBeforeCaret() {
    Word word;
    const std::int64_t pos = view_.CaretPosition();
    word.start = view_.WordStart(pos);
    word.length = pos - word.start;
    word.typed = LowerAscii(view_.TextRange(word.start, pos));
    return word;
}

bool ScriptCompletion::DotBefore(std::int64_t start) { return start >= 1 && view_.TextRange(start - 1, start) == "."; }

// Needs DotBefore(start) to hold, as start - 1 is taken as the dot's position. In Abc.De with the
// caret at 6, start is 4, the dot is at 3 and the result is Abc.
std::string ScriptCompletion::WordEndingAtDot(std::int64_t start) {
    return view_.TextRange(view_.WordStart(start - 1), start - 1);
}

void ScriptCompletion::Show(std::int64_t typedLength, std::vector<std::string> items) {
    SortCompletionItems(items);
    view_.ShowList(typedLength, Joined(items));
}

// A word character or dot opens or narrows a list, and anything else closes it. Members after a
// dot are tried first, because a plain prefix list would be wrong there. The tip is refreshed
// last, once the list is closed, since UpdateCallTip does nothing while one is active.
void ScriptCompletion::OnCharAdded(char32_t c) {
    const bool wordChar = c < 0x80 ? (IsIdentifierByte(static_cast<char>(c)) || c == '.')
                                   : std::iswalnum(static_cast<std::wint_t>(c)) != 0 || c > 0xFFFF;
    if (wordChar) {
        const Word word = WordBeforeCaret();
        if (ShowMembersAfterDot(word)) return;
        if (c == '.') {
            if (!ShowCategoryAfterDot(word) && view_.ListActive()) view_.CancelList();
        } else if (word.length >= 2) {
            // One typed byte is not enough to open the list.
            ShowPrefixList(word, true);
        }
    } else if (view_.ListActive()) {
        view_.CancelList();
    }
    if (callTipShown_ && (c == '(' || c == ')' || c == ',')) UpdateCallTip();
}

bool ScriptCompletion::ShowPrefixList(const Word& word, bool cancelWhenEmpty) {
    std::vector<std::string> items;
    for (const Row& row : reference_)
        if (StartsWithTyped(row.name, word.typed)) items.push_back(row.name);
    for (std::string& group : ConstantGroups())
        if (StartsWithTyped(group, word.typed)) items.push_back(std::move(group));
    if (items.empty()) {
        // While typing, a list that no longer matches must go; a request on demand leaves things
        // as they are.
        if (cancelWhenEmpty && view_.ListActive()) view_.CancelList();
        return false;
    }
    Show(word.length, std::move(items));
    return true;
}

bool ScriptCompletion::ShowMembersAfterDot(const Word& word) {
    if (!DotBefore(word.start)) return false;
    return ShowConstantMembers(word, WordEndingAtDot(word.start));
}

// The result tells whether the group exists, not whether a list was shown: with a known group and
// no matching member it is still true, so callers do not go on to other kinds of list. The group
// must match in case, the typed part need not.
bool ScriptCompletion::ShowConstantMembers(const Word& word, std::string_view group) {
    const std::string prefix = std::string(group) + ".";
    std::vector<std::string> members;
    for (const scripting::ScriptConstant& constant : scripting::ScriptConstants())
        if (constant.name.size() > prefix.size() && constant.name.substr(0, prefix.size()) == prefix)
            members.emplace_back(constant.name.substr(prefix.size()));
    if (members.empty()) return false;
    std::erase_if(members, [&](const std::string& member) { return !StartsWithTyped(member, word.typed); });
    if (!members.empty()) Show(word.length, std::move(members));
    return true;
}

// Turns a category, a dot and a typed part into the start of a name. With category Str, the text
// Str.le becomes Strle, and a function StrLen is offered as Len.
bool ScriptCompletion::ShowCategoryAfterDot(const Word& word) {
    if (!DotBefore(word.start)) return false;
    const std::string category = WordEndingAtDot(word.start);
    if (std::find(categories_.begin(), categories_.end(), category) == categories_.end()) return false;
    // Only the dot goes: what was typed after it stays and filters the list.
    view_.DeleteRange(word.start - 1, 1);
    Word after = word;
    // The word moved one byte to the left with the dot gone; its length and typed text are
    // unchanged.
    after.start -= 1;
    return ShowCategoryMembers(category, after);
}

bool ScriptCompletion::ShowCategoryMembers(std::string_view category, const Word& typedAfter) {
    std::vector<std::string> members;
    bool any = false;
    for (const Row& row : reference_) {
        // The size check keeps the substr below from throwing on a name shorter than its category.
        if (row.category != category || row.name.size() < category.size()) continue;
        any = true;
        std::string rest = row.name.substr(category.size());
        if (StartsWithTyped(rest, typedAfter.typed)) members.push_back(std::move(rest));
    }
    if (!any) return false;
    if (!members.empty()) Show(typedAfter.length, std::move(members));
    // As with constants, true means that the category has entries, even if none matches what was
    // typed.
    return true;
}

// Offers groups, categories and the functions without a category. The closing dot or slash marks
// what kind of item it is, and OnListChosen reads it back.
void ScriptCompletion::ShowFullList() {
    std::vector<std::string> items;
    for (const std::string& group : ConstantGroups()) items.push_back(group + ".");
    for (const std::string& category : categories_) items.push_back(category + "/");
    for (const Row& row : reference_)
        if (row.category.empty()) items.push_back(row.name);
    if (items.empty()) return;
    fullListShown_ = true;
    Show(0, std::move(items));
}

void ScriptCompletion::ShowCompletionOnDemand() {
    const Word word = WordBeforeCaret();
    if (ShowMembersAfterDot(word) || ShowCategoryAfterDot(word)) return;
    // After a dot that follows neither a group nor a category, plain names would not fit, so
    // nothing is shown.
    if (DotBefore(word.start)) return;
    if (word.length == 0) ShowFullList();
    else ShowPrefixList(word, false);
}

void ScriptCompletion::OnListChosen(std::string_view item) {
    if (fullListShown_) {
        // Cleared first, because the member list opened below is an ordinary one whose choice must
        // not be read as a group or category.
        fullListShown_ = false;
        if (!item.empty() && item.back() == '.') {
            // The dot stays in the text as part of the constant's name, and the members follow
            // with nothing typed yet.
            if (ShowConstantMembers(Word{}, item.substr(0, item.size() - 1))) return;
        } else if (item.size() > 1 && item.back() == '/') {
            // The slash only marked the category in the list. It is removed so that the chosen
            // member joins the category directly; this relies on the caret standing right after
            // the inserted item.
            view_.DeleteRange(view_.CaretPosition() - 1, 1);
            if (ShowCategoryMembers(item.substr(0, item.size() - 1), Word{})) return;
        }
    }
    // A constant is tried first, as it needs a dot before the word at the caret. The argument -1
    // highlights no parameter.
    if (ShowConstantTip(item) || ShowCallTip(item, -1)) callTipShown_ = true;
}

// Builds the signature, then the documentation below it, and shows both at the caret. False means
// that the name is unknown and nothing was shown, which lets UpdateCallTip try the next outer
// call.
bool ScriptCompletion::ShowCallTip(std::string_view name, int argument) {
    const auto row = std::find_if(reference_.begin(), reference_.end(), [&](const Row& r) { return r.name == name; });
    if (row == reference_.end()) return false;
    std::string tip(name);
    tip += '(';
    std::size_t highlightStart = 0;
    std::size_t highlightEnd = 0;
    for (std::size_t i = 0; i < row->parameterTypes.size(); ++i) {
        if (i > 0) tip += ", ";
        const std::size_t start = tip.size();
        tip += TypeName(row->parameterTypes[i]);
        if (i < row->parameterNames.size() && !row->parameterNames[i].empty()) {
            tip += ' ';
            tip += row->parameterNames[i];
        }
        // The bounds are byte offsets in the tip and cover type and name. In F(Integer a, Text b)
        // argument 1 gives 13 to 19.
        if (static_cast<int>(i) == argument) {
            highlightStart = start;
            highlightEnd = tip.size();
        }
    }
    tip += ") -> ";
    tip += TypeName(row->returnType);

    std::u16string doc;
    // Text ids lie in a row: the base is the description, base + 1 the return value and base + 2 +
    // n parameter n, so argument 1 reads base + 3.
    if (row->textIdBase != 0) {
        doc = scripting::LoadDocumentationText(row->textIdBase);
        if (argument >= 0 && static_cast<std::size_t>(argument) < row->parameterTypes.size()) {
            const std::u16string text = scripting::LoadDocumentationText(row->textIdBase + 2 + static_cast<std::uint32_t>(argument));
            if (!text.empty()) {
                doc += u"\n\n";
                if (static_cast<std::size_t>(argument) < row->parameterNames.size())
                    doc += base::Utf8ToUtf16(row->parameterNames[static_cast<std::size_t>(argument)]);
                doc += u": ";
                doc += text;
            }
        }
        const std::u16string returns = scripting::LoadDocumentationText(row->textIdBase + 1);
        if (!returns.empty()) {
            doc += u"\n\n";
            doc += base::LoadLocalizedString(base::StringId::BuiltinTipReturnsLabel, 512);
            doc += u' ';
            doc += returns;
        }
    } else {
        const auto entry = std::find_if(pluginDocs_.begin(), pluginDocs_.end(), [&](const PluginDocEntry& e) { return e.name == name; });
        if (entry != pluginDocs_.end()) doc = base::Utf8ToUtf16(entry->description);
    }
    if (!doc.empty()) {
        tip += '\n';
        // Only the documentation is wrapped; the signature stays on one line, so the highlight
        // offsets remain valid.
        tip += base::Utf16ToUtf8(WrapTipText(doc));
    }
    view_.ShowTip(view_.CaretPosition(), tip);
    // Both bounds are still 0 when the argument is -1 or past the last parameter, and then nothing
    // is highlighted.
    if (highlightEnd > highlightStart)
        view_.HighlightTip(static_cast<std::int64_t>(highlightStart), static_cast<std::int64_t>(highlightEnd));
    return true;
}

// Takes the group from the text before the caret, so the chosen member must already stand there
// after its dot. Without a dot or a known constant it returns false and shows nothing.
bool ScriptCompletion::ShowConstantTip(std::string_view member) {
    const std::int64_t start = view_.WordStart(view_.CaretPosition());
    if (!DotBefore(start)) return false;
    const std::string group = WordEndingAtDot(start);
    const std::string full = group + "." + std::string(member);
    const std::optional<std::int64_t> value = scripting::FindScriptConstant(full);
    if (!value) return false;
    std::string tip = full + " = " + std::to_string(*value);
    std::uint32_t id = scripting::ConstantDocumentationId(scripting::ScriptConstants(), full);
    // A constant without a text of its own borrows that of its group.
    if (id == 0) {
        for (const scripting::ScriptConstantGroup& entry : scripting::ScriptConstantGroups())
            if (entry.name == group) id = entry.documentationId;
    }
    if (id != 0) {
        const std::u16string text = scripting::LoadDocumentationText(id);
        if (!text.empty()) {
            tip += '\n';
            tip += base::Utf16ToUtf8(WrapTipText(text));
        }
    }
    view_.ShowTip(view_.CaretPosition(), tip);
    return true;
}

// Finds the call around the caret afresh from the text, so nothing has to be tracked while typing.
// An open list is left alone.
void ScriptCompletion::UpdateCallTip() {
    if (view_.ListActive()) return;
    const std::int64_t caret = view_.CaretPosition();
    // Moves the start back to the beginning of its line, so the scan does not begin in the middle
    // of a name or string on it.
    const std::int64_t from = view_.LineStartOf(std::max<std::int64_t>(0, caret - kCallScanBytes));
    // Goes from the innermost call outwards past unnamed brackets and unknown names: in F(1, (2
    // the inner bracket is skipped and F is shown with argument 1.
    for (const CallContext& context : ScanCallContexts(view_.TextRange(from, caret)))
        if (!context.name.empty() && ShowCallTip(context.name, context.argumentIndex)) return;
    view_.CancelTip();
    // With no known call around the caret, later brackets and commas cause no scan until a chosen
    // item shows a tip again.
    callTipShown_ = false;
}

}  // namespace vn::app
