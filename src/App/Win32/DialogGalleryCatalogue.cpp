/*
 * Builds the list of sample dialogs that the gallery shows. An entry holds a dialog name, a state
 * name, a function that opens the dialog, and optionally a function that alters it once it is
 * open. Building the list opens nothing: the functions run later, possibly several times for
 * different themes and cultures, so they carry copies of what they need and create their sample
 * data on each run. Three helpers append to the same vector, and the order of appending is the
 * order of showing.
 */
#include "App/Win32/DialogGalleryCatalogue.h"

#include <array>
#include <string>

#include "App/Shell/ConfigLoadDecisions.h"
#include "App/Shell/ProtectedFilesMismatchDialog.h"
#include "App/Win32/ConfigLoadFailureFlow.h"
#include "App/Win32/DesktopIntegrationWin32.h"
#include "App/Win32/ShellNotices.h"
#include "App/Win32/StartupGate.h"
#include "ConfigWindow/Win32/ConfigWindowLauncher.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/LicenseTerms.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/PasswordDialogs.h"
#include "Presentation/Dialogs/ScriptPrompts.h"

namespace vn::app::dialogs {
namespace {

// Constants at namespace scope live for the whole program, so the show functions can use them
// without capturing them.
constexpr char16_t kLocalConfig[] = u"C:\\Users\\someone\\AppData\\Roaming\\Vantrel\\config.toml";
constexpr char kParseError[] = "expected a value, found ']' instead";

// The text is set by a message handled before this returns, so several fields can be filled and OK
// pressed right after.
void SetControlText(DialogHost& host, int controlId, const wchar_t* text) {
    ::SetDlgItemTextW(host.Window(), controlId, text);
}

// Sent and not posted: the dialog has dealt with the command by the time this returns, so a
// capture taken next shows the outcome.
void PressOk(DialogHost& host) { ::SendMessageW(host.Window(), DialogHost::kCommandMessage, 1, 0); }

// Appends whole pieces only, so the result can be longer than asked: a piece of 4 characters with
// atLeast 10 gives 12. The piece must not be empty when atLeast is above zero, or the loop would
// not end.
std::u16string Repeated(std::u16string_view piece, std::size_t atLeast) {
    std::u16string text;
    while (text.size() < atLeast) text += piece;
    return text;
}

std::vector<std::u16string> LauncherItems() {
    return {u"Notepad",       u"Calculator",   u"Paint",         u"File Explorer",
            u"Command Prompt", u"Task Manager", u"Control Panel", u"Remote Desktop Connection"};
}

void AddPasswordEntries(std::vector<GalleryState>& entries) {
    // Returns a function holding its own copies of both arguments, since it is called long after
    // this helper has returned.
    const auto enter = [](bool retry, unsigned prompt) {
        return [retry, prompt] { (void)ShowEnterPasswordDialog(nullptr, retry, prompt); };
    };
    // An empty last member means the dialog is shown as it opens. This entry and the next pass the
    // same prompt number and differ only in the retry flag.
    entries.push_back({u"password-enter", u"config", enter(false, 192), {}});
    entries.push_back({u"password-enter", u"retry", enter(true, 192), {}});
    entries.push_back({u"password-enter", u"console", enter(false, 237), {}});
    entries.push_back({u"password-enter", u"global-actions", enter(true, 474), {}});
    const auto setOrChange = [](PasswordDialogMode mode) { return [mode] { (void)ShowSetOrChangePasswordDialog(nullptr, mode); }; };
    entries.push_back({u"password-set", u"plain", setOrChange(PasswordDialogMode::Set), {}});
    // Presses OK with nothing typed, so the picture shows the dialog's answer to empty fields.
    entries.push_back({u"password-set", u"empty", setOrChange(PasswordDialogMode::Set), PressOk});
    entries.push_back({u"password-change", u"plain", setOrChange(PasswordDialogMode::Change), {}});
    // All three fields are filled and only the new password and its confirmation disagree, which
    // keeps the empty-field case out of this sample.
    entries.push_back({u"password-change", u"mismatch", setOrChange(PasswordDialogMode::Change), [](DialogHost& host) {
                           SetControlText(host, kCurrentPasswordControl, L"lantern");
                           SetControlText(host, kNewPasswordControl, L"harbour");
                           SetControlText(host, kConfirmPasswordControl, L"meadow");
                           PressOk(host);
                       }});
}

void AddMessageEntries(std::vector<GalleryState>& entries) {
    entries.push_back({u"license-terms", u"plain", [] { (void)ShowLicenseTermsDialog(LoadLicenseTermsText()); }, {}});
    // The position in this array is cast to MessageBoxIcon below, so the names must follow the
    // order of that enumeration. A name moved on its own would label the wrong picture without an
    // error.
    const std::array<std::u16string, 5> icons{u"none", u"info", u"warning", u"error", u"question"};
    // Positions here become MessageBoxButtonSet values, so the same order rule applies.
    const std::array<std::u16string, 7> sets{u"ok", u"okcancel", u"yesno", u"yesnocancel", u"retrycancel",
                                             u"abortretryignore", u"close"};
    // Covers all pairs, 5 * 7 = 35 entries. Icon 2 with set 3, for example, is named
    // warning-yesnocancel. Both indexes are captured by value because the loop variables are gone
    // when the entry is shown.
    for (std::size_t icon = 0; icon < icons.size(); ++icon)
        for (std::size_t set = 0; set < sets.size(); ++set)
            entries.push_back({u"prompt-message", icons[icon] + u"-" + sets[set],
                               [icon, set] {
                                   (void)ShowMessageBox(u"Vantrel",
                                                        u"A message prompt's text wraps at the dialog's width and the "
                                                        u"dialog grows to fit it.",
                                                        static_cast<MessageBoxButtonSet>(set),
                                                        static_cast<MessageBoxIcon>(icon));
                               },
                               {}});
    entries.push_back({u"safe-mode", u"ask", [] { (void)AskToStartInSafeMode(); }, {}});
    // The two strings are loaded inside the function, so they come out in the language selected at
    // the time of showing.
    entries.push_back({u"already-running", u"plain",
                       [] {
                           (void)ShowMessageBox(base::LoadLocalizedString(base::StringId::SingleInstanceCaption),
                                                base::LoadLocalizedString(base::StringId::SingleInstanceText),
                                                MessageBoxButtonSet::Ok, MessageBoxIcon::Information);
                       },
                       {}});
    // The index is cast to ConfigWindowProblem, so these names too must keep the order of the
    // enumeration.
    const std::array<std::u16string, 3> layerStates{u"ui-missing", u"runtime-missing", u"version-mismatch"};
    for (std::size_t problem = 0; problem < layerStates.size(); ++problem)
        entries.push_back({u"portable-layer", layerStates[problem],
                           [problem] {
                               const auto kind = static_cast<ConfigWindowProblem>(problem);
                               (void)ShowConfigWindowProblem(kind, u"D:\\Tools\\Vantrel",
                                                             kind == ConfigWindowProblem::VersionsDiffer ? u"1.1.0" : u"");
                           },
                           {}});
    entries.push_back({u"config-reload-failed", u"parse-error",
                       [] {
                           // The failure is filled in by hand, so the message can be shown without
                           // a broken configuration file on the machine.
                           ConfigReloadFailure failure;
                           failure.kind = ConfigReloadFailureKind::Invalid;
                           failure.path = kLocalConfig;
                           failure.line = 14;
                           failure.column = 3;
                           failure.details = kParseError;
                           ShowConfigNotReloadedMessage(failure);
                       },
                       {}});
    entries.push_back({u"ahk-missing", u"plain",
                       [] { (void)ShowAutoHotkeyNotFoundDialog(u"C:\\Program Files\\AutoHotkey\\v2\\AutoHotkey64.exe"); },
                       {}});
    entries.push_back({u"protected-files", u"mismatch",
                       [] {
                           // The braces clear every element first, so those not set below have
                           // both flags false. The third differs from the first two in its second
                           // flag, which makes the set inconsistent.
                           config::ProtectedFileStates states{};
                           states[0] = {true, true};
                           states[1] = {true, true};
                           states[2] = {true, false};
                           (void)ShowProtectedFilesMismatchDialog(states);
                       },
                       {}});
    entries.push_back({u"prompt-choice", u"sample",
                       [] {
                           // Fills in the general message dialog directly, with heading, text,
                           // details and choices all present, to show its fullest layout. The
                           // second path is long on purpose, so that the handling of wide details
                           // can be seen.
                           MessageDialog dialog;
                           dialog.title = u"Vantrel";
                           dialog.heading = u"Vantrel can't load your configuration";
                           dialog.text = u"We looked for your configuration file here:";
                           dialog.icon = MessageBoxIcon::Error;
                           dialog.details = {{u"Local file:", kLocalConfig},
                                             {u"Redirected to:",
                                              u"D:\\Sync\\Some Very Long Folder Name\\Another Folder\\Vantrel "
                                              u"Settings\\config.toml"}};
                           dialog.detailsHeading = u"Details:";
                           dialog.detailsText = u"expected a value, found ']' instead (line 14, column 3)";
                           dialog.choices = {
                               {1001, u"Browse for a configuration file",
                                u"Locate an existing config.toml somewhere else on this PC."},
                               {1002, u"Start fresh with a new default configuration",
                                u"The broken file will be renamed, not deleted."},
                               {1003, u"Close Vantrel", u"Fix the file yourself, then start Vantrel again."}};
                           // The default and the cancel result both refer to ids in the list above
                           // and must be changed along with them. Cancelling gives 1003, the same
                           // result as the choice to close.
                           dialog.defaultId = 1001;
                           dialog.cancelResult = 1003;
                           (void)dialog.Show();
                       },
                       {}});
    // The same path is passed twice here, while the next entry passes a different second path;
    // that difference is what separates the local from the redirected state.
    entries.push_back({u"config-recovery", u"local",
                       [] {
                           (void)ShowConfigLoadFailureDialog(kLocalConfig, kLocalConfig,
                                                             "expected a value, found ']' instead (line 14, column 3)");
                       },
                       {}});
    entries.push_back({u"config-recovery", u"redirected",
                       [] {
                           (void)ShowConfigLoadFailureDialog(
                               kLocalConfig,
                               u"D:\\Sync\\A Long Shared Folder Name\\Settings For Every Machine\\Vantrel\\config.toml",
                               "could not save a pointer to the selected file in the local configuration file");
                       },
                       {}});
}

void AddScriptEntries(std::vector<GalleryState>& entries) {
    entries.push_back({u"script-input", u"short",
                       [] { (void)ShowScriptInputBox(u"Rename the selected file to:", u"Rename", u"report-final.docx"); },
                       {}});
    entries.push_back({u"script-input", u"no-title", [] { (void)ShowScriptInputBox(u"Search for:", u"", u""); }, {}});
    entries.push_back({u"script-input", u"long-prompt",
                       [] {
                           // The piece has 93 characters, so 22 copies are needed and the prompt
                           // is 2,046 long. Repeated does not cut, so the text goes a little past
                           // 2,000.
                           const std::u16string prompt = Repeated(
                               u"A script's prompt can run long: this one repeats until it reaches the 2,000-character "
                               u"limit. ",
                               2000);
                           (void)ShowScriptInputBox(prompt, u"Long prompt", u"default text");
                       },
                       {}});
    // The items are created anew at each showing, so the three launcher entries do not share a
    // list.
    const auto launcher = [] { (void)ShowScriptListPicker(u"Open which program?", u"Launcher", LauncherItems()); };
    // The returned function keeps only the pointer, so the text must outlive the catalogue, as a
    // string literal does.
    const auto filter = [](const wchar_t* text) {
        return [text](DialogHost& host) {
            SetControlText(host, static_cast<int>(ScriptPromptControl::ListFilter), text);
        };
    };
    entries.push_back({u"script-list-picker", u"few", launcher, {}});
    // The letters "pa" occur in Notepad, Paint and Control Panel, while the "zzz" of the next
    // entry occurs in no item.
    entries.push_back({u"script-list-picker", u"filtered", launcher, filter(L"pa")});
    entries.push_back({u"script-list-picker", u"no-matches", launcher, filter(L"zzz")});
    entries.push_back({u"script-list-picker", u"long-item",
                       [] {
                           // The piece has 56 characters: five copies make 280, and substr cuts
                           // that to exactly 260. The string is not const, so it can be moved into
                           // the list.
                           std::u16string longItem =
                               Repeated(u"A long item is cut with an ellipsis at the list's edge. ", 260).substr(0, 260);
                           (void)ShowScriptListPicker(u"", u"Long item", {std::move(longItem), u"A short item"});
                       },
                       {}});
    entries.push_back({u"script-list-picker", u"5000-items",
                       [] {
                           // Built inside the function, so the 5,000 strings exist only around the
                           // showing of this entry and not for as long as the catalogue does.
                           std::vector<std::u16string> items;
                           items.reserve(5000);
                           // Counts from 1, so the last item reads 5000 and matches the number in
                           // the prompt.
                           for (int i = 1; i <= 5000; ++i) items.push_back(u"Item " + base::ToUtf16(std::to_wstring(i)));
                           (void)ShowScriptListPicker(u"Pick one of 5,000 items:", u"Many items", std::move(items));
                       },
                       {}});
    // Calls the list dialog in its Text mode, with a last argument equal to the second of the
    // three suggestions.
    entries.push_back({u"script-input-choices", u"suggestions",
                       [] {
                           (void)RunListDialog(u"Project name:", u"New project",
                                               {u"Website redesign", u"Quarterly report", u"Holiday plans"},
                                               scripting::ListChoiceModel::Mode::Text, u"Quarterly report");
                       },
                       {}});
}

}  // namespace

std::vector<GalleryState> Catalogue() {
    std::vector<GalleryState> entries;
    // The gallery forms each image's file name from dialog, state, theme and culture. A new entry
    // therefore needs a pair of dialog and state names not used by another, or its image would
    // replace the earlier one. The helpers now give 8, 47 and 9 entries, 64 in all.
    AddPasswordEntries(entries);
    AddMessageEntries(entries);
    AddScriptEntries(entries);
    return entries;
}

}  // namespace vn::app::dialogs
