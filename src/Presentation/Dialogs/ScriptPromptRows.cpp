/*
 * Builds the row lists of the script input box and the list dialog, top to bottom, without opening
 * anything. Control ids are put on the prompts, edits and list so that the code running the dialog
 * can address them; both dialogs end in the same OK and Cancel row.
 */
#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/ScriptPrompts.h"

namespace vn::app {
namespace {

using dialogs::DialogRow;

DialogRow WithControl(DialogRow row, ScriptPromptControl control) {
    row.controlId = static_cast<std::int32_t>(control);
    return row;
}

// The ids 1 and 2 are the values a dialog result reports for OK and Cancel.
DialogRow OkCancelRow(std::int32_t id) {
    return dialogs::MakeButtonRow(
        id, {dialogs::DialogButton{1, base::LoadLocalizedString(base::StringId::ListDialogOk), true, true},
             dialogs::DialogButton{2, base::LoadLocalizedString(base::StringId::ListDialogCancel), false, false}});
}

// Counts UTF-16 units; a shorter text is kept whole.
std::u16string Cut(std::u16string_view text, std::size_t most) { return std::u16string(text.substr(0, most)); }

}  // namespace

std::vector<DialogRow> MakeInputBoxRows(std::u16string_view prompt) {
    std::vector<DialogRow> rows;
    DialogRow text = WithControl(dialogs::MakeTextRow(kInputPromptRow, Cut(prompt, kPromptMaxChars)),
                                 ScriptPromptControl::InputPrompt);
    text.maxHeightPercent = 50;
    rows.push_back(std::move(text));
    DialogRow edit = WithControl(dialogs::MakeEditRow(kInputEditRow, {}, false), ScriptPromptControl::InputEdit);
    edit.maxLength = kPromptEditMaxChars;
    rows.push_back(std::move(edit));
    rows.push_back(OkCancelRow(kInputButtonsRow));
    return rows;
}

std::vector<DialogRow> MakeListDialogRows(std::u16string_view prompt) {
    std::vector<DialogRow> rows;
    DialogRow text = WithControl(dialogs::MakeTextRow(kListPromptRow, Cut(prompt, kPromptMaxChars)),
                                 ScriptPromptControl::ListPrompt);
    text.maxHeightPercent = 25;
    // An empty prompt hides the row but leaves it in the list, so the row order does not depend on
    // the prompt.
    text.visible = !prompt.empty();
    rows.push_back(std::move(text));
    DialogRow filter = WithControl(dialogs::MakeEditRow(kListFilterRow, {}, false), ScriptPromptControl::ListFilter);
    filter.maxLength = kPromptEditMaxChars;
    filter.cueBanner = base::LoadLocalizedString(base::StringId::ListDialogFilterCue);
    // Ties the filter edit to the list row by id, so this must equal the id given to the list
    // below.
    filter.listRowId = kListRow;
    rows.push_back(std::move(filter));
    DialogRow list;
    list.id = kListRow;
    list.kind = dialogs::DialogRowKind::ListBox;
    list.controlId = static_cast<std::int32_t>(ScriptPromptControl::ListBox);
    // This is the message for a filter without matches, not an item; the items are not set here.
    list.text = base::LoadLocalizedString(base::StringId::ListDialogNoMatches);
    list.maxHeightPercent = 50;
    rows.push_back(std::move(list));
    rows.push_back(OkCancelRow(kListButtonsRow));
    return rows;
}

}  // namespace vn::app
