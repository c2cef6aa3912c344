#pragma once
namespace vn::app::dialogs {
// True when the dialog gallery screenshot mode was requested and has run; exitCode (set to 0 by the
// caller) is then the process's exit code and nothing else of the program runs.
bool RunDialogGalleryIfRequested(int& exitCode);
}  // namespace vn::app::dialogs
