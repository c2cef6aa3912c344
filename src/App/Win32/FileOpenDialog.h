#pragma once
// The system's file-open dialog for one existing file: single-threaded COM apartment for the call, the
// path and the file must exist, no owner. Thread: main.
#include <windows.h>
#include <shobjidl.h>

#include <optional>
#include <span>
#include <string>

namespace vn::app {

// The file-system path of the chosen item; nothing when cancelled or the dialog could not be shown.
std::optional<std::u16string> BrowseForExistingFile(std::span<const COMDLG_FILTERSPEC> types);

}  // namespace vn::app
