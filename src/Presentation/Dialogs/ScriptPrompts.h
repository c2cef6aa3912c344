#pragma once
// The prompts a script can open: an input box, a popup menu at the pointer, and the list dialog (a list
// picker answering a position, or an input box with filterable suggestions). Each runs modally on the
// calling script's thread, on the monitor under the pointer, takes the foreground and gives it back to
// the window that had it when it closes. A prompt that cannot be shown answers as a cancel does.
//
// Thread: the calling script's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Presentation/Dialogs/DialogModel.h"
#include "Presentation/Dialogs/ListChoiceModel.h"

namespace vn::scripting {

struct ScriptMenuItem {
    bool separator = false;
    std::u16string label;  // empty for a separator

    bool operator==(const ScriptMenuItem&) const = default;
};

}  // namespace vn::scripting

namespace vn::app {

// Controls of the input box (prompt, edit) and of the list dialog (prompt, filter edit, list).
enum class ScriptPromptControl : std::int32_t {
    InputPrompt = 2051,
    InputEdit = 2052,
    ListPrompt = 2053,
    ListFilter = 2054,
    ListBox = 2055,
};
inline constexpr std::int32_t kInputPromptRow = 1;
inline constexpr std::int32_t kInputEditRow = 2;
inline constexpr std::int32_t kInputButtonsRow = 3;
inline constexpr std::int32_t kListPromptRow = 11;
inline constexpr std::int32_t kListFilterRow = 12;
inline constexpr std::int32_t kListRow = 13;  // the host finds the list control by this id
inline constexpr std::int32_t kListButtonsRow = 14;
// Prompts show at most this much of their text; edits take at most this much.
inline constexpr std::size_t kPromptMaxChars = 2000;
inline constexpr std::int32_t kPromptEditMaxChars = 4096;

struct ListDialogOutcome {
    std::int64_t dialogResult = 2;  // 1 OK, 2 cancel, -1 not shown
    std::int32_t chosenIndex = -1;  // the item behind the selection at OK
    std::u16string text;            // the edit's text at OK
};

// The rows of the two dialogs, top to bottom.
std::vector<dialogs::DialogRow> MakeInputBoxRows(std::u16string_view prompt);
std::vector<dialogs::DialogRow> MakeListDialogRows(std::u16string_view prompt);

// The dialog's result (1 OK, 2 cancel), -1 when it could not be shown. An empty title is the program's name.
std::int64_t RunScriptDialog(std::u16string title, std::vector<dialogs::DialogRow> rows,
                             dialogs::DialogHandlers handlers);
// The typed text after OK; nothing after Cancel or a failure.
std::optional<std::u16string> ShowScriptInputBox(std::u16string_view prompt, std::u16string_view title,
                                                 std::u16string_view defaultText);
// The chosen entry's position among the non-separator entries, or -1 (dismissed, or not shown).
int ShowScriptPopupMenu(const std::vector<scripting::ScriptMenuItem>& entries);
ListDialogOutcome RunListDialog(std::u16string_view prompt, std::u16string_view title, std::vector<std::u16string> entries,
                                scripting::ListChoiceModel::Mode mode, std::u16string_view defaultText);
int ShowScriptListPicker(std::u16string_view prompt, std::u16string_view title, std::vector<std::u16string> entries);
std::optional<std::u16string> ShowScriptInputBoxWithChoices(std::u16string_view prompt, std::u16string_view title,
                                                            std::vector<std::u16string> entries,
                                                            std::u16string_view defaultText);

}  // namespace vn::app
