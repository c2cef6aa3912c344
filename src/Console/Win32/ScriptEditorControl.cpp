/*
 * Hosts a Scintilla child window as a UTF-8 script editor and connects it to the completion logic.
 * Create loads the libraries, configures and themes the control, then subclasses it so that keys,
 * focus loss and the context menu reach SubclassProc first. Typed characters and list events
 * arrive through OnNotify and go to completion_, which answers by calling the IEditorView
 * overrides at the end. Control messages go through Send, which depends on window_ being set. Text
 * positions are byte offsets, not character counts.
 */
#include "Console/Win32/ScriptEditorControl.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <Scintilla.h>

#include <algorithm>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Win32/UiReadingLayout.h"
#include "Storage/Win32/ConfigLocation.h"

namespace vn::app {
namespace {

// Windows identifies a subclass by its procedure and this id together, so installing and removing
// must use the same pair.
constexpr UINT_PTR kSubclassId = 1;
constexpr int kEditorControlId = 2012;

using CreateLexerFn = void*(__stdcall*)(const char* name);

// Two flags are needed because a failed attempt is remembered too. When loaded is true,
// createLexer may still be null, and Create handles that case.
struct EditorLibraries {
    bool attempted = false;
    bool loaded = false;
    CreateLexerFn createLexer = nullptr;
};

// Loaded once per run and never freed: the control's window class lives in Scintilla.dll.
EditorLibraries& Libraries() {
    static EditorLibraries libraries;
    if (libraries.attempted) return libraries;
    // Set before loading, so a failure is final for the run: later Create calls return false
    // without trying the disk again.
    libraries.attempted = true;
    const std::wstring folder = base::ToWide(config::GetExecutableDirectory());
    if (!::LoadLibraryW((folder + L"\\Scintilla.dll").c_str())) return libraries;
    if (const HMODULE lexilla = ::LoadLibraryW((folder + L"\\Lexilla.dll").c_str()))
        libraries.createLexer = reinterpret_cast<CreateLexerFn>(reinterpret_cast<void*>(::GetProcAddress(lexilla, "CreateLexer")));
    libraries.loaded = true;
    return libraries;
}

// COLORREF keeps red in the lowest byte, the reverse of the usual notation. Hex(0x264F78) takes
// 0x26 as red, 0x4F as green and 0x78 as blue, giving 0x00784F26.
constexpr COLORREF Hex(std::uint32_t rrggbb) {
    return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

}  // namespace

ScriptEditorControl::ScriptEditorControl() : completion_(*this) {}

// The subclass holds a raw pointer to this object, so the window must be gone before the object
// is.
ScriptEditorControl::~ScriptEditorControl() { Destroy(); }

// Without a window the result is 0, so the simple wrappers can be called before Create or after
// Destroy and then read as zero, false or empty.
LRESULT ScriptEditorControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return window_ ? ::SendMessageW(window_, message, wParam, lParam) : 0;
}

// Calling this again while the control exists returns true and changes nothing, not even the
// theme. The window starts with zero size, so the owner has to position it. False means that
// Scintilla.dll or the window is unavailable.
bool ScriptEditorControl::Create(HWND parent, HINSTANCE instance, bool dark, const config::GeneralSettings& general) {
    if (window_) return true;
    const EditorLibraries& libraries = Libraries();
    if (!libraries.loaded) return false;
    window_ = ::CreateWindowExW(0, L"Scintilla", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditorControlId)), instance, nullptr);
    if (!window_) return false;
    Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    Send(SCI_SETWRAPMODE, SC_WRAP_WORD);
    Send(SCI_SETCARETLINEVISIBLE, TRUE);
    Send(SCI_AUTOCSETIGNORECASE, TRUE);
    // ShowList must therefore receive its items separated by single spaces, and an item cannot
    // contain a space itself.
    Send(SCI_AUTOCSETSEPARATOR, ' ');
    // The built-in menu is turned off because SubclassProc answers WM_CONTEXTMENU with
    // ShowContextMenu.
    Send(SCI_USEPOPUP, SC_POPUP_NEVER);
    if (libraries.createLexer) {
        // The control takes ownership of the lexer, so it is not released here. It must be set
        // before the keyword lists below, which are handed to the current lexer.
        if (void* lexer = libraries.createLexer("cpp")) Send(SCI_SETILEXER, 0, reinterpret_cast<LPARAM>(lexer));
    }
    Send(SCI_SETKEYWORDS, 0, reinterpret_cast<LPARAM>("if else for true false"));
    const std::string keywords = completion_.KeywordList();
    Send(SCI_SETKEYWORDS, 1, reinterpret_cast<LPARAM>(keywords.c_str()));
    Send(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    const LRESULT width = Send(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<LPARAM>("_9999"));
    Send(SCI_SETMARGINWIDTHN, 0, width);
    ApplyTheme(dark, general);
    ::SetWindowSubclass(window_, &ScriptEditorControl::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

// May be called before Create: completion_ keeps the entries, and Create reads the keyword list
// from it later. With a live control the list is replaced at once.
void ScriptEditorControl::SetPluginDocs(std::vector<PluginDocEntry> docs) {
    completion_.SetPluginDocs(std::move(docs));
    if (!window_) return;
    const std::string keywords = completion_.KeywordList();
    Send(SCI_SETKEYWORDS, 1, reinterpret_cast<LPARAM>(keywords.c_str()));
    // The end value -1 means the end of the document, so names already in the text take their new
    // colour as well.
    Send(SCI_COLOURISE, 0, -1);
}

// Clears the callbacks even when there is no window, so the owner must set them again if it
// creates the control anew. Clearing them first keeps focus changes during destruction from
// calling into the owner.
void ScriptEditorControl::Destroy() {
    runCallback = nullptr;
    focusLostCallback = nullptr;
    if (!window_) return;
    // window_ is emptied before the window is destroyed, so a nested call during destruction finds
    // no control and a second Destroy stops at the check above.
    const HWND window = std::exchange(window_, nullptr);
    ::RemoveWindowSubclass(window, &ScriptEditorControl::SubclassProc, kSubclassId);
    ::DestroyWindow(window);
}

// Can be repeated whenever the theme or the font settings change. Without a window it does
// nothing; Create calls it for the first look.
void ScriptEditorControl::ApplyTheme(bool dark, const config::GeneralSettings& general) {
    if (!window_) return;
    const COLORREF text = dark ? Hex(0xECEAE6) : Hex(0x1C1A17);
    const COLORREF background = dark ? Hex(0x1E1D22) : Hex(0xFFFFFF);
    Send(SCI_STYLESETBACK, STYLE_DEFAULT, background);
    Send(SCI_STYLESETFORE, STYLE_DEFAULT, text);
    const std::string font = base::Utf16ToUtf8(general.engine_edit_font_family);
    Send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<LPARAM>(font.c_str()));
    Send(SCI_STYLESETSIZE, STYLE_DEFAULT, static_cast<WPARAM>(general.engine_edit_font_size_pt));
    // Copies STYLE_DEFAULT over the other styles. The default font and colours must be set before
    // it, and the individual style colours after it, or they would be overwritten.
    Send(SCI_STYLECLEARALL);
    const struct {
        int style;
        std::uint32_t light;
        std::uint32_t dark;
    } styles[] = {{1, 0x008000, 0x6A9955}, {2, 0x008000, 0x6A9955}, {3, 0x008000, 0x6A9955}, {4, 0x098658, 0xB5CEA8},
                  {6, 0xA31515, 0xCE9178}, {7, 0xA31515, 0xCE9178}, {5, 0x0000FF, 0x569CD6}, {16, 0x795E26, 0xDCDCAA},
                  {9, 0x6E6962, 0xA8A39A}};
    // Each row pairs a lexer style number with its light and dark colour: style 5, for example,
    // gets 0x0000FF in the light theme and 0x569CD6 in the dark one.
    for (const auto& style : styles) Send(SCI_STYLESETFORE, style.style, Hex(dark ? style.dark : style.light));
    Send(SCI_STYLESETFORE, 10, text);
    Send(SCI_SETCARETFORE, text);
    Send(SCI_SETCARETLINEBACK, dark ? Hex(0x2A292E) : Hex(0xF1F1F1));
    Send(SCI_SETSELBACK, TRUE, dark ? Hex(0x264F78) : Hex(0xADD6FF));
    Send(SCI_STYLESETBACK, STYLE_LINENUMBER, background);
    Send(SCI_STYLESETFORE, STYLE_LINENUMBER, dark ? Hex(0x7E7A73) : Hex(0x9A9287));
    // Margin 1 lies between the line numbers and the text. As a plain colour margin it takes the
    // background set in the next line and blends in with the editor.
    Send(SCI_SETMARGINTYPEN, 1, SC_MARGIN_COLOUR);
    Send(SCI_SETMARGINBACKN, 1, background);
    // Call tips are documentation prose. In a language whose interface has a face of its own (Japanese,
    // Korean, Chinese) they are drawn in that face: the edit face has none of those scripts' glyphs.
    const std::u16string tipFace = dialogs::ResolveUiFontFace(general.engine_ui_font_family, base::GetUiLocaleName());
    if (tipFace != general.engine_ui_font_family) {
        const std::string face = base::Utf16ToUtf8(tipFace);
        // Switches call tips from STYLE_DEFAULT to STYLE_CALLTIP; without it the face and size set
        // below would have no effect on them.
        Send(SCI_CALLTIPUSESTYLE, 0);
        Send(SCI_STYLESETFONT, STYLE_CALLTIP, reinterpret_cast<LPARAM>(face.c_str()));
        Send(SCI_STYLESETSIZE, STYLE_CALLTIP, static_cast<WPARAM>(general.engine_edit_font_size_pt));
    }
    Send(SCI_CALLTIPSETBACK, dark ? Hex(0x1C1B20) : Hex(0xFAF8F5));
    Send(SCI_CALLTIPSETFORE, text);
    Send(SCI_CALLTIPSETFOREHLT, dark ? Hex(0xC2D4FF) : Hex(0x1842A5));
    // Element colours carry alpha in the top byte, where a COLORREF has zero, which would mean
    // fully transparent. Hex(0x23345C) is 0x005C3423 and becomes 0xFF5C3423.
    auto opaque = [](COLORREF colour) { return static_cast<LPARAM>(colour | 0xFF000000u); };
    Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_LIST, opaque(text));
    Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_LIST_BACK, opaque(background));
    Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_LIST_SELECTED, opaque(dark ? Hex(0xC2D4FF) : Hex(0x1842A5)));
    Send(SCI_SETELEMENTCOLOUR, SC_ELEMENT_LIST_SELECTED_BACK, opaque(dark ? Hex(0x23345C) : Hex(0xECF1FD)));
    ::SetWindowTheme(window_, dark ? L"DarkMode_Explorer" : nullptr, nullptr);
    // Windows caches the frame, so removing the edge shows only after SetWindowPos with
    // SWP_FRAMECHANGED. The test skips that work when there is no edge.
    const LONG_PTR extended = ::GetWindowLongPtrW(window_, GWL_EXSTYLE);
    if (extended & WS_EX_CLIENTEDGE) {
        ::SetWindowLongPtrW(window_, GWL_EXSTYLE, extended & ~WS_EX_CLIENTEDGE);
        ::SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

std::string ScriptEditorControl::GetText() const {
    if (!window_) return {};
    const LRESULT length = Send(SCI_GETLENGTH);
    // One extra byte holds the terminating NUL that the control writes, and the resize below drops
    // it: a 5-byte script uses a 6-byte buffer and returns 5 bytes.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    Send(SCI_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Replaces the whole document. The text is passed as a NUL-terminated string, and without a window
// it is dropped, not kept for a later Create.
void ScriptEditorControl::SetText(const std::string& utf8Text) { Send(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(utf8Text.c_str())); }

// The selection offsets count bytes, as does the string from GetText, so they can index it
// directly. In "abc def" a selection from 4 to 7 returns "def", while an empty one at 4 returns
// the whole text.
std::string ScriptEditorControl::GetSelectionOrAll() const {
    const LRESULT start = Send(SCI_GETSELECTIONSTART);
    const LRESULT end = Send(SCI_GETSELECTIONEND);
    std::string text = GetText();
    if (start < end && start >= 0 && static_cast<std::size_t>(end) <= text.size())
        return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    return text;
}

void ScriptEditorControl::Paste() { Send(SCI_PASTE); }

// The parameter chooses the direction; the current state of the lines is not examined to decide
// it. Whole lines are handled even if the selection covers only part of them, and an empty
// selection changes nothing.
void ScriptEditorControl::ToggleLineComments(bool comment) {
    const LRESULT start = Send(SCI_GETSELECTIONSTART);
    const LRESULT end = Send(SCI_GETSELECTIONEND);
    if (start == end) return;
    const LRESULT first = Send(SCI_LINEFROMPOSITION, static_cast<WPARAM>(start));
    const LRESULT last = Send(SCI_LINEFROMPOSITION, static_cast<WPARAM>(end));
    // Groups the edits so that one Undo reverts them all. The edits never add or remove lines, so
    // first and last stay valid, but offsets shift and are therefore fetched anew for each line.
    Send(SCI_BEGINUNDOACTION);
    for (LRESULT line = first; line <= last; ++line) {
        const LRESULT lineStart = Send(SCI_POSITIONFROMLINE, static_cast<WPARAM>(line));
        const std::string text = TextRange(lineStart, Send(SCI_GETLINEENDPOSITION, static_cast<WPARAM>(line)));
        // On a blank line the search finds nothing, and the minimum turns that into the text
        // length. Commenting then skips the line, and the comparison below sees an empty string
        // and does not match.
        const std::size_t indent = std::min(text.find_first_not_of(" \t"), text.size());
        if (comment) {
            if (indent < text.size())
                Send(SCI_INSERTTEXT, static_cast<WPARAM>(lineStart + static_cast<LRESULT>(indent)), reinterpret_cast<LPARAM>("// "));
        } else if (text.compare(indent, 2, "//") == 0) {
            // Removes the one space that commenting adds, if present: "// x" loses 3 bytes, while
            // "//x" and a bare "//" lose 2.
            const LRESULT length = text.size() > indent + 2 && text[indent + 2] == ' ' ? 3 : 2;
            Send(SCI_DELETERANGE, static_cast<WPARAM>(lineStart + static_cast<LRESULT>(indent)), length);
        }
    }
    Send(SCI_ENDUNDOACTION);
}

// The cast is valid only for notifications sent by the Scintilla control, whose structure begins
// with an NMHDR, so the caller must check the sender first.
void ScriptEditorControl::OnNotify(const NMHDR& header) {
    const auto& notice = reinterpret_cast<const SCNotification&>(header);
    switch (header.code) {
        case SCN_CHARADDED: completion_.OnCharAdded(static_cast<char32_t>(notice.ch)); break;
        case SCN_AUTOCCANCELLED: completion_.OnListCancelled(); break;
        case SCN_AUTOCCOMPLETED:
            if (notice.text) completion_.OnListChosen(notice.text);
            break;
        default: break;
    }
}

void ScriptEditorControl::ShowContextMenu(int x, int y) {
    // Both coordinates are -1 when the menu is opened from the keyboard; it then appears at the
    // caret, converted from client to screen coordinates.
    if (x == -1 && y == -1) {
        const LRESULT caret = Send(SCI_GETCURRENTPOS);
        POINT point{static_cast<LONG>(Send(SCI_POINTXFROMPOSITION, 0, caret)), static_cast<LONG>(Send(SCI_POINTYFROMPOSITION, 0, caret))};
        ::ClientToScreen(window_, &point);
        x = point.x;
        y = point.y;
    }
    const bool selection = Send(SCI_GETSELECTIONSTART) != Send(SCI_GETSELECTIONEND);
    const HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    // The ids are private to this menu and must match the switch below.
    auto add = [&](UINT id, base::StringId text, bool enabled) {
        const std::wstring label = base::ToWide(base::LoadLocalizedString(text, 512));
        ::AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, label.c_str());
    };
    add(1, base::StringId::EditorMenuUndo, Send(SCI_CANUNDO) != 0);
    add(2, base::StringId::EditorMenuRedo, Send(SCI_CANREDO) != 0);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(3, base::StringId::EditorMenuCut, selection);
    add(4, base::StringId::EditorMenuCopy, selection);
    add(5, base::StringId::EditorMenuPaste, Send(SCI_CANPASTE) != 0);
    add(6, base::StringId::EditorMenuDelete, selection);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(7, base::StringId::EditorMenuSelectAll, Send(SCI_GETLENGTH) > 0);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(8, base::StringId::EditorMenuComment, selection);
    add(9, base::StringId::EditorMenuUncomment, selection);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the
    // window. Dismissing the menu returns 0, which falls to the default case.
    UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
    if (UiReadsRightToLeft()) flags |= TPM_LAYOUTRTL | TPM_RIGHTALIGN;
    const int chosen = ::TrackPopupMenu(menu, flags, x, y, 0, window_, nullptr);
    ::DestroyMenu(menu);
    switch (chosen) {
        case 1: Send(SCI_UNDO); break;
        case 2: Send(SCI_REDO); break;
        case 3: Send(SCI_CUT); break;
        case 4: Send(SCI_COPY); break;
        case 5: Send(SCI_PASTE); break;
        case 6: Send(SCI_CLEAR); break;
        case 7: Send(SCI_SELECTALL); break;
        case 8: ToggleLineComments(true); break;
        case 9: ToggleLineComments(false); break;
        default: break;
    }
}

// The data argument is the object pointer given by Create. Returning 0 keeps a message from the
// control, while break passes it on to the control's own handling.
LRESULT CALLBACK ScriptEditorControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                   DWORD_PTR data) {
    auto* self = reinterpret_cast<ScriptEditorControl*>(data);
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_F5) {
                if (self->runCallback) self->runCallback();
                return 0;
            }
            // The character message that follows this key press is swallowed by the Ctrl test
            // under WM_CHAR, so no space is typed.
            if (wParam == VK_SPACE && (::GetKeyState(VK_CONTROL) & 0x8000)) {
                self->completion_.ShowCompletionOnDemand();
                return 0;
            }
            break;
        case WM_CHAR:
            // Ctrl combinations type nothing; AltGr (Ctrl with Alt) still types.
            if ((::GetKeyState(VK_CONTROL) & 0x8000) && !(::GetKeyState(VK_MENU) & 0x8000)) return 0;
            break;
        case WM_KILLFOCUS:
            if (self->focusLostCallback) self->focusLostCallback();
            break;
        case WM_CONTEXTMENU:
            // The casts to short keep the sign: 0xFFFF must become -1 for the keyboard case, and
            // positions on a monitor left of or above the primary one are negative.
            self->ShowContextMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        // Reached when the window is destroyed by something other than Destroy, such as its parent
        // closing. Clearing window_ stops later calls from using a dead handle.
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(window, &ScriptEditorControl::SubclassProc, kSubclassId);
            if (self->window_ == window) self->window_ = nullptr;
            break;
        default: break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

std::int64_t ScriptEditorControl::CaretPosition() { return Send(SCI_GETCURRENTPOS); }

// TRUE limits the backward search to word characters, so it stops at punctuation or a space.
std::int64_t ScriptEditorControl::WordStart(std::int64_t pos) { return Send(SCI_WORDSTARTPOSITION, static_cast<WPARAM>(pos), TRUE); }

// The end is exclusive, and an empty, reversed or negative range gives an empty string. The buffer
// has room for the NUL, and the result is cut to the bytes copied: a range from 10 to 14 uses 5
// bytes and returns at most 4.
std::string ScriptEditorControl::TextRange(std::int64_t start, std::int64_t end) {
    if (!window_ || end <= start || start < 0) return {};
    std::string text(static_cast<std::size_t>(end - start) + 1, '\0');
    Sci_TextRangeFull range{};
    range.chrg.cpMin = static_cast<Sci_Position>(start);
    range.chrg.cpMax = static_cast<Sci_Position>(end);
    range.lpstrText = text.data();
    const LRESULT copied = Send(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<LPARAM>(&range));
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, end - start)));
    return text;
}

std::int64_t ScriptEditorControl::LineStartOf(std::int64_t pos) {
    return Send(SCI_POSITIONFROMLINE, static_cast<WPARAM>(Send(SCI_LINEFROMPOSITION, static_cast<WPARAM>(pos))));
}

// typedLength is the number of bytes before the caret that already belong to the word; the control
// uses them to select the matching item.
void ScriptEditorControl::ShowList(std::int64_t typedLength, const std::string& items) {
    Send(SCI_AUTOCSHOW, static_cast<WPARAM>(typedLength), reinterpret_cast<LPARAM>(items.c_str()));
}

bool ScriptEditorControl::ListActive() { return Send(SCI_AUTOCACTIVE) != 0; }

void ScriptEditorControl::CancelList() { Send(SCI_AUTOCCANCEL); }

// Takes a length, unlike TextRange, which takes an end: start 10 with length 4 removes bytes 10 to
// 13.
void ScriptEditorControl::DeleteRange(std::int64_t start, std::int64_t length) {
    Send(SCI_BEGINUNDOACTION);
    Send(SCI_DELETERANGE, static_cast<WPARAM>(start), static_cast<LPARAM>(length));
    Send(SCI_ENDUNDOACTION);
}

void ScriptEditorControl::ShowTip(std::int64_t pos, const std::string& text) {
    Send(SCI_CALLTIPSHOW, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(text.c_str()));
}

// The offsets count within the tip's own text, not the document, and the range is drawn in the
// highlight colour set by ApplyTheme.
void ScriptEditorControl::HighlightTip(std::int64_t start, std::int64_t end) {
    Send(SCI_CALLTIPSETHLT, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void ScriptEditorControl::CancelTip() { Send(SCI_CALLTIPCANCEL); }

}  // namespace vn::app
