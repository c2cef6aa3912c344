// The native build has no desktop: every prompt answers as a cancel does.
#include "Presentation/Dialogs/ScriptPromptGate.h"
#include "Presentation/Dialogs/ScriptPrompts.h"

namespace vn::app {

// Every thread gets the same id here, which does no harm because CancelScriptPromptsOfThread
// ignores it.
std::uint32_t CurrentPromptThreadId() { return 0; }
void CancelScriptPromptsOfThread(std::uint32_t) {}

// -1 is the result for a dialog that could not be shown, distinct from 2 for Cancel. The handlers
// are never called.
std::int64_t RunScriptDialog(std::u16string, std::vector<dialogs::DialogRow>, dialogs::DialogHandlers) { return -1; }
std::optional<std::u16string> ShowScriptInputBox(std::u16string_view, std::u16string_view, std::u16string_view) {
    return std::nullopt;
}
int ShowScriptPopupMenu(const std::vector<scripting::ScriptMenuItem>&) { return -1; }
// A caller that looks at either the dialog result or the chosen index finds -1, so no item counts
// as picked.
ListDialogOutcome RunListDialog(std::u16string_view, std::u16string_view, std::vector<std::u16string>,
                                scripting::ListChoiceModel::Mode, std::u16string_view) {
    return ListDialogOutcome{-1, -1, {}};
}
int ShowScriptListPicker(std::u16string_view, std::u16string_view, std::vector<std::u16string>) { return -1; }
std::optional<std::u16string> ShowScriptInputBoxWithChoices(std::u16string_view, std::u16string_view,
                                                            std::vector<std::u16string>, std::u16string_view) {
    return std::nullopt;
}

}  // namespace vn::app
