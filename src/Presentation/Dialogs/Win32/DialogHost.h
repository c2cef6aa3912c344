#pragma once
// Runs one modal dialog described by a title, rows, options and handlers. The system's dialog manager
// runs the modal loop from an empty in-memory template (so Tab, Enter and Esc behave as in any
// dialog); the host creates the row controls itself, lays them out at the window's DPI, centres the
// window on the chosen monitor, paints it in the light or dark theme and routes control notifications
// to the callbacks.
//
// Thread: the one that calls Run; any thread may run dialogs. Callbacks run inside the modal loop on
// that thread and receive this handle, which must stay in place while the dialog runs.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Presentation/Dialogs/DialogModel.h"

namespace vn::app::dialogs {

struct DialogState;

class DialogHost {
public:
    DialogHost(std::u16string title, std::vector<DialogRow> rows, DialogOptions options, DialogHandlers handlers);
    DialogHost(DialogHost&& other) noexcept;
    DialogHost& operator=(DialogHost&&) = delete;
    ~DialogHost();

    // The value the dialog ended with; -1 when it could not be created; the cancel result at once,
    // without a window, while dialogs are suppressed on this thread.
    std::int64_t Run();

    void Relayout(bool reposition);
    void SetRowText(std::int32_t rowId, std::u16string text);
    std::u16string GetRowText(std::int32_t rowId) const;
    void FocusRow(std::int32_t rowId, bool selectAll);
    HWND GetRowControl(std::int32_t rowId) const;
    std::int32_t GetControlId(std::int32_t rowId) const;
    HWND GetListControl() const;

    HWND Window() const;
    std::vector<DialogRow>& Rows();
    const std::vector<DialogRow>& Rows() const;

    using CaptureHook = std::function<void(DialogHost&)>;
    // The calling thread's capture hook, run once each dialog of the thread has been shown. Set it back to
    // empty before the thread ends: a hook still set then is never destroyed.
    static void SetCaptureHook(CaptureHook hook);

    // Private messages: WM_APP + 1 runs the capture hook; WM_USER + 102 acts as a click on command wParam.
    static constexpr UINT kCaptureMessage = WM_APP + 1;
    static constexpr UINT kCommandMessage = WM_USER + 102;

private:
    std::unique_ptr<DialogState> state_;
};

// Sets the calling thread's suppression flag and ends every dialog of the thread's chain, innermost
// first, with its cancel result. Later Run calls on the thread return their cancel result at once.
void SuppressDialogsOnCurrentThread();
bool DialogsSuppressedOnCurrentThread();

}  // namespace vn::app::dialogs
