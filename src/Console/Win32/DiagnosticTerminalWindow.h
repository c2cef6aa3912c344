#pragma once
// The diagnostic console window: three tabs (System and User, each a read-only text box of its stream,
// and Script, the editor's output pane), its toolbars and commands, the state load at each opening and
// the state save on close. The opening's decisions are ConsoleOpening's; the layout and colours are
// ConsoleLayout's and ConsoleTheme's; this class is the Win32 side.
//
// Thread: main, except EnqueueLine and the Script pane print sink (any thread; they touch only the line
// queues and PostMessage) and the loader thread's body.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Console/ConsoleCommand.h"
#include "Console/ConsoleLayout.h"
#include "Console/ConsoleLineQueue.h"
#include "Console/ConsoleOpening.h"
#include "Console/ConsoleStateSave.h"
#include "Console/ConsoleTheme.h"
#include "Console/IConsoleHost.h"
#include "Console/IDiagnosticTerminalWindow.h"
#include "Console/PluginDocsFetch.h"
#include "Console/Win32/ScriptEditorControl.h"
#include "Presentation/WindowPlacementFit.h"

namespace vn::app {

// The console window's private messages (WM_APP plus the offset).
enum class ConsoleMessage : UINT {
    FlushScriptPane = WM_APP + 0x09,
    FlushUser = WM_APP + 0x0C,
    ClearUser = WM_APP + 0x0D,
    FlushSystem = WM_APP + 0x0E,
    ClearSystem = WM_APP + 0x0F,
    ApplyTextBoxTheme = WM_APP + 0x10,
    TakeDocumentation = WM_APP + 0x1A,
};

inline constexpr wchar_t kConsoleWindowClass[] = L"VantrelDiagnosticTerminal";

class DiagnosticTerminalWindow final : public IDiagnosticTerminalWindow, private IConsoleOpenHost {
public:
    explicit DiagnosticTerminalWindow(IConsoleHost& host);
    ~DiagnosticTerminalWindow() override;
    DiagnosticTerminalWindow(const DiagnosticTerminalWindow&) = delete;
    DiagnosticTerminalWindow& operator=(const DiagnosticTerminalWindow&) = delete;

    void SetModule(void* module) override;
    void Open(int tab, std::shared_ptr<ConsoleOpenWaiter> waiter) override { opening_.Open(tab, std::move(waiter)); }
    void OnStateLoaded(std::shared_ptr<ConsoleStateRecord> record) override;
    bool HasWindow() const override { return window_ != nullptr; }
    void CloseForShutdown() override;
    void DestroyWindow() override;
    void EnqueueLine(int stream, std::u16string line) override;
    // Any thread: the window empties its User tab when it handles the request.
    void ClearUserTab() override;

    // The Script pane's print sink: lines of runs started here (no time stamp). Any thread.
    void EnqueueScriptPaneLine(std::u16string line);
    void OnExecute();

    HWND Window() const { return window_; }
    int SelectedTab() const { return selectedTab_; }

private:
    struct Toolbar {
        HWND handle = nullptr;
        std::vector<std::pair<unsigned, std::wstring>> labels;
    };

    // IConsoleOpenHost
    bool WindowExists() const override { return window_ != nullptr; }
    void BringToFront() override;
    bool BeginLoadState(std::u16string password, bool skipConfigCheck) override;
    bool ShowWithState(ConsoleStateRecord& record) override;
    std::optional<std::u16string> AskPassword(bool showRetryLine, base::StringId prompt) override;
    LoadFailureChoice RunConfigLoadFailure() override { return host_.RunConfigLoadFailure(); }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void OnCreate(HWND window);
    HWND MakeToolbar(Toolbar& toolbar, const std::vector<std::pair<unsigned, BYTE>>& buttons);
    HWND MakeTextBox(int id);
    int LayoutToolbar(const Toolbar& toolbar, int x, int y, int width, int minimumHeight);
    void Layout(int width, int height);
    void LayoutForClient();
    void ShowTabControls();
    void SelectTab(int tab);
    void Paint();
    void ApplyTheme(bool dark);
    void ApplyTextBoxTheme();
    bool WantsDarkTheme() const;
    LRESULT OnNotify(const NMHDR& header);
    LRESULT DrawToolbarButton(NMTBCUSTOMDRAW& draw);
    void OnCommand(unsigned id);
    void ShowMessageActionMenu(const NMTOOLBARW& notice, bool fromSystem);
    void FlushLineQueue(HWND target, ConsoleLineQueue& queue, HWND second);
    bool EnsureScriptEditorCreated();
    void FetchPluginDocsAsync();
    void TakePluginDocs();
    config::GeneralSettings General() const;
    void SaveConsoleState();
    void CloseWindow();
    void OnDestroy();
    void Post(ConsoleMessage message);
    const Toolbar* ToolbarOf(HWND handle) const;
    int Dpi() const;

    IConsoleHost& host_;
    ConsoleOpening opening_;
    HINSTANCE module_ = nullptr;
    bool classRegistered_ = false;
    HWND window_ = nullptr;
    std::atomic<HWND> postTarget_{nullptr};
    bool closing_ = false;
    bool stateApplied_ = false;
    bool holdingCache_ = false;

    // The state.
    int selectedTab_ = 0;
    std::string editorText_;
    ConsoleState lastSaved_;
    std::shared_ptr<QueuedConsoleSave> newestSave_;
    config::SecurePasswordBuffer consolePassword_;
    bool hasPlacement_ = false;
    SavedPlacement placement_;
    float splitRatio_ = kDefaultScriptSplitRatio;
    bool outputPaneShown_ = true;
    bool draggingSplitter_ = false;

    // The controls.
    Toolbar tabBar_;
    std::array<Toolbar, 3> toolbars_;  // System, User, Script
    HWND systemText_ = nullptr;
    HWND userText_ = nullptr;
    HWND outputPane_ = nullptr;
    ScriptEditorControl editor_;
    HFONT editFont_ = nullptr;
    HFONT uiFont_ = nullptr;
    bool manropeAcquired_ = false;  // this window holds a use of the embedded faces
    bool gdiplusStarted_ = false;   // this window holds a use of the graphics library (smooth cards)
    int lineHeight_ = 16;
    int tabBarBottom_ = 0;
    ConsoleContentLayout layout_;
    std::vector<std::pair<unsigned, std::wstring>> tooltips_;

    // The theme.
    bool dark_ = false;
    const ConsolePalette* palette_ = nullptr;
    HBRUSH backgroundBrush_ = nullptr;
    HBRUSH textBoxBrush_ = nullptr;

    ConsoleLineQueue systemQueue_;
    ConsoleLineQueue userQueue_;
    ConsoleLineQueue scriptQueue_;

    std::thread loader_;
    PluginDocsFetch pluginDocs_;  // last: its worker posts to the window and reads the host
};

}  // namespace vn::app
