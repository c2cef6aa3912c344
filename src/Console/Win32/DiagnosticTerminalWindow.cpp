/*
 * Runs the console window, from loading its saved state to releasing the native window. A worker
 * thread reads the state and has it posted back; ShowWithState then creates the window, applies
 * the state once and replays the logs. Lines go into three queues, and a posted message makes the
 * window procedure flush each batch into its text boxes. Closing saves first, then marks the
 * console closed and destroys the window. OnDestroy releases the resources, while the object keeps
 * its editor text and placement for the next opening.
 */
#include "Console/Win32/DiagnosticTerminalWindow.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <cmath>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Console/ConsoleActionBody.h"
#include "Console/ConsoleStateLoader.h"
#include "Console/DiagnosticOutput.h"
#include "Console/Win32/ConsoleClipboard.h"
#include "Console/Win32/ConsoleEditControl.h"
#include "Console/Win32/ConsoleToolbar.h"
#include "Presentation/Win32/OverlayDrawing.h"
#include "Presentation/Win32/UiReadingLayout.h"
#include "Input/Win32/MonitorQueries.h"
#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Dialogs/PasswordDialogs.h"
#include "Presentation/Dialogs/Win32/DialogFonts.h"
#include "Presentation/Dialogs/Win32/DialogPainting.h"
#include "Presentation/Dialogs/Win32/EmbeddedFonts.h"
#include "Presentation/Win32/GdiplusSession.h"
#include "Presentation/Win32/SystemTheme.h"
#include "Presentation/Win32/WindowPlacement.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/PasswordOperations.h"

namespace vn::app {
namespace {

using base::StringId;

constexpr int kTabCount = 3;
// Control ids of the text boxes (the editor is 2012).
constexpr int kSystemTextId = 2001;
constexpr int kOutputPaneId = 2003;
// Starting at 1 keeps the commands apart from 0, which TrackPopupMenu returns when the menu is
// dismissed.
constexpr UINT kMenuCommandBase = 1;  // a menu command is the message action's value plus 1

std::wstring Label(StringId id) { return base::ToWide(base::LoadLocalizedString(id, 256)); }

unsigned Id(ConsoleCommand command) { return static_cast<unsigned>(command); }

// The window keeps its fonts as plain handles and deletes them with its other GDI objects.
HFONT MakeRawFont(std::u16string_view face, int height, bool bold, bool italic, BYTE quality) {
    return static_cast<HFONT>(MakeFont(face, height, bold, italic, quality).Release());
}

int PointsToHeight(std::uint32_t points, int dpi) {
    // A negative height asks GDI for the character height without internal leading. 10 points at
    // 96 DPI give 13.33, so -13, and at 144 DPI -20.
    return -static_cast<int>(std::lround(static_cast<double>(dpi) * points / 72.0));
}

// The icon resources of a toolbar's pictures in button order (the order of their image indexes).
std::vector<int> IconIdsOf(const std::vector<std::pair<unsigned, std::wstring>>& labels, bool dark) {
    std::vector<int> ids;
    // A command without a picture adds nothing. Positions here match the indexes MakeToolbar
    // counts only if labels and buttons run in the same order and a command has a picture in both
    // themes or in neither.
    for (const auto& label : labels)
        if (const std::optional<int> id = ToolbarIconId(static_cast<ConsoleCommand>(label.first), dark)) ids.push_back(*id);
    return ids;
}

RECT ToRect(const ConsoleRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

void Place(HWND control, const ConsoleRect& rect) {
    // Moves without repainting; Layout invalidates the window and its children once after the last
    // move.
    if (control) ::MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

DiagnosticTerminalWindow* FromWindow(HWND window) {
    // Null until WM_NCCREATE has stored the pointer.
    return reinterpret_cast<DiagnosticTerminalWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

DiagnosticTerminalWindow::DiagnosticTerminalWindow(IConsoleHost& host)
    : host_(host), opening_(*this, config::WrongPasswordCount()) {}

DiagnosticTerminalWindow::~DiagnosticTerminalWindow() {
    // Destroying the window here runs OnDestroy while the members it uses still exist. The joins
    // follow because the loader thread and the documentation callbacks hold the this pointer.
    if (window_) ::DestroyWindow(window_);
    if (loader_.joinable()) loader_.join();
    pluginDocs_.Join();
    systemQueue_.Clear();
    userQueue_.Clear();
    scriptQueue_.Clear();
}

void DiagnosticTerminalWindow::SetModule(void* module) {
    module_ = static_cast<HINSTANCE>(module);
    // Once the class is registered, a further call only stores the module. A null module leaves
    // the class unregistered, and ShowWithState then returns false.
    if (classRegistered_ || !module_) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DiagnosticTerminalWindow::WindowProc;
    windowClass.hInstance = module_;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = ::LoadIconW(module_, MAKEINTRESOURCEW(204));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kConsoleWindowClass;
    // Nothing here unregisters the class, so a later object in the same process can find it
    // already there; that counts as success.
    classRegistered_ = ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing.

void DiagnosticTerminalWindow::BringToFront() {
    // A minimised window has to be restored first, because bringing it to the foreground alone
    // leaves it minimised.
    if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
    ::SetForegroundWindow(window_);
}

bool DiagnosticTerminalWindow::BeginLoadState(std::u16string password, bool skipConfigCheck) {
    config::ScopedWipe wipe(password);
    // Assigning to a std::thread that is still joinable ends the process, so the earlier loader is
    // joined before a new one is stored.
    if (loader_.joinable()) loader_.join();  // it has posted its result already
    // Shared ownership lets the request outlive this call while the worker reads it; the path is
    // fetched here, on the calling thread.
    auto request = std::make_shared<ConsoleLoadRequest>();
    request->configPath = host_.ConfigPath();
    request->candidate = password;
    request->skipConfigCheck = skipConfigCheck;
    try {
        loader_ = std::thread([this, request] {
            auto record = LoadConsoleStateRecord(*request, host_.PasswordOperationMutex());
            // The hand-over gets one function that posts the record and one that tells whether the
            // main window still exists. When it reports failure, HandOverLost tells the opening
            // steps that no OnStateLoaded will follow.
            const bool handed = HandOverConsoleState(
                std::move(record), [this](std::unique_ptr<ConsoleStateRecord>& r) { return host_.PostStateLoaded(r); },
                [this] { return host_.MainWindowExists(); });
            if (!handed) opening_.HandOverLost();
        });
    } catch (const std::system_error&) {
        // This catches a failure to start the thread, and false tells the caller that no load is
        // under way. An exception inside the thread's own body would not arrive here.
        return false;
    }
    return true;
}

void DiagnosticTerminalWindow::OnStateLoaded(std::shared_ptr<ConsoleStateRecord> record) {
    if (record) opening_.OnStateLoaded(*record);
}

std::optional<std::u16string> DiagnosticTerminalWindow::AskPassword(bool showRetryLine, StringId prompt) {
    return ShowEnterPasswordDialog(nullptr, showRetryLine, static_cast<unsigned>(prompt));
}

bool DiagnosticTerminalWindow::ShowWithState(ConsoleStateRecord& record) {
    lastSaved_ = record.state;
    consolePassword_ = config::SecurePasswordBuffer(record.openedPassword);
    config::ScopedWipe wipe(record.openedPassword);
    // A save still waiting in the queue is newer than the file.
    if (newestSave_ && !newestSave_->written.load()) lastSaved_ = newestSave_->state;

    const int requestedTab = opening_.TakeRequestedTab();
    if (!window_) {
        if (!module_ || !classRegistered_) return false;
        // WM_NCCREATE and WM_CREATE run inside CreateWindowExW, so window_ and the controls are
        // already set when it returns.
        const std::wstring title = Label(StringId::ConsoleWindowTitle);
        ::CreateWindowExW(0, kConsoleWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                          CW_USEDEFAULT, 900, 700, nullptr, nullptr, module_, this);
        if (!window_) return false;
        // From here on EnqueueLine and the other queue methods accept lines. It has to be set
        // before the replay further down, whose lines would otherwise be dropped.
        postTarget_.store(window_);
    }
    // One hold per window: OnDestroy ends it and clears the flag, and showing a window that is
    // already open takes no second one.
    if (!holdingCache_) {
        config::PasswordCache::Instance().BeginHold();
        holdingCache_ = true;
    }
    // The saved state is applied at the first opening only; later openings keep the values still
    // in memory, such as the editor text. The clamp turns a stored tab of 7 into 2 and one of -1
    // into 0.
    if (!stateApplied_) {
        stateApplied_ = true;
        editorText_ = lastSaved_.scriptText;
        if (editor_.Window()) editor_.SetText(editorText_);
        outputPaneShown_ = lastSaved_.showScriptConsole;
        splitRatio_ = lastSaved_.scriptSplitRatio;
        hasPlacement_ = lastSaved_.hasWindowRect;
        placement_ = {{lastSaved_.windowLeft, lastSaved_.windowTop, lastSaved_.windowRight, lastSaved_.windowBottom},
                      lastSaved_.windowMaximized};
        selectedTab_ = std::clamp(lastSaved_.selectedTab, 0, kTabCount - 1);
    }
    ::SendMessageW(toolbars_[2].handle, TB_CHECKBUTTON, Id(ConsoleCommand::HideConsole), MAKELONG(!outputPaneShown_, 0));
    // A requested tab counts from 1 and 0 means no request, so 3 selects index 2. It overrides the
    // saved tab.
    if (requestedTab != 0) selectedTab_ = std::clamp(requestedTab - 1, 0, kTabCount - 1);
    SelectTab(selectedTab_);

    if (hasPlacement_) {
        // 64-bit: the saved rectangle is outside input.
        const int dpi = Dpi();
        // Works on a copy, so enlarging a rectangle that is too small leaves placement_ as it was.
        // Only the right and bottom edges move: left 100 and right 600 with a minimum width of 700
        // give right 800. The cap at INT32_MAX stops an edge from overflowing.
        SavedPlacement wanted = placement_;
        const std::int64_t minWidth = ScaleConsoleLength(700, dpi);
        const std::int64_t minHeight = ScaleConsoleLength(550, dpi);
        if (wanted.rect.Width() < minWidth)
            wanted.rect.right = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, wanted.rect.left + minWidth));
        if (wanted.rect.Height() < minHeight)
            wanted.rect.bottom = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, wanted.rect.top + minHeight));
        RestoreWindowPlacement(window_, wanted);
    } else {
        // Without a saved rectangle the window is centred on the monitor that holds the mouse
        // cursor.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const MonitorGeometry monitor = GetMonitorGeometry(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST));
        RECT rect{};
        ::GetWindowRect(window_, &rect);
        const std::int64_t width = rect.right - rect.left;
        const std::int64_t height = rect.bottom - rect.top;
        // On a work area 1920 wide, a 900 wide window starts 510 from the left edge. The max keeps
        // a window larger than the work area at its left and top edges instead of pushing it
        // outside.
        const std::int64_t left = monitor.work.left + std::max<std::int64_t>(0, monitor.work.Width() - width) / 2;
        const std::int64_t top = monitor.work.top + std::max<std::int64_t>(0, monitor.work.Height() - height) / 2;
        WINDOWPLACEMENT normal{};
        normal.length = sizeof normal;
        normal.showCmd = SW_SHOWNORMAL;
        normal.rcNormalPosition = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                                   static_cast<LONG>(top + height)};
        ::SetWindowPlacement(window_, &normal);
    }

    // Both logs into their queues, deleted, and the console marked open, as one step.
    ProcessDiagnosticOutput().OpenConsoleAndReplay(
        [this](std::u16string_view line) { EnqueueLine(base::kUserStream, std::u16string(line)); },
        [this](std::u16string_view line) { EnqueueLine(base::kSystemStream, std::u16string(line)); });
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    return true;
}

void DiagnosticTerminalWindow::CloseWindow() {
    // Set before anything else because the editor can lose the focus while the window goes away,
    // and focusLostCallback must not save again then. OnDestroy resets it.
    closing_ = true;
    // The save reads the placement from the window and the text from the editor, so it has to come
    // before both are destroyed.
    SaveConsoleState();
    ProcessDiagnosticOutput().MarkConsoleClosed();
    ::DestroyWindow(window_);
}

void DiagnosticTerminalWindow::CloseForShutdown() {
    if (window_) CloseWindow();
}

void DiagnosticTerminalWindow::DestroyWindow() {
    // Unlike CloseWindow, this neither saves the state nor marks the console closed.
    if (window_) ::DestroyWindow(window_);
}

void DiagnosticTerminalWindow::OnDestroy() {
    // With window_ cleared, WindowProc passes later messages to the default procedure, and with
    // postTarget_ null new lines are dropped instead of queued.
    window_ = nullptr;
    postTarget_.store(nullptr);
    editor_.Destroy();
    // Child windows still exist during the parent's WM_DESTROY, so the toolbars can still give
    // back their image lists. Their handles are forgotten only afterwards.
    for (const Toolbar& toolbar : toolbars_) ReplaceToolbarImages(toolbar.handle, module_, 0, {});
    for (Toolbar* toolbar : {&tabBar_, &toolbars_[0], &toolbars_[1], &toolbars_[2]}) *toolbar = Toolbar{};
    systemText_ = userText_ = outputPane_ = nullptr;
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&editFont_), reinterpret_cast<HGDIOBJ*>(&uiFont_),
                            reinterpret_cast<HGDIOBJ*>(&backgroundBrush_), reinterpret_cast<HGDIOBJ*>(&textBoxBrush_)}) {
        if (*object) ::DeleteObject(*object);
        *object = nullptr;
    }
    // Comes after the fonts are deleted, because uiFont_ may have been made from the embedded
    // Manrope face.
    ReleaseEmbeddedFonts(manropeAcquired_);
    GdiplusSession::Release(gdiplusStarted_);
    closing_ = false;
    draggingSplitter_ = false;
    consolePassword_ = config::SecurePasswordBuffer{};
    if (holdingCache_) {
        config::PasswordCache::Instance().EndHold();
        holdingCache_ = false;
    }
    // Lines still waiting are discarded, since the text boxes they were meant for are going away.
    scriptQueue_.Clear();
    userQueue_.Clear();
    systemQueue_.Clear();
    tooltips_.clear();
    // Minus one for both sizes asks Windows to take as many pages as possible out of the working
    // set. Without settings this is done as well.
    const auto settings = host_.Settings();
    if (!settings || settings->general.diagnostic_console_trim_working_set_on_close)
        ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

// ---------------------------------------------------------------------------------------------------
// The state file.

void DiagnosticTerminalWindow::SaveConsoleState() {
    // Until the saved state has been applied, the members do not hold the user's values, and
    // saving them would overwrite the file with defaults.
    if (!window_ || !stateApplied_) return;
    // Without an editor, as when the script tab was never opened, the text from the loaded state
    // is written back unchanged.
    if (editor_.Window()) editorText_ = editor_.GetText();
    ConsoleState state;
    state.scriptText = editorText_;
    // rcNormalPosition is the restored rectangle even while the window is maximised or minimised,
    // so the maximised flag is stored apart from it.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(window_, &placement)) {
        state.windowLeft = placement.rcNormalPosition.left;
        state.windowTop = placement.rcNormalPosition.top;
        state.windowRight = placement.rcNormalPosition.right;
        state.windowBottom = placement.rcNormalPosition.bottom;
    }
    state.windowMaximized = ::IsZoomed(window_) != FALSE;
    state.hasWindowRect = true;
    state.selectedTab = selectedTab_;
    state.showScriptConsole = outputPaneShown_;
    state.scriptSplitRatio = splitRatio_;
    // Focus loss, tab changes and closing all lead here, so an unchanged state stops at this point
    // and queues no write.
    if (SameConsoleState(state, lastSaved_)) return;
    // lastSaved_ moves on as soon as the save is queued, not when it is written. If the window
    // opens again before the write, newestSave_ lets ShowWithState prefer this state to the older
    // file.
    lastSaved_ = state;
    placement_ = {{state.windowLeft, state.windowTop, state.windowRight, state.windowBottom}, state.windowMaximized};
    hasPlacement_ = true;

    auto save = std::make_shared<QueuedConsoleSave>();
    save->state = std::move(state);
    newestSave_ = save;
    std::u16string revealed = consolePassword_.Reveal();
    // The queued function keeps a password buffer of its own, because OnDestroy may replace
    // consolePassword_ before the write runs.
    auto password = std::make_shared<const config::SecurePasswordBuffer>(revealed);
    config::ScopedWipe wipe(revealed);
    // The function captures this to reach the host's mutex, so the object must outlive each save
    // still waiting in the queue.
    host_.QueueConsoleSave([this, path = host_.ConfigPath(), save, password] {
        WriteQueuedConsoleState(path, *save, *password, host_.PasswordOperationMutex());
    });
}

// ---------------------------------------------------------------------------------------------------
// The line queues.

void DiagnosticTerminalWindow::EnqueueLine(int stream, std::u16string line) {
    // One atomic read serves the whole call, so the check and the post use the same handle even if
    // the window goes away in between.
    const HWND target = postTarget_.load();
    if (!target) return;
    const bool system = stream == base::kSystemStream;
    // System lines have a queue of their own; any other stream number lands in the user queue.
    ConsoleLineQueue& queue = system ? systemQueue_ : userQueue_;
    // Queued means that a flush is already on its way, so a burst of lines needs one message and
    // not one per line. If posting fails the queue is told, or it would go on waiting for a flush
    // that never comes.
    if (queue.Push(std::move(line)) == ConsoleLineQueue::PushOutcome::Queued) return;
    const UINT message = static_cast<UINT>(system ? ConsoleMessage::FlushSystem : ConsoleMessage::FlushUser);
    if (!::PostMessageW(target, message, 0, 0)) queue.PostFailed();
}

void DiagnosticTerminalWindow::ClearUserTab() {
    const HWND target = postTarget_.load();
    if (!target) return;
    // The clear travels through the queue like a line, so FlushLineQueue empties the box before it
    // adds the lines that TakeAll returns along with it.
    if (userQueue_.RequestClear() == ConsoleLineQueue::PushOutcome::Queued) return;
    if (!::PostMessageW(target, static_cast<UINT>(ConsoleMessage::FlushUser), 0, 0)) userQueue_.PostFailed();
}

void DiagnosticTerminalWindow::EnqueueScriptPaneLine(std::u16string line) {
    const HWND target = postTarget_.load();
    if (!target) return;
    // Script output has its own queue and goes to the output pane alone, while user and system
    // lines go to the box of their tab first.
    if (scriptQueue_.Push(std::move(line)) == ConsoleLineQueue::PushOutcome::Queued) return;
    if (!::PostMessageW(target, static_cast<UINT>(ConsoleMessage::FlushScriptPane), 0, 0)) scriptQueue_.PostFailed();
}

void DiagnosticTerminalWindow::FlushLineQueue(HWND target, ConsoleLineQueue& queue, HWND second) {
    bool clearFirst = false;
    // TakeAll reports a requested clear through clearFirst. The clear empties target only; second
    // keeps its text. A clear without lines ends at the next check.
    const std::vector<std::u16string> lines = queue.TakeAll(&clearFirst);
    if (clearFirst) ::SetWindowTextW(target, L"");
    if (lines.empty()) return;
    const auto settings = host_.Settings();
    // The limit is read at each flush, so a changed setting applies from the next batch on; 5000
    // is used when there are no settings.
    const std::uint32_t limit = settings ? settings->general.diagnostic_console_max_lines : 5000;
    const std::u16string batch = ConsoleBatchText(lines, limit);
    for (HWND box : {target, second})
        if (box) AppendConsoleBatch(box, batch, limit);
}

void DiagnosticTerminalWindow::Post(ConsoleMessage message) {
    // Does nothing without a window. The message is handled later by the window procedure, not
    // during this call.
    if (const HWND target = postTarget_.load()) ::PostMessageW(target, static_cast<UINT>(message), 0, 0);
}

// ---------------------------------------------------------------------------------------------------
// The window procedure.

LRESULT CALLBACK DiagnosticTerminalWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lpCreateParams is the this pointer given to CreateWindowExW. window_ is set here because
    // WM_CREATE and its controls need it before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<DiagnosticTerminalWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    DiagnosticTerminalWindow* self = FromWindow(window);
    // A message before WM_NCCREATE finds no object, and one after OnDestroy finds window_ null;
    // both get the default handling.
    if (!self || self->window_ != window) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT DiagnosticTerminalWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: OnCreate(window_); return 0;
        case WM_SIZE: Layout(LOWORD(lParam), HIWORD(lParam)); return 0;
        case WM_PAINT: Paint(); return 0;
        case WM_ERASEBKGND: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            // Paint covers the whole client area, so erasing the window's own DC would only cause
            // flicker. Any other DC is filled, which gives the transparent toolbars the console's
            // background.
            if (::WindowFromDC(dc) != window_) {
                RECT client{};
                ::GetClientRect(window_, &client);
                ::FillRect(dc, &client, backgroundBrush_ ? backgroundBrush_ : ::GetSysColorBrush(COLOR_BTNFACE));
            }
            return 1;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {700, 550};
            return 0;
        }
        case WM_SETTINGCHANGE:
            // The message comes for many unrelated settings, so the theme is rebuilt only when the
            // wanted one differs from the current one.
            if (WantsDarkTheme() != dark_) ApplyTheme(!dark_);
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            const HWND control = reinterpret_cast<HWND>(lParam);
            // Read-only edit controls send WM_CTLCOLORSTATIC rather than WM_CTLCOLOREDIT, so the
            // handle and not the message tells a text box from another control.
            const bool textBox = control == systemText_ || control == userText_ || control == outputPane_;
            if (!palette_) break;
            ::SetTextColor(dc, palette_->text);
            ::SetBkColor(dc, textBox ? palette_->card : palette_->background);
            ::SetBkMode(dc, OPAQUE);
            // The control paints with this brush but does not own it; ApplyTheme and OnDestroy
            // delete it.
            return reinterpret_cast<LRESULT>(textBox ? textBoxBrush_ : backgroundBrush_);
        }
        case WM_SETCURSOR:
            // During a drag the resize cursor stays even when the pointer leaves the splitter.
            // Returning TRUE stops the default handling from setting another cursor.
            if (draggingSplitter_ || selectedTab_ == 2) {
                POINT point{};
                ::GetCursorPos(&point);
                ::ScreenToClient(window_, &point);
                const RECT splitter = ToRect(layout_.splitter);
                if (draggingSplitter_ || (!layout_.splitter.Empty() && ::PtInRect(&splitter, point))) {
                    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZENS));
                    return TRUE;
                }
            }
            break;
        case WM_LBUTTONDOWN: {
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const RECT splitter = ToRect(layout_.splitter);
            if (selectedTab_ == 2 && !layout_.splitter.Empty() && ::PtInRect(&splitter, point)) {
                draggingSplitter_ = true;
                ::SetCapture(window_);
                ::InvalidateRect(window_, &splitter, FALSE);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            // The capture keeps the moves coming while the pointer is outside the window, where
            // coordinates can be negative. The cast to short restores the sign: a y of -5 arrives
            // as 65531 and becomes -5 again.
            if (draggingSplitter_) {
                const int dpi = Dpi();
                splitRatio_ = SplitRatioForDrag(MeasureConsole(dpi, lineHeight_), layout_.scriptTop, layout_.scriptBottom,
                                                static_cast<short>(HIWORD(lParam)));
                // UpdateWindow follows so that the new layout is painted at once; WM_PAINT would
                // otherwise wait until the stream of mouse messages pauses.
                LayoutForClient();
                ::UpdateWindow(window_);
            }
            return 0;
        case WM_LBUTTONUP:
            if (draggingSplitter_) {
                draggingSplitter_ = false;
                ::ReleaseCapture();
                const RECT splitter = ToRect(layout_.splitter);
                ::InvalidateRect(window_, &splitter, FALSE);
            }
            return 0;
        case WM_COMMAND:
            // Menu and toolbar commands arrive with a high word of 0. A text box notification such
            // as EN_CHANGE (0x0300) makes wParam larger than 0xFFFF and is ignored.
            if (wParam <= 0xFFFF) OnCommand(LOWORD(wParam));
            return 0;
        case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_CLOSE: CloseWindow(); return 0;
        case WM_DESTROY: OnDestroy(); return 0;
        default: break;
    }
    switch (static_cast<ConsoleMessage>(message)) {
        case ConsoleMessage::FlushScriptPane: FlushLineQueue(outputPane_, scriptQueue_, nullptr); return 0;
        case ConsoleMessage::FlushUser:
            // While the script tab is selected, the output pane also receives user and system
            // lines. Lines flushed on another tab reach only their own box and are not added to
            // the pane later.
            FlushLineQueue(userText_, userQueue_, selectedTab_ == 2 ? outputPane_ : nullptr);
            return 0;
        case ConsoleMessage::FlushSystem:
            FlushLineQueue(systemText_, systemQueue_, selectedTab_ == 2 ? outputPane_ : nullptr);
            return 0;
        case ConsoleMessage::ClearUser: ::SetWindowTextW(userText_, L""); return 0;
        case ConsoleMessage::ClearSystem: ::SetWindowTextW(systemText_, L""); return 0;
        case ConsoleMessage::ApplyTextBoxTheme: ApplyTextBoxTheme(); return 0;
        case ConsoleMessage::TakeDocumentation:
            TakePluginDocs();
            return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------------
// Controls, layout, painting and theme.

int DiagnosticTerminalWindow::Dpi() const {
    // 96 is used before the window exists and when Windows reports 0.
    const UINT dpi = window_ ? ::GetDpiForWindow(window_) : 96;
    return dpi == 0 ? 96 : static_cast<int>(dpi);
}

// toolbar.labels must be filled before the call and hold an entry for each id in buttons, since a
// button takes its text from the entry found there. uiFont_ must exist too, because the buttons
// are measured with it.
HWND DiagnosticTerminalWindow::MakeToolbar(Toolbar& toolbar, const std::vector<std::pair<unsigned, BYTE>>& buttons) {
    const DWORD style = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | TBSTYLE_WRAPABLE |
                        TBSTYLE_TRANSPARENT | CCS_NODIVIDER | CCS_NORESIZE;
    toolbar.handle = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, window_, nullptr, module_, nullptr);
    if (!toolbar.handle) return nullptr;
    ::SendMessageW(toolbar.handle, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageW(toolbar.handle, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_), FALSE);
    ::SendMessageW(toolbar.handle, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    std::vector<TBBUTTON> records;
    int images = 0;  // the image list (ApplyTheme) holds the pictures of the buttons that have one, in order
    for (const auto& [id, kind] : buttons) {
        TBBUTTON button{};
        // With pictures on the first and third of three buttons the indexes are 0 and 1, and the
        // second button gets I_IMAGENONE.
        button.iBitmap = ToolbarIconId(static_cast<ConsoleCommand>(id), false) ? images++ : I_IMAGENONE;
        button.idCommand = static_cast<int>(id);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = kind;
        const auto label = std::find_if(toolbar.labels.begin(), toolbar.labels.end(), [&](const auto& l) { return l.first == id; });
        button.iString = reinterpret_cast<INT_PTR>(label->second.c_str());
        records.push_back(button);
    }
    ::SendMessageW(toolbar.handle, TB_ADDBUTTONSW, records.size(), reinterpret_cast<LPARAM>(records.data()));
    ::SendMessageW(toolbar.handle, TB_AUTOSIZE, 0, 0);
    // The toolbar has no image list yet, so these widths leave no room for icons. ApplyTheme sets
    // the list and then has LayoutToolbar size the buttons again.
    SizeToolbarButtons(toolbar.handle, toolbar.labels);
    return toolbar.handle;
}

HWND DiagnosticTerminalWindow::MakeTextBox(int id) {
    // Made without WS_VISIBLE, since ShowTabControls decides which boxes are shown. ES_READONLY
    // blocks the user's typing, while EM_REPLACESEL still inserts text. With no horizontal scroll
    // style, long lines wrap.
    const HWND box = ::CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
                                       0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module_, nullptr);
    if (!box) return nullptr;
    ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(editFont_), FALSE);
    ::SendMessageW(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(4, 4));
    // At the default limit EM_REPLACESEL stops near 30,000 characters.
    ::SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
    return box;
}

// The order matters: fonts come before the controls that receive them, labels before the
// MakeToolbar call that reads them, and ApplyTheme last, because it colours the finished controls
// and lays everything out.
void DiagnosticTerminalWindow::OnCreate(HWND window) {
    window_ = window;
    const int dpi = Dpi();
    const auto settings = host_.Settings();
    const config::GeneralSettings general = settings ? settings->general : config::GeneralSettings{};
    editFont_ = MakeRawFont(general.engine_edit_font_family, PointsToHeight(general.engine_edit_font_size_pt, dpi), false,
                         false, CLEARTYPE_QUALITY);
    GdiplusSession::Release(gdiplusStarted_);
    GdiplusSession::Acquire(gdiplusStarted_);
    const std::wstring copy = Label(StringId::ConsoleToolbarCopy);
    const std::wstring clear = Label(StringId::ConsoleToolbarClear);
    const std::wstring onMessage = Label(StringId::ConsoleToolbarOnMessage);
    tabBar_.labels = {{Id(ConsoleCommand::SystemTab), Label(StringId::ConsoleTabSystem)},
                      {Id(ConsoleCommand::UserTab), Label(StringId::ConsoleTabUser)},
                      {Id(ConsoleCommand::ScriptTab), Label(StringId::ConsoleTabScript)}};
    toolbars_[2].labels = {{Id(ConsoleCommand::Execute), Label(StringId::ConsoleToolbarExecute)},
                           {Id(ConsoleCommand::StopAll), Label(StringId::ConsoleToolbarStopAll)},
                           {Id(ConsoleCommand::HideConsole), Label(StringId::ConsoleToolbarHideConsole)},
                           {Id(ConsoleCommand::ScriptHelp), Label(StringId::ConsoleToolbarScriptHelp)},
                           {Id(ConsoleCommand::Copy), copy},
                           {Id(ConsoleCommand::Paste), Label(StringId::ConsoleToolbarPaste)},
                           {Id(ConsoleCommand::Clear), clear}};
    // Manrope is used only if it can show each label. The two log toolbars need no loop of their
    // own: their Copy and Clear texts are among the labels of toolbars_[2], and onMessage is
    // tested here.
    bool labelsFit = dialogs::TextFitsManrope(base::AsUtf16(onMessage));
    for (const Toolbar* toolbar : {&tabBar_, &toolbars_[2]})
        for (const auto& label : toolbar->labels) labelsFit = labelsFit && dialogs::TextFitsManrope(base::AsUtf16(label.second));
    if (labelsFit && dialogs::ShouldUseManropeFont(general.engine_ui_font_family, base::GetUiLocaleName()))
        AcquireManropeFonts(manropeAcquired_);
    const int uiHeight = PointsToHeight(general.engine_ui_font_size_pt, dpi);
    // Otherwise the face the dialogs use in this language, so Japanese, Korean and Chinese labels get the
    // system face of those interfaces rather than one that may lack their glyphs.
    uiFont_ = manropeAcquired_ ? dialogs::MakeFont(uiHeight, FW_SEMIBOLD, dialogs::kManropeFace)
                               : dialogs::MakeFont(uiHeight, FW_NORMAL,
                                                   dialogs::ResolveUiFontFace(general.engine_ui_font_family,
                                                                              base::GetUiLocaleName()));
    if (const HDC dc = ::GetDC(window_)) {
        const HGDIOBJ old = ::SelectObject(dc, uiFont_);
        TEXTMETRICW metrics{};
        // tmExternalLeading is the space the font wants between rows; MeasureConsole takes the sum
        // as the line height. If the metrics cannot be read, lineHeight_ keeps its earlier value.
        if (::GetTextMetricsW(dc, &metrics)) lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
        ::SelectObject(dc, old);
        ::ReleaseDC(window_, dc);
    }
    MakeToolbar(tabBar_, {{Id(ConsoleCommand::SystemTab), BTNS_CHECKGROUP},
                          {Id(ConsoleCommand::UserTab), BTNS_CHECKGROUP},
                          {Id(ConsoleCommand::ScriptTab), BTNS_CHECKGROUP}});
    ::SendMessageW(tabBar_.handle, TB_CHECKBUTTON, Id(ConsoleCommand::SystemTab), TRUE);
    // Stream 0 is the system log and 1 the user log, in the order of the tabs, so the text boxes
    // get the ids 2001 and 2002.
    for (int stream = 0; stream < 2; ++stream) {
        const unsigned menu = Id(stream == 0 ? ConsoleCommand::SystemOnMessage : ConsoleCommand::UserOnMessage);
        toolbars_[stream].labels = {{Id(ConsoleCommand::Copy), copy}, {Id(ConsoleCommand::Clear), clear}, {menu, onMessage}};
        MakeToolbar(toolbars_[stream], {{Id(ConsoleCommand::Copy), BTNS_BUTTON},
                                        {Id(ConsoleCommand::Clear), BTNS_BUTTON},
                                        {menu, BTNS_WHOLEDROPDOWN}});
        (stream == 0 ? systemText_ : userText_) = MakeTextBox(kSystemTextId + stream);
    }
    MakeToolbar(toolbars_[2], {{Id(ConsoleCommand::Execute), BTNS_BUTTON},
                               {Id(ConsoleCommand::StopAll), BTNS_BUTTON},
                               {Id(ConsoleCommand::HideConsole), BTNS_CHECK},
                               {Id(ConsoleCommand::ScriptHelp), BTNS_BUTTON},
                               {Id(ConsoleCommand::Copy), BTNS_BUTTON},
                               {Id(ConsoleCommand::Paste), BTNS_BUTTON},
                               {Id(ConsoleCommand::Clear), BTNS_BUTTON}});
    outputPane_ = MakeTextBox(kOutputPaneId);
    // OnNotify hands out pointers into these strings, so the list must stay unchanged while a
    // tooltip can appear. OnDestroy clears it.
    tooltips_ = {{Id(ConsoleCommand::SystemTab), Label(StringId::ConsoleTooltipSystemTab)},
                 {Id(ConsoleCommand::UserTab), Label(StringId::ConsoleTooltipUserTab)},
                 {Id(ConsoleCommand::ScriptTab), Label(StringId::ConsoleTooltipScriptTab)},
                 {Id(ConsoleCommand::Copy), Label(StringId::ConsoleTooltipCopy)},
                 {Id(ConsoleCommand::Clear), Label(StringId::ConsoleTooltipClear)},
                 {Id(ConsoleCommand::Paste), Label(StringId::ConsoleTooltipPaste)},
                 {Id(ConsoleCommand::Execute), Label(StringId::ConsoleTooltipExecute)},
                 {Id(ConsoleCommand::StopAll), Label(StringId::ConsoleTooltipStopAll)},
                 {Id(ConsoleCommand::HideConsole), Label(StringId::ConsoleTooltipHideConsole)},
                 {Id(ConsoleCommand::ScriptHelp), Label(StringId::ConsoleTooltipScriptHelp)},
                 {Id(ConsoleCommand::SystemOnMessage), Label(StringId::ConsoleTooltipSystemOnMessage)},
                 {Id(ConsoleCommand::UserOnMessage), Label(StringId::ConsoleTooltipUserOnMessage)}};
    ApplyTheme(WantsDarkTheme());
}

bool DiagnosticTerminalWindow::WantsDarkTheme() const {
    const auto settings = host_.Settings();
    const config::Theme theme = settings ? settings->general.theme : config::Theme::System;
    // An explicit choice wins. Only the system theme, which is also assumed without settings, asks
    // Windows.
    if (theme == config::Theme::Light) return false;
    if (theme == config::Theme::Dark) return true;
    return !SystemAppsUseLightTheme();
}

int DiagnosticTerminalWindow::LayoutToolbar(const Toolbar& toolbar, int x, int y, int width, int minimumHeight) {
    // A missing toolbar still takes up minimumHeight, so the content below it keeps its place.
    if (!toolbar.handle) return minimumHeight;
    ::MoveWindow(toolbar.handle, x, y, std::max(0, width), minimumHeight, FALSE);
    ::SendMessageW(toolbar.handle, TB_AUTOSIZE, 0, 0);
    // The button widths decide where a wrapping toolbar breaks its rows, so they are set before
    // the button rectangles are read below.
    SizeToolbarButtons(toolbar.handle, toolbar.labels);
    ::SendMessageW(toolbar.handle, TB_AUTOSIZE, 0, 0);
    SizeToolbarButtons(toolbar.handle, toolbar.labels);
    int height = 0;
    const int count = static_cast<int>(::SendMessageW(toolbar.handle, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT item{};
        // The lowest button edge is the height, so wrapped rows count: buttons ending at 30 and 62
        // give 62.
        if (::SendMessageW(toolbar.handle, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item)) && !::IsRectEmpty(&item))
            height = std::max(height, static_cast<int>(item.bottom));
    }
    // With no button rectangle to go by, the toolbar's own maximum size is used, and failing that
    // minimumHeight.
    if (height <= 0) {
        SIZE size{};
        ::SendMessageW(toolbar.handle, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
        height = size.cy > 0 ? size.cy : minimumHeight;
    }
    ::MoveWindow(toolbar.handle, x, y, std::max(0, width), height, FALSE);
    return height;
}

void DiagnosticTerminalWindow::Layout(int width, int height) {
    // Without a tab bar, before OnCreate has made it or after OnDestroy, there is nothing to
    // place.
    if (!tabBar_.handle) return;
    const ConsoleMetrics metrics = MeasureConsole(Dpi(), lineHeight_);
    // A margin of 12 in a 900 wide window leaves 876. A very narrow window can make this negative,
    // which LayoutToolbar raises to 0.
    const int w = width - 2 * metrics.margin;
    tabBarBottom_ = metrics.margin + LayoutToolbar(tabBar_, metrics.margin, metrics.margin, w, metrics.bar);
    ConsoleContentInput input;
    input.clientWidth = width;
    input.clientHeight = height;
    input.tabBarBottom = tabBarBottom_;
    const int toolbarTop = tabBarBottom_ + metrics.gap;
    // The three content toolbars share one top edge, and the hidden ones are measured too, so a
    // change of tab only has to show other controls.
    input.systemToolbarBottom = toolbarTop + LayoutToolbar(toolbars_[0], metrics.margin, toolbarTop, w, metrics.bar);
    input.userToolbarBottom = toolbarTop + LayoutToolbar(toolbars_[1], metrics.margin, toolbarTop, w, metrics.bar);
    input.scriptToolbarBottom = toolbarTop + LayoutToolbar(toolbars_[2], metrics.margin, toolbarTop, w, metrics.bar);
    input.splitRatio = splitRatio_;
    input.outputPaneShown = outputPaneShown_;
    layout_ = LayoutConsoleContent(metrics, input);
    Place(systemText_, layout_.systemText);
    Place(userText_, layout_.userText);
    // A hidden pane keeps its old rectangle; the command that shows it again goes through
    // LayoutForClient, which places it.
    if (outputPaneShown_) Place(outputPane_, layout_.output);
    Place(editor_.Window(), layout_.editor);
    ShowTabControls();
    ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // Posted rather than called, so the text boxes get their theme again after this layout has
    // finished.
    Post(ConsoleMessage::ApplyTextBoxTheme);
}

void DiagnosticTerminalWindow::LayoutForClient() {
    RECT client{};
    ::GetClientRect(window_, &client);
    Layout(client.right, client.bottom);
}

void DiagnosticTerminalWindow::ShowTabControls() {
    auto show = [](HWND control, bool visible) {
        if (control) ::ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
    };
    show(toolbars_[0].handle, selectedTab_ == 0);
    show(systemText_, selectedTab_ == 0);
    show(toolbars_[1].handle, selectedTab_ == 1);
    show(userText_, selectedTab_ == 1);
    show(toolbars_[2].handle, selectedTab_ == 2);
    // The pane needs both the script tab and the user's choice to show it, whereas the other
    // controls depend on the tab alone.
    show(outputPane_, selectedTab_ == 2 && outputPaneShown_);
    show(editor_.Window(), selectedTab_ == 2);
}

void DiagnosticTerminalWindow::SelectTab(int tab) {
    // tab must be 0 to 2, because it indexes ids below; ShowWithState clamps stored and requested
    // values before it calls.
    selectedTab_ = tab;
    const unsigned ids[] = {Id(ConsoleCommand::SystemTab), Id(ConsoleCommand::UserTab), Id(ConsoleCommand::ScriptTab)};
    ::SendMessageW(tabBar_.handle, TB_CHECKBUTTON, ids[tab], TRUE);
    // The editor is made when a window first shows the script tab, so a console opened on another
    // tab does without it until then.
    if (tab == 2) (void)EnsureScriptEditorCreated();  // without the component: toolbar and pane only
    ShowTabControls();
    ::InvalidateRect(window_, nullptr, FALSE);
}

void DiagnosticTerminalWindow::Paint() {
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(window_, &paint);
    RECT client{};
    ::GetClientRect(window_, &client);
    // EndPaint is needed on each way out once BeginPaint has run, to release its DC.
    if (!palette_ || ::IsRectEmpty(&client)) {
        ::EndPaint(window_, &paint);
        return;
    }
    // The frame is composed in a memory bitmap and copied in one step, so the cards never appear
    // half drawn. Without a bitmap only the background is painted.
    const HDC memory = ::CreateCompatibleDC(dc);
    const HBITMAP bitmap = memory ? ::CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    if (!bitmap) {
        ::FillRect(dc, &client, backgroundBrush_);
        if (memory) ::DeleteDC(memory);
        ::EndPaint(window_, &paint);
        return;
    }
    const HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    ::FillRect(memory, &client, backgroundBrush_);
    const HBRUSH line = ::CreateSolidBrush(palette_->border);
    const RECT rule{0, tabBarBottom_, client.right, tabBarBottom_ + 1};
    ::FillRect(memory, &rule, line);
    ::DeleteObject(line);
    const int radius = ScaleConsoleLength(9, Dpi());
    // CLR_NONE as the border colour gives a border width of 0, which is how the splitter grip is
    // drawn without an outline.
    auto card = [&](const ConsoleRect& rect, COLORREF fill, COLORREF border, int corner) {
        if (rect.Empty()) return;
        dialogs::DrawRoundedRect(memory, ToRect(rect), corner, fill, border, border == CLR_NONE ? 0 : 1, gdiplusStarted_);
    };
    if (selectedTab_ == 0) card(layout_.systemCard, palette_->card, palette_->border, radius);
    if (selectedTab_ == 1) card(layout_.userCard, palette_->card, palette_->border, radius);
    if (selectedTab_ == 2) {
        if (editor_.Window()) card(layout_.editorCard, palette_->card, palette_->border, radius);
        if (outputPaneShown_) card(layout_.outputCard, palette_->card, palette_->border, radius);
        if (!layout_.splitter.Empty()) {
            const int dpi = Dpi();
            const int gripWidth = ScaleConsoleLength(32, dpi);
            const int gripHeight = std::max(ScaleConsoleLength(2, dpi), ScaleConsoleLength(3, dpi));
            const int centreX = (layout_.splitter.left + layout_.splitter.right) / 2;
            const int centreY = (layout_.splitter.top + layout_.splitter.bottom) / 2;
            // The far edges are computed from the near ones, so halving an odd size loses no
            // pixel: a grip 3 high around y 100 runs from 99 to 102.
            card({centreX - gripWidth / 2, centreY - gripHeight / 2, centreX - gripWidth / 2 + gripWidth,
                  centreY - gripHeight / 2 + gripHeight},
                 draggingSplitter_ ? palette_->gripDragged : palette_->grip, CLR_NONE, gripHeight / 2);
        }
    }
    ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::EndPaint(window_, &paint);
}

// Colours come first, then pictures, text boxes and editor, and the layout last, because the new
// image lists change how wide the buttons must be.
void DiagnosticTerminalWindow::ApplyTheme(bool dark) {
    dark_ = dark;
    // No message is handled between deleting the old brushes and making the new ones, so no
    // control can be given a deleted brush.
    if (backgroundBrush_) ::DeleteObject(backgroundBrush_);
    if (textBoxBrush_) ::DeleteObject(textBoxBrush_);
    // Only the address is kept, so the palette returned here has to stay alive for as long as the
    // window paints with it.
    palette_ = &ConsolePaletteFor(dark);
    backgroundBrush_ = ::CreateSolidBrush(palette_->background);
    textBoxBrush_ = ::CreateSolidBrush(palette_->card);
    const BOOL immersive = dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window_, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &immersive, sizeof immersive);
    for (const Toolbar* toolbar : {&tabBar_, &toolbars_[0], &toolbars_[1], &toolbars_[2]}) {
        if (!toolbar->handle) continue;
        // The tooltip is a window of its own and does not follow the toolbar's theme.
        if (const HWND tips = reinterpret_cast<HWND>(::SendMessageW(toolbar->handle, TB_GETTOOLTIPS, 0, 0)))
            ::SetWindowTheme(tips, dark ? L"DarkMode_Explorer" : nullptr, nullptr);
        ::InvalidateRect(toolbar->handle, nullptr, TRUE);
    }
    // The pictures keep the DPI of this moment until the next theme change or window.
    const int iconSize = ScaleConsoleLength(kToolbarIconSize, Dpi());
    // tabBar_ is left out, so it gets no image list and its buttons show text only.
    for (const Toolbar& toolbar : toolbars_) ReplaceToolbarImages(toolbar.handle, module_, iconSize, IconIdsOf(toolbar.labels, dark));
    ApplyTextBoxTheme();
    editor_.ApplyTheme(dark, General());
    for (HWND box : {systemText_, userText_, outputPane_}) {
        if (!box) continue;
        const LONG_PTR extended = ::GetWindowLongPtrW(box, GWL_EXSTYLE);
        // A changed frame style takes effect only through SetWindowPos with SWP_FRAMECHANGED.
        // Testing the bit first spares the text boxes this step on later theme changes.
        if (extended & WS_EX_CLIENTEDGE) {
            ::SetWindowLongPtrW(box, GWL_EXSTYLE, extended & ~WS_EX_CLIENTEDGE);
            ::SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
        ::InvalidateRect(box, nullptr, TRUE);
    }
    LayoutForClient();
    ::InvalidateRect(window_, nullptr, TRUE);
}

void DiagnosticTerminalWindow::ApplyTextBoxTheme() {
    for (HWND box : {systemText_, userText_, outputPane_})
        if (box) ::SetWindowTheme(box, dark_ ? L"DarkMode_Explorer" : nullptr, nullptr);
}

const DiagnosticTerminalWindow::Toolbar* DiagnosticTerminalWindow::ToolbarOf(HWND handle) const {
    // Toolbars that do not exist have a null handle, so without this test a null argument would
    // match the tab bar.
    if (!handle) return nullptr;
    if (tabBar_.handle == handle) return &tabBar_;
    for (const Toolbar& toolbar : toolbars_)
        if (toolbar.handle == handle) return &toolbar;
    return nullptr;
}

LRESULT DiagnosticTerminalWindow::OnNotify(const NMHDR& header) {
    // editor_.Window() can be null, so a null sender is ruled out first and cannot pass for the
    // editor.
    if (header.hwndFrom && header.hwndFrom == editor_.Window()) {
        editor_.OnNotify(header);
        return 0;
    }
    if (header.code == TTN_GETDISPINFOW) {
        // The tooltip control reads the answer from the structure it sent, so the structure is
        // filled in place and the const has to be cast away.
        auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
        const auto tip = std::find_if(tooltips_.begin(), tooltips_.end(),
                                      [&](const auto& entry) { return entry.first == header.idFrom; });
        if (tip != tooltips_.end()) info.lpszText = const_cast<wchar_t*>(tip->second.c_str());
        return 0;
    }
    // Both log toolbars have a drop-down button, and the sender tells whose message setting the
    // menu changes.
    if (header.code == TBN_DROPDOWN && (header.hwndFrom == toolbars_[0].handle || header.hwndFrom == toolbars_[1].handle)) {
        ShowMessageActionMenu(reinterpret_cast<const NMTOOLBARW&>(header), header.hwndFrom == toolbars_[0].handle);
        return TBDDRET_DEFAULT;
    }
    if (header.code == NM_CUSTOMDRAW && ToolbarOf(header.hwndFrom))
        return DrawToolbarButton(const_cast<NMTBCUSTOMDRAW&>(reinterpret_cast<const NMTBCUSTOMDRAW&>(header)));
    return 0;
}

LRESULT DiagnosticTerminalWindow::DrawToolbarButton(NMTBCUSTOMDRAW& draw) {
    // CDRF_NOTIFYITEMDRAW asks the toolbar for the stage of each single button; without it the
    // drawing below would not run.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return 0;
    const RECT item = draw.nmcd.rc;
    const Toolbar* toolbar = ToolbarOf(draw.nmcd.hdr.hwndFrom);
    if (!palette_ || !toolbar || ::IsRectEmpty(&item)) return CDRF_SKIPDEFAULT;
    const unsigned id = static_cast<unsigned>(draw.nmcd.dwItemSpec);
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE | TBIF_IMAGE;
    // If the query fails, the zeroed record would name image 0, so it is set to no image. The
    // style stays 0 then, and no arrow is drawn.
    if (::SendMessageW(toolbar->handle, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info)) < 0) info.iImage = I_IMAGENONE;
    const bool arrow = (info.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) != 0;
    const auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar->handle, TB_GETIMAGELIST, 0, 0));
    int iconWidth = 0;
    int iconHeight = 0;
    const bool icon = images && info.iImage != I_IMAGENONE && info.iImage >= 0 &&
                      ImageList_GetIconSize(images, &iconWidth, &iconHeight);
    ButtonDrawState state;
    state.toggled = (draw.nmcd.uItemState & CDIS_CHECKED) != 0;
    state.pressed = (draw.nmcd.uItemState & CDIS_SELECTED) != 0;
    state.hot = (draw.nmcd.uItemState & CDIS_HOT) != 0;
    state.disabled = (draw.nmcd.uItemState & CDIS_DISABLED) != 0;
    state.onTabBar = toolbar == &tabBar_;
    const ButtonLook look = ToolbarButtonLook(*palette_, state);
    // Drawn off screen and copied in one block, so that a button never shows half drawn; straight onto
    // the toolbar when no memory bitmap can be had.
    const HDC target = draw.nmcd.hdc;
    const int itemWidth = item.right - item.left;
    const int itemHeight = item.bottom - item.top;
    const HDC memory = ::CreateCompatibleDC(target);
    const HBITMAP bitmap = memory ? ::CreateCompatibleBitmap(target, itemWidth, itemHeight) : nullptr;
    const HGDIOBJ oldBitmap = bitmap ? ::SelectObject(memory, bitmap) : nullptr;
    const HDC dc = bitmap ? memory : target;
    // In the bitmap the button starts at 0,0, while drawn directly it keeps its place in the
    // toolbar. The steps below use area and dc, so they work for both.
    const RECT area = bitmap ? RECT{0, 0, itemWidth, itemHeight} : item;
    ::FillRect(dc, &area, backgroundBrush_);
    const int dpi = Dpi();
    if (look.filled) {
        const RECT shape{area.left + ScaleConsoleLength(2, dpi), area.top + ScaleConsoleLength(1, dpi),
                         area.right - ScaleConsoleLength(2, dpi), area.bottom - ScaleConsoleLength(1, dpi)};
        dialogs::DrawRoundedRect(dc, shape, ScaleConsoleLength(6, dpi), look.fill,
                                 look.bordered ? palette_->toggledBorder : CLR_NONE, look.bordered ? 1 : 0, gdiplusStarted_);
    }
    const auto label = std::find_if(toolbar->labels.begin(), toolbar->labels.end(), [&](const auto& l) { return l.first == id; });
    const std::wstring text = label == toolbar->labels.end() ? std::wstring() : label->second;
    const HGDIOBJ oldFont = ::SelectObject(dc, uiFont_);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    const int gap = ScaleConsoleLength(6, dpi);
    const int arrowWidth = ScaleConsoleLength(8, dpi);
    const int content = (icon ? iconWidth + gap : 0) + static_cast<int>(extent.cx) + (arrow ? gap + arrowWidth : 0);
    // Icon, text and arrow are centred as one block. An icon of 16, gaps of 6, a label of 50 and
    // an arrow of 8 make 86, so in a button 114 wide the block starts 14 from the left. Content
    // that is too wide starts at the left edge.
    int x = area.left + std::max(0, (itemWidth - content) / 2);
    const int centre = (area.top + area.bottom) / 2;
    if (icon) {
        ImageList_Draw(images, info.iImage, dc, x, centre - iconHeight / 2, ILD_TRANSPARENT | (state.disabled ? ILD_BLEND50 : 0));
        x += iconWidth + gap;
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, look.label);
    RECT textRect{x, area.top, x + extent.cx, area.bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // The flag changes the reading order of the text only; icon, label and arrow keep their places
    // from left to right.
    if (UiReadsRightToLeft()) format |= DT_RTLREADING;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, format);
    x += extent.cx;
    if (arrow) {
        const HPEN pen = ::CreatePen(PS_SOLID, std::max(1, ScaleConsoleLength(1, dpi)), state.toggled ? palette_->toggledLabel : palette_->arrow);
        const HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // An arrow width of 8 gives a V that starts 2 above the centre line, reaches 2 below it
        // after 4 pixels and rises again to 2 above.
        const POINT points[] = {{x + gap, centre - arrowWidth / 4},
                                {x + gap + arrowWidth / 2, centre + arrowWidth / 2 - arrowWidth / 4},
                                {x + gap + arrowWidth, centre - arrowWidth / 4}};
        ::Polyline(dc, points, 3);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    }
    ::SelectObject(dc, oldFont);
    if (bitmap) {
        ::BitBlt(target, item.left, item.top, itemWidth, itemHeight, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, oldBitmap);
        ::DeleteObject(bitmap);
    }
    if (memory) ::DeleteDC(memory);
    // The button is complete, so the toolbar is told not to paint its own version over it.
    return CDRF_SKIPDEFAULT;
}

// ---------------------------------------------------------------------------------------------------
// Commands.

void DiagnosticTerminalWindow::OnCommand(unsigned id) {
    switch (static_cast<ConsoleCommand>(id)) {
        case ConsoleCommand::SystemTab:
        case ConsoleCommand::UserTab:
            // Leaving the script tab saves the text typed there. The save runs before SelectTab
            // changes selectedTab_, so it still records tab 2; closing records the tab selected
            // last.
            if (selectedTab_ == 2 && !closing_) SaveConsoleState();
            SelectTab(id == Id(ConsoleCommand::SystemTab) ? 0 : 1);
            return;
        case ConsoleCommand::ScriptTab: SelectTab(2); return;
        case ConsoleCommand::Copy:
            // On the script tab the output pane is copied when it has the focus or there is no
            // editor; otherwise the editor's selection, or its whole text, is used.
            if (selectedTab_ == 0) CopyTextBoxToClipboard(window_, systemText_);
            else if (selectedTab_ == 1) CopyTextBoxToClipboard(window_, userText_);
            else if (!editor_.Window() || ::GetFocus() == outputPane_) CopyTextBoxToClipboard(window_, outputPane_);
            else SetClipboardText(window_, base::Utf8ToUtf16(editor_.GetSelectionOrAll()));
            return;
        case ConsoleCommand::Clear:
            if (selectedTab_ == 0) {
                // The posted clear is handled after the flushes already waiting in the message
                // queue, so their lines vanish too. The log file is deleted as well, which keeps a
                // later opening from replaying its lines.
                Post(ConsoleMessage::ClearSystem);
                DeleteFileAt(DiagnosticOutput::LogFilePath(base::kSystemStream));
            } else if (selectedTab_ == 1) {
                Post(ConsoleMessage::ClearUser);
                DeleteFileAt(DiagnosticOutput::LogFilePath(base::kUserStream));
            } else {
                ::SetWindowTextW(outputPane_, L"");
            }
            return;
        case ConsoleCommand::StopAll: host_.StopAllActions(); return;
        case ConsoleCommand::HideConsole:
            // The toolbar flips the button before it sends the command, so a checked button means
            // that the pane is to be hidden now.
            outputPaneShown_ = ::SendMessageW(toolbars_[2].handle, TB_ISBUTTONCHECKED, id, 0) == 0;
            LayoutForClient();
            return;
        case ConsoleCommand::ScriptHelp: host_.ShowConfigHelp(1); return;
        case ConsoleCommand::Execute: OnExecute(); return;
        case ConsoleCommand::Paste: editor_.Paste(); return;
        case ConsoleCommand::SystemOnMessage:
        case ConsoleCommand::UserOnMessage: return;  // the menus come by TBN_DROPDOWN
    }
}

void DiagnosticTerminalWindow::ShowMessageActionMenu(const NMTOOLBARW& notice, bool fromSystem) {
    // rcButton is relative to the toolbar, while the menu needs screen coordinates; the count of 2
    // converts both corners of the rectangle.
    RECT button = notice.rcButton;
    ::MapWindowPoints(notice.hdr.hwndFrom, nullptr, reinterpret_cast<POINT*>(&button), 2);
    const auto settings = host_.Settings();
    const config::MessageAction current =
        settings ? (fromSystem ? settings->general.system_message_action : settings->general.user_message_action)
                 : config::MessageAction::DoNothing;
    const HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    // The order must follow the values of config::MessageAction, because the index is compared
    // with the current action and, plus 1, becomes the menu command.
    const StringId texts[] = {StringId::ConsoleOnMessageDoNothing, StringId::ConsoleOnMessageShowMessageBox,
                              StringId::ConsoleOnMessageOpenConsole};
    for (int value = 0; value < 3; ++value) {
        const std::wstring text = Label(texts[value]);
        UINT flags = MF_STRING;
        if (static_cast<int>(current) == value) flags |= MF_CHECKED;
        ::AppendMenuW(menu, flags, kMenuCommandBase + value, text.c_str());
    }
    // TPM_RETURNCMD delivers the choice as the return value, and TPM_NONOTIFY keeps the menu from
    // sending messages, so its commands 1 to 3 do not reach OnCommand and get mistaken for console
    // commands.
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY;
    int x = button.left;
    // For right-to-left languages the menu lines up with the button's right edge and extends to
    // the left.
    if (UiReadsRightToLeft()) {
        flags |= TPM_LAYOUTRTL | TPM_RIGHTALIGN;
        x = button.right;
    }
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, flags, x, button.bottom, 0, window_, nullptr));
    ::DestroyMenu(menu);
    // Dismissing the menu gives 0 and changes nothing. A choice of 2 becomes the action value 1.
    if (chosen < kMenuCommandBase || chosen > kMenuCommandBase + 2) return;
    host_.SetMessageAction(fromSystem ? base::kSystemStream : base::kUserStream,
                           static_cast<config::MessageAction>(chosen - kMenuCommandBase), consolePassword_);
}

void DiagnosticTerminalWindow::OnExecute() {
    if (!editor_.Window()) return;
    // Runs the selected text, or the whole script when nothing is selected. Nothing runs when no
    // action body can be made from it.
    const std::optional<config::ActionBody> body = MakeConsoleActionBody(base::Utf8ToUtf16(editor_.GetSelectionOrAll()), "script");
    if (!body) return;
    // Written straight into the pane, so it stands above the script's output, which arrives
    // through the queue.
    AppendConsoleLine(outputPane_, u"> [script] execute");
    // A line that comes after the window has closed is dropped by EnqueueScriptPaneLine, but the
    // object itself must still exist, because the callback captures this.
    host_.RunConsoleScript(*body, [this](std::u16string_view line) { EnqueueScriptPaneLine(std::u16string(line)); });
}

bool DiagnosticTerminalWindow::EnsureScriptEditorCreated() {
    // An existing editor is left alone, so selecting the tab again does not replace what the user
    // has typed.
    if (editor_.Window()) return true;
    if (!window_ || !editor_.Create(window_, module_, dark_, General())) return false;
    editor_.runCallback = [this] { OnExecute(); };
    editor_.focusLostCallback = [this] {
        if (!closing_) SaveConsoleState();
    };
    // editorText_ holds the saved text, or that of the previous window after a close, so a new
    // editor carries on from there.
    editor_.SetText(editorText_);
    // Earlier layouts had no editor window to move, so it gets its place only now.
    LayoutForClient();
    FetchPluginDocsAsync();
    return true;
}

// The result is not delivered here. The last function posts TakeDocumentation, and TakePluginDocs
// then collects the entries on the window's thread.
void DiagnosticTerminalWindow::FetchPluginDocsAsync() {
    (void)pluginDocs_.Start(
        PluginDocsCulture(base::GetUiLocaleName()),
        [this](std::string_view culture) { return host_.FetchPluginBuiltinDocs(culture); },
        [this] { Post(ConsoleMessage::TakeDocumentation); });
}

void DiagnosticTerminalWindow::TakePluginDocs() {
    std::optional<std::vector<PluginDocEntry>> docs = pluginDocs_.TakePending();
    // Without an editor the list is dropped: the next editor fetches anew.
    if (docs && editor_.Window()) editor_.SetPluginDocs(std::move(*docs));
}

config::GeneralSettings DiagnosticTerminalWindow::General() const {
    // Without settings the caller gets default-constructed values, so it needs no null check of
    // its own.
    const auto settings = host_.Settings();
    return settings ? settings->general : config::GeneralSettings{};
}

}  // namespace vn::app
