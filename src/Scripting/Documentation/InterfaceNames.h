#pragma once
// The documentation texts that name an element of the interface (a tray menu item, a console tab or
// stream, a dialog button, the stop key), each with the program text that element shows. A reader
// who has just clicked "Sair" must meet "Sair" in the call tip, not "Exit": so a translated
// documentation text must contain its culture's program text for every element its English names.
// The build checks this for each documentation translation file, and checks the English too, so a
// pair whose English text stops naming its element fails until the pair goes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Base/Strings/TranslationChecks.h"
#include "Scripting/Builtins/BuiltinDocRows.h"
#include "Scripting/Documentation/TranslationChecks.h"

namespace vn::scripting::documentation {

// How the name is taken from the program text: the whole text, or the first key combination in it
// ("Ctrl+Break" of "Press Ctrl+Break to stop it."), for elements no program text names on its own.
enum class NamePart : std::uint8_t { WholeText, KeyCombination };

struct InterfaceName {
    std::uint32_t docId;
    base::StringId stringId;
    NamePart part = NamePart::WholeText;
};

constexpr std::uint32_t DescriptionOf(BuiltinId builtin) {
    return builtin_doc::TextIdBase(builtin_doc::kRows[static_cast<std::size_t>(builtin)].textNumber);
}
constexpr std::uint32_t ResultTextOf(BuiltinId builtin) { return DescriptionOf(builtin) + 1; }

namespace interface_names {
using B = BuiltinId;
using S = base::StringId;
inline constexpr InterfaceName kInterfaceNames[] = {
    {DescriptionOf(B::EngineExit), S::TrayMenuExit},
    {DescriptionOf(B::WindowHide), S::TrayMenuShowHiddenWindows},
    {DescriptionOf(B::UIClearPrintLog), S::ConsoleTabUser},
    {DescriptionOf(B::UtilityPrint), S::ConsoleTabUser},
    {DescriptionOf(B::UtilityPrint), S::ConsoleTabScript},
    // The input boxes are the list dialog, with its buttons.
    {DescriptionOf(B::UIShowInputBox), S::ListDialogOk},
    {DescriptionOf(B::UIShowInputBox), S::ListDialogCancel},
    {ResultTextOf(B::UIShowInputBox), S::ListDialogOk},
    {ResultTextOf(B::UIShowInputBoxWithChoices), S::ListDialogOk},
    {DescriptionOf(B::MacroRecordTemporary), S::MacroRecordingStartText, NamePart::KeyCombination},
    // "a line on the System stream tells why": the console's System tab shows that stream.
    {ResultTextOf(B::FileAppendText), S::ConsoleTabSystem},
    {ResultTextOf(B::FileCopy), S::ConsoleTabSystem},
    {ResultTextOf(B::FileCreate), S::ConsoleTabSystem},
    {ResultTextOf(B::FileDelete), S::ConsoleTabSystem},
    {ResultTextOf(B::FileEditText), S::ConsoleTabSystem},
    {ResultTextOf(B::FileMove), S::ConsoleTabSystem},
    {ResultTextOf(B::FileReadText), S::ConsoleTabSystem},
    {ResultTextOf(B::FileRename), S::ConsoleTabSystem},
    {ResultTextOf(B::FileGetLineCount), S::ConsoleTabSystem},
    {ResultTextOf(B::FolderCreate), S::ConsoleTabSystem},
    {ResultTextOf(B::FolderDelete), S::ConsoleTabSystem},
    {ResultTextOf(B::FolderEnumerateAll), S::ConsoleTabSystem},
    {ResultTextOf(B::FolderRename), S::ConsoleTabSystem},
    {ResultTextOf(B::FolderWatchCreate), S::ConsoleTabSystem},
    {ResultTextOf(B::DisplayMonitorGetBrightnessFromPoint), S::ConsoleTabSystem},
    {ResultTextOf(B::DisplayMonitorSetBrightnessFromPoint), S::ConsoleTabSystem},
    {ResultTextOf(B::DisplayMonitorChangeBrightnessFromPoint), S::ConsoleTabSystem},
    {ResultTextOf(B::DisplayMonitorGetBrightnessFromName), S::ConsoleTabSystem},
    {ResultTextOf(B::DisplayMonitorSetBrightnessFromName), S::ConsoleTabSystem},
    {ResultTextOf(B::DisplayMonitorChangeBrightnessFromName), S::ConsoleTabSystem},
    {ResultTextOf(B::KeyboardSetLayout), S::ConsoleTabSystem},
};
}  // namespace interface_names
using interface_names::kInterfaceNames;

// Upper and lower case of the letters the cultures begin an interface name with: Latin, Greek and
// Cyrillic. Scripts without case are their own fold.
constexpr char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'\x00C0' && c <= u'\x00DE' && c != u'\x00D7') ||
        (c >= u'\x0391' && c <= u'\x03A9') || (c >= u'\x0410' && c <= u'\x042F'))
        return static_cast<char16_t>(c + 0x20);
    if (c >= u'\x0400' && c <= u'\x040F') return static_cast<char16_t>(c + 0x50);
    return c;
}

// A name as the program text shows it: the & marking the Alt letter is not shown ("&&" shows one &),
// and a trailing "..." or "…" only says that a dialog follows.
constexpr std::u16string_view WithoutEllipsis(std::u16string_view name) {
    if (name.ends_with(u"...")) name.remove_suffix(3);
    if (name.ends_with(u"\x2026")) name.remove_suffix(1);
    return name;
}

// The shown name starts at text[at]: compared unit by unit, past the & markers of the name, and its
// first letter in either case (a name may begin a sentence).
constexpr bool ShownNameAt(std::u16string_view text, std::size_t at, std::u16string_view name) {
    bool first = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == u'&' && i + 1 < name.size()) ++i;
        if (at >= text.size()) return false;
        const bool same = first ? FoldCase(text[at]) == FoldCase(name[i]) : text[at] == name[i];
        if (!same) return false;
        first = false;
        ++at;
    }
    return true;
}

constexpr bool NamesShown(std::u16string_view text, std::u16string_view name) {
    name = WithoutEllipsis(name);
    if (name.empty()) return false;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (ShownNameAt(text, at, name)) return true;
    return false;
}

constexpr bool IsKeyNameUnit(char16_t c) {
    return (c >= u'0' && c <= u'9') || FoldCase(c) != c || (c >= u'a' && c <= u'z') || (c >= u'\x00DF' && c <= u'\x00FF') ||
           (c >= u'\x0430' && c <= u'\x045F');
}

// The first key combination of a text: key names joined by "+", as "Strg+Pause"; empty if none.
constexpr std::u16string_view FirstKeyCombination(std::u16string_view text) {
    for (std::size_t plus = text.find(u'+'); plus != std::u16string_view::npos; plus = text.find(u'+', plus + 1)) {
        if (plus == 0 || plus + 1 >= text.size() || !IsKeyNameUnit(text[plus - 1]) || !IsKeyNameUnit(text[plus + 1])) continue;
        std::size_t begin = plus;
        while (begin > 0 && IsKeyNameUnit(text[begin - 1])) --begin;
        std::size_t end = plus + 1;
        while (end < text.size() && (IsKeyNameUnit(text[end]) || (text[end] == u'+' && end + 1 < text.size() && IsKeyNameUnit(text[end + 1]))))
            ++end;
        return text.substr(begin, end - begin);
    }
    return {};
}

// A culture's program text for an id: from its rows when it has a program file, else the English
// the interface then shows.
constexpr std::u16string_view ProgramTextOf(std::span<const base::translation::Row> programRows, base::StringId id) {
    for (const base::translation::Row& row : programRows)
        if (row.id == static_cast<unsigned>(id)) return row.text;
    return base::translation::EnglishOf(static_cast<unsigned>(id));
}

constexpr std::u16string_view DocTextOf(std::span<const Translation> docRows, std::uint32_t id) {
    const auto it = std::lower_bound(docRows.begin(), docRows.end(), id,
                                      [](const Translation& row, std::uint32_t wanted) { return row.id < wanted; });
    return it != docRows.end() && it->id == id ? it->text : std::u16string_view();
}

constexpr std::u16string_view ShownName(const InterfaceName& pair, std::u16string_view programText) {
    return pair.part == NamePart::KeyCombination ? FirstKeyCombination(programText) : programText;
}

// The first documentation id whose text names an interface element otherwise than the culture's
// program texts do; 0 when every translated text names them alike. Ids the culture does not
// translate show the English text, which the English check covers.
constexpr std::uint32_t FirstMisnamedDocId(std::span<const Translation> docRows,
                                           std::span<const base::translation::Row> programRows) {
    for (const InterfaceName& pair : kInterfaceNames) {
        const std::u16string_view text = DocTextOf(docRows, pair.docId);
        if (text.empty()) continue;
        if (!NamesShown(text, ShownName(pair, ProgramTextOf(programRows, pair.stringId)))) return pair.docId;
    }
    return 0;
}

constexpr std::uint32_t FirstMisnamedEnglishDocId() {
    for (const InterfaceName& pair : kInterfaceNames)
        if (!NamesShown(EnglishTextAt(pair.docId),
                        ShownName(pair, base::translation::EnglishOf(static_cast<unsigned>(pair.stringId)))))
            return pair.docId;
    return 0;
}
static_assert(FirstMisnamedEnglishDocId() == 0,
              "an English documentation text no longer names the interface element its pair in kInterfaceNames gives");

// Names the first documentation id at fault when its id is not 0: the compiler shows the template
// arguments ("FirstMisnamedDocIdIs<16128, 52>", the id and the checking line) beside the culture's
// own failure.
template <std::uint32_t id, int line>
struct FirstMisnamedDocIdIs {
    static_assert(id == 0, "this documentation id is the first whose text does not name the element as the program texts do");
    static constexpr bool kNone = true;
};

}  // namespace vn::scripting::documentation

// Checks a culture's documentation rows (as VN_CHECK_DOC_TRANSLATIONS takes them) against its program
// rows (as VN_CHECK_TRANSLATIONS takes them).
#define VN_CHECK_DOC_INTERFACE_NAMES(docRows, programRows, culture)                                                 \
    static_assert(::vn::scripting::documentation::FirstMisnamedDocId(std::span(docRows).subspan(1),                 \
                                                                     std::span(programRows).subspan(1)) == 0,        \
                  culture ": a documentation text names an interface element otherwise than the program texts do"); \
    static_assert(::vn::scripting::documentation::FirstMisnamedDocIdIs<::vn::scripting::documentation::FirstMisnamedDocId( \
                      std::span(docRows).subspan(1), std::span(programRows).subspan(1)), __LINE__>::kNone)
