/*
 * Runs the prompts a script can open, each blocking its thread until it is answered: an input box,
 * a popup menu and a filterable list. The dialogs go through RunScriptDialog, which wraps the
 * caller's handlers, runs a DialogHost and gives the foreground back to the window that had it;
 * t_dialogPrevious carries that window to the code that ends the dialog.
 * CancelScriptPromptsOfThread ends open prompts by posting to their windows, and each prompt also
 * checks for a stop once its window exists. The last part supplies the linguistic text match for
 * list filtering and tests how it treats plain ASCII.
 */
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/ScriptPromptGate.h"
#include "Presentation/Dialogs/ScriptPrompts.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "Presentation/Win32/UiReadingLayout.h"

namespace vn::app {
namespace {

using dialogs::DialogHost;
using scripting::ListChoiceModel;

// CancelScriptPromptsOfThread recognises an open menu by this class name, so the menu's owner
// window must keep a class of its own.
constexpr wchar_t kMenuOwnerClass[] = L"Vantrel.ScriptMenuOwner";
// The system's predefined class for dialog boxes.
constexpr wchar_t kDialogClass[] = L"#32770";

std::wstring ClassOf(HWND window) {
    // A failed call leaves the zeroed buffer, so the result is an empty string that matches
    // neither class name.
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// Gives the foreground back to the window that had it, when that still exists.
void RestoreForeground(HWND previous) {
    // The window may have been destroyed while the prompt was open, hence the IsWindow test.
    if (previous && ::IsWindow(previous)) ::SetForegroundWindow(previous);
}

// The window that had the foreground when this thread's script dialog opened.
thread_local HWND t_dialogPrevious = nullptr;

// Ends the dialog after giving the foreground back: while the dialog still exists the system moves the
// focus straight to that window (once the dialog is gone, Wine hands it to the desktop instead).
void EndScriptDialog(DialogHost& host, std::int64_t result) {
    RestoreForeground(t_dialogPrevious);
    ::EndDialog(host.Window(), static_cast<INT_PTR>(result));
}

// Every command the handlers do not keep ends the dialog: the foreground goes back first.
void GiveForegroundBackOnEnd(dialogs::DialogHandlers& handlers) {
    // A handler that returns true keeps the command and must end the dialog itself if it wants
    // that, as the input box does for id 1 through EndScriptDialog. An empty inner handler keeps
    // nothing, so the foreground is restored for every command.
    handlers.OnCommand = [inner = std::move(handlers.OnCommand)](DialogHost& host, std::int32_t id) {
        const bool keep = inner && inner(host, id);
        if (!keep) RestoreForeground(t_dialogPrevious);
        return keep;
    };
}

// Wraps OnInit so that a prompt whose run was stopped before its window existed ends at once.
void EndAtOnceWhenStopped(dialogs::DialogHandlers& handlers) {
    handlers.OnInit = [init = std::move(handlers.OnInit)](DialogHost& host) {
        if (init) init(host);
        // CancelScriptPromptsOfThread finds only windows that already exist, so a stop requested
        // earlier has to be noticed here. The message is posted, not sent, so that initialisation
        // finishes before command 2, the cancel command, is handled.
        if (ScriptPromptStopRequested()) ::PostMessageW(host.Window(), DialogHost::kCommandMessage, 2, 0);
    };
}

// Counts UTF-16 units; a shorter or empty text comes back whole, since substr from position 0
// cannot throw.
std::u16string Cut(std::u16string_view text) { return std::u16string(text.substr(0, kPromptEditMaxChars)); }

}  // namespace

// Has to be called on the thread that shows the prompts, because the id is the one
// CancelScriptPromptsOfThread later uses to find their windows.
std::uint32_t CurrentPromptThreadId() { return ::GetCurrentThreadId(); }

// Posts instead of sending, so the caller never waits for the prompt's thread. A dialog receives
// the cancel command 2; a menu's owner receives WM_CANCELMODE, which DefWindowProcW answers by
// closing the menu, so ShowScriptPopupMenu returns -1.
void CancelScriptPromptsOfThread(std::uint32_t threadId) {
    ::EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM) noexcept -> BOOL {
            const std::wstring name = ClassOf(window);
            if (name == kDialogClass) {
                ::PostMessageW(window, DialogHost::kCommandMessage, 2, 0);
            } else if (name == kMenuOwnerClass) {
                ::PostMessageW(window, WM_CANCELMODE, 0, 0);
            }
            // Carries on after a match, so nested prompts on the same thread are all told to end.
            return TRUE;
        },
        0);
}

std::int64_t RunScriptDialog(std::u16string title, std::vector<dialogs::DialogRow> rows,
                             dialogs::DialogHandlers handlers) {
    if (title.empty()) title = base::LoadLocalizedString(base::StringId::SplashTitle);
    dialogs::DialogOptions options;
    options.owner = nullptr;
    options.placement = dialogs::DialogPlacement::CursorMonitor;
    options.bringToFront = true;
    options.width = 420;
    // The same number as the cancel command; callers treat only a result of 1 as accepted.
    options.cancelResult = 2;
    // Both wrappers must be in place before the handlers are moved into the host below.
    EndAtOnceWhenStopped(handlers);
    GiveForegroundBackOnEnd(handlers);
    // Read before the host runs, because the dialog takes the foreground itself.
    HWND previous = ::GetForegroundWindow();
    // A second script dialog may open on this thread while the first still runs. The outer
    // dialog's window is kept here and put back after Run, so each dialog restores its own.
    const HWND outerPrevious = std::exchange(t_dialogPrevious, previous);
    DialogHost host(std::move(title), std::move(rows), options, std::move(handlers));
    const std::int64_t result = host.Run();
    t_dialogPrevious = outerPrevious;
    // Covers a dialog that ended without passing through EndScriptDialog or the command wrapper.
    RestoreForeground(previous);
    return result;
}

// Returns nullopt on cancel, while accepting an empty edit returns an empty string, so callers can
// tell the two apart.
std::optional<std::u16string> ShowScriptInputBox(std::u16string_view prompt, std::u16string_view title,
                                                 std::u16string_view defaultText) {
    std::optional<std::u16string> entered;
    dialogs::DialogHandlers handlers;
    handlers.OnInit = [initial = Cut(defaultText)](DialogHost& host) {
        host.SetRowText(kInputEditRow, initial);
        host.FocusRow(kInputEditRow, true);
    };
    handlers.OnCommand = [&entered](DialogHost& host, std::int32_t id) {
        if (id != 1) return false;
        // The text must be read while the dialog still exists, so this comes before
        // EndScriptDialog.
        entered = host.GetRowText(kInputEditRow);
        EndScriptDialog(host, 1);
        return true;
    };
    const std::int64_t result = RunScriptDialog(std::u16string(title), MakeInputBoxRows(prompt), std::move(handlers));
    if (result == 1 && entered) return entered;
    return std::nullopt;
}

// Returns the zero-based position of the chosen entry, not counting separators, or -1 when the
// menu is dismissed, stopped or cannot be made. With Open, a separator and Close, the commands are
// 1 and 2, so choosing Close returns 1.
int ShowScriptPopupMenu(const std::vector<scripting::ScriptMenuItem>& entries) {
    static bool registered = false;
    static std::once_flag once;
    // The class is registered once per process, even when several script threads open menus
    // together. A class that already exists counts as success; any other failure is remembered,
    // and every later call returns -1.
    std::call_once(once, [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kMenuOwnerClass;
        registered = ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    });
    if (!registered) return -1;
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return -1;
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing was chosen.
    UINT_PTR command = 1;
    for (const scripting::ScriptMenuItem& entry : entries) {
        if (entry.separator) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            ::AppendMenuW(menu, MF_STRING, command++, base::AsWide(entry.label));
        }
    }
    HWND previous = ::GetForegroundWindow();
    // An invisible window of no size, there only to own the menu and to be found by
    // CancelScriptPromptsOfThread.
    HWND owner = ::CreateWindowExW(WS_EX_TOOLWINDOW, kMenuOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (!owner) {
        ::DestroyMenu(menu);
        return -1;
    }
    // The owner must be in the foreground before the menu opens, or a click outside would not
    // close it. The WM_NULL posted afterwards belongs to the same well-known sequence.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps the owner from
    // getting menu notifications.
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    // Right to left: TPM_LAYOUTRTL alone opens the menu left of the pointer (with TPM_RIGHTALIGN as
    // well, the system mirrors the alignment back and it opens to the right).
    if (UiReadsRightToLeft()) flags |= TPM_LAYOUTRTL;
    // Tested after the owner exists: an earlier stop found no window to post to, and a later one
    // will find the owner. The 0 takes the same cleanup path as a dismissed menu.
    const int chosen = ScriptPromptStopRequested()
                           ? 0
                           : static_cast<int>(::TrackPopupMenu(menu, flags, cursor.x, cursor.y, 0, owner, nullptr));
    ::PostMessageW(owner, WM_NULL, 0, 0);
    ::DestroyWindow(owner);
    ::DestroyMenu(menu);
    RestoreForeground(previous);
    return chosen - 1;
}

// Runs the list dialog in one of two modes. In Text mode the edit row is the answer as well as the
// filter, and picking an entry copies it there; in Index mode the edit row only filters and a
// selected entry is required. The handlers share model, suppress and outcome by reference, which
// works because RunScriptDialog returns only after the dialog has ended.
ListDialogOutcome RunListDialog(std::u16string_view prompt, std::u16string_view title, std::vector<std::u16string> entries,
                                ListChoiceModel::Mode mode, std::u16string_view defaultText) {
    ListChoiceModel model;
    model.items = std::move(entries);
    model.mode = mode;
    model.SetFilter({});
    // While true, OnTextChanged ignores the edit row. Without it, copying a picked entry into the
    // edit would filter the list down to that entry.
    bool suppress = false;
    ListDialogOutcome outcome;

    // Refills the list box from model.visible. Row numbers in the box must equal positions in
    // model.visible, because model.selection is used as both. Redrawing is off during the refill,
    // so a long list is painted once.
    const auto refresh = [&model](DialogHost& host) {
        HWND list = host.GetListControl();
        if (list) {
            ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
            ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
            ::SendMessageW(list, LB_INITSTORAGE, model.visible.size(), 0);
            for (const std::uint32_t index : model.visible)
                ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(base::AsWide(model.items[index])));
            ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
            ::InvalidateRect(list, nullptr, TRUE);
            ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(model.selection), 0);
        }
        // Typed text is an answer of its own in Text mode; in Index mode a filter that matches
        // nothing leaves nothing to accept.
        const bool okEnabled = model.mode == ListChoiceModel::Mode::Text || model.HasValidSelection();
        ::EnableWindow(::GetDlgItem(host.Window(), 1), okEnabled);
    };
    const auto copyIntoEdit = [&model, &suppress](DialogHost& host) {
        if (model.mode != ListChoiceModel::Mode::Text || !model.HasValidSelection()) return;
        // The selection is a position among the visible rows; SelectedItem turns it into an index
        // into all items.
        const std::u16string text = Cut(model.items[static_cast<std::size_t>(model.SelectedItem())]);
        suppress = true;
        host.SetRowText(kListFilterRow, text);
        suppress = false;
        // An equal start and end put the caret after the last character with nothing selected.
        if (HWND edit = host.GetRowControl(kListFilterRow))
            ::SendMessageW(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
    };
    const auto accept = [&model, &outcome](DialogHost& host) {
        // The dialog stays open when there is no entry to return.
        if (model.mode == ListChoiceModel::Mode::Index && !model.HasValidSelection()) return;
        outcome.chosenIndex = model.SelectedItem();
        outcome.text = host.GetRowText(kListFilterRow);
        EndScriptDialog(host, 1);
    };

    dialogs::DialogHandlers handlers;
    handlers.OnInit = [&, initial = Cut(defaultText)](DialogHost& host) {
        if (model.mode == ListChoiceModel::Mode::Text) {
            // The default text is set without filtering, so the list opens with all entries.
            suppress = true;
            host.SetRowText(kListFilterRow, initial);
            suppress = false;
            host.FocusRow(kListFilterRow, true);
        } else {
            host.FocusRow(kListFilterRow, false);
        }
        refresh(host);
    };
    handlers.OnTextChanged = [&](DialogHost& host, std::int32_t rowId) {
        if (rowId != kListFilterRow || suppress) return;
        model.SetFilter(host.GetRowText(kListFilterRow));
        refresh(host);
    };
    handlers.OnListSelect = [&](DialogHost& host, std::int32_t, bool doubleClick) {
        HWND list = host.GetListControl();
        const auto current = static_cast<std::int32_t>(list ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR);
        // LB_ERR is negative and fails the range check. Clicking the row that is already selected
        // changes nothing, so text typed since then is not overwritten.
        if (current >= 0 && static_cast<std::size_t>(current) < model.visible.size() && current != model.selection) {
            model.selection = current;
            copyIntoEdit(host);
        }
        // The selection is updated first, so a double click accepts the row under it.
        if (doubleClick && model.HasValidSelection()) accept(host);
    };
    handlers.OnListKey = [&](DialogHost& host, std::int32_t, dialogs::ListKey key) {
        HWND list = host.GetListControl();
        // A page is the number of whole rows that fit, and at least 1: a client height of 200 with
        // rows of 16 gives 12.
        std::int32_t page = 1;
        if (list) {
            RECT client{};
            ::GetClientRect(list, &client);
            const auto itemHeight = static_cast<std::int32_t>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
            if (itemHeight > 0) page = std::max<std::int32_t>((client.bottom - client.top) / itemHeight, 1);
        }
        const std::int32_t next =
            scripting::NextListSelection(key, model.selection, static_cast<std::int32_t>(model.visible.size()), page);
        if (next == model.selection) return;
        model.selection = next;
        // LB_SETCURSEL raises no selection notification, so the text is copied here and not
        // through OnListSelect.
        if (list) ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
        copyIntoEdit(host);
    };
    handlers.OnCommand = [&](DialogHost& host, std::int32_t id) {
        if (id != 1) return false;
        accept(host);
        // Returned even when accept refused, so that the command does not end the dialog.
        return true;
    };
    outcome.dialogResult = RunScriptDialog(std::u16string(title), MakeListDialogRows(prompt), std::move(handlers));
    return outcome;
}

// The result is an index into the entries as passed in, whatever the filter: with a, b and c
// filtered to c alone, picking the only row returns 2.
int ShowScriptListPicker(std::u16string_view prompt, std::u16string_view title, std::vector<std::u16string> entries) {
    const ListDialogOutcome outcome = RunListDialog(prompt, title, std::move(entries), ListChoiceModel::Mode::Index, {});
    return outcome.dialogResult == 1 ? outcome.chosenIndex : -1;
}

// The returned text need not be one of the entries, since the user can type anything.
std::optional<std::u16string> ShowScriptInputBoxWithChoices(std::u16string_view prompt, std::u16string_view title,
                                                            std::vector<std::u16string> entries,
                                                            std::u16string_view defaultText) {
    ListDialogOutcome outcome = RunListDialog(prompt, title, std::move(entries), ListChoiceModel::Mode::Text, defaultText);
    if (outcome.dialogResult != 1) return std::nullopt;
    // A member of a local is not moved implicitly, so the move is spelled out to avoid a copy.
    return std::move(outcome.text);
}

}  // namespace vn::app

namespace vn::scripting {

// Defined beside the list dialog rather than in a file of its own: the list model (portable) and this
// dialog (platform) call each other, and the static link resolves the pair in one pass this way.
bool ListItemContainsFilter(std::u16string_view item, std::u16string_view filter) {
    // FIND_FROMSTART | NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE | LINGUISTIC_IGNOREDIACRITIC |
    // LINGUISTIC_IGNORECASE: what a user types matches whatever the item's case, accents or width.
    constexpr DWORD kFlags = FIND_FROMSTART | NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE | LINGUISTIC_IGNOREDIACRITIC |
                             LINGUISTIC_IGNORECASE;
    // Stops the build if the flags ever add up to another value.
    static_assert(kFlags == 0x430030);
    // Lengths are passed because string views need not end in a null. The call returns the
    // position of the match, where 0 is a match at the start, and -1 when there is none.
    return ::FindNLSStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, base::AsWide(item).data(), static_cast<int>(item.size()),
                             base::AsWide(filter).data(), static_cast<int>(filter.size()), nullptr, nullptr, nullptr,
                             0) >= 0;
}

namespace {

// Asks the linguistic search, for every plain ASCII character, whether it finds the character in the
// other case and no other one, and whether it finds both halves of every pair (a pair that sorts as one
// letter, as some locales do, hides them). A space between two letters must not be skipped.
bool PlainAsciiSearchAgreesInUserLocale() {
    // 37 characters make 1369 ordered pairs with four searches each, up to 5476 calls, which is
    // why PlainAsciiSearchIsExact keeps the answer.
    constexpr std::u16string_view kPlain = u"abcdefghijklmnopqrstuvwxyz0123456789 ";
    // Digits and the space have no other case and come back unchanged.
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    for (const char16_t x : kPlain) {
        const char16_t lowerX[1] = {x};
        const char16_t upperX[1] = {upper(x)};
        for (const char16_t y : kPlain) {
            const char16_t upperY[1] = {upper(y)};
            const char16_t lowerY[1] = {y};
            // For a and a the search must succeed across case; for a and b it must fail. The next
            // line repeats this with the cases swapped.
            if (ListItemContainsFilter({lowerX, 1}, {upperY, 1}) != (x == y)) return false;
            if (ListItemContainsFilter({upperX, 1}, {lowerY, 1}) != (x == y)) return false;
            const char16_t pair[2] = {x, y};
            if (!ListItemContainsFilter({pair, 2}, {upperX, 1}) || !ListItemContainsFilter({pair, 2}, {upperY, 1}))
                return false;
        }
    }
    return !ListItemContainsFilter(u"a b", u"ab") && !ListItemContainsFilter(u"ab", u"a b");
}

}  // namespace

// Asked once per keystroke; the answer is kept for the locale it was found in.
bool PlainAsciiSearchIsExact() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // Guards the three statics below. It is held during the probe, so a second thread waits for
    // the answer and does not repeat the work.
    static std::mutex mutex;
    static std::wstring probedLocale;
    static bool probed = false;
    static bool exact = false;
    const std::lock_guard lock(mutex);
    // The separate flag forces the first probe even if the locale name could not be read; after
    // that, only a changed user locale causes another.
    if (!probed || probedLocale != name) {
        exact = PlainAsciiSearchAgreesInUserLocale();
        probedLocale = name;
        probed = true;
    }
    return exact;
}

}  // namespace vn::scripting
