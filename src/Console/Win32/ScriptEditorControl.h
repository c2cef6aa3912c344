#pragma once
// The Script tab's editor: the Scintilla component with Lexilla's "cpp" lexer, both loaded at run time
// by full path from the program's folder (a bare name would also search the current folder and PATH).
// Without Scintilla.dll there is no editor; without Lexilla.dll there is no colouring, and completion and
// call tips still work. F5 runs the script, Ctrl+Space completes, Ctrl combinations type nothing.
// Thread: main.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "Console/EditorView.h"
#include "Console/ScriptCompletion.h"
#include "Settings/Settings.h"

namespace vn::app {

class ScriptEditorControl final : private IEditorView {
public:
    ScriptEditorControl();
    ~ScriptEditorControl() override;
    ScriptEditorControl(const ScriptEditorControl&) = delete;
    ScriptEditorControl& operator=(const ScriptEditorControl&) = delete;

    bool Create(HWND parent, HINSTANCE instance, bool dark, const config::GeneralSettings& general);
    void Destroy();
    void ApplyTheme(bool dark, const config::GeneralSettings& general);
    HWND Window() const { return window_; }

    std::string GetText() const;
    void SetText(const std::string& utf8Text);
    std::string GetSelectionOrAll() const;
    void Paste();
    void ToggleLineComments(bool comment);
    // The connected plugins' documented builtins join the completion lists and the coloured names.
    void SetPluginDocs(std::vector<PluginDocEntry> docs);
    // A WM_NOTIFY from the control.
    void OnNotify(const NMHDR& header);

    std::function<void()> runCallback;
    std::function<void()> focusLostCallback;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void ShowContextMenu(int x, int y);

    // IEditorView
    std::int64_t CaretPosition() override;
    std::int64_t WordStart(std::int64_t pos) override;
    std::string TextRange(std::int64_t start, std::int64_t end) override;
    std::int64_t LineStartOf(std::int64_t pos) override;
    void ShowList(std::int64_t typedLength, const std::string& items) override;
    bool ListActive() override;
    void CancelList() override;
    void DeleteRange(std::int64_t start, std::int64_t length) override;
    void ShowTip(std::int64_t pos, const std::string& text) override;
    void HighlightTip(std::int64_t start, std::int64_t end) override;
    void CancelTip() override;

    HWND window_ = nullptr;
    ScriptCompletion completion_;
};

}  // namespace vn::app
