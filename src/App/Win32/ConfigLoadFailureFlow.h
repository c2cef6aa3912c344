#pragma once
// The configuration load-failure flow on screen: the dialog that says which file was looked for and
// why it failed and offers to browse for another file, to start fresh or to close; the system file
// picker; and the error box. The loop itself is App/Shell/LoadFailureLoop.
#include <optional>
#include <string>
#include <string_view>

#include "App/Shell/LoadFailureLoop.h"
#include "Settings/Settings.h"

namespace vn::app {

// Main thread. rewriteRequested (may be null) receives whether the chosen file asks to be written back;
// without it such a file is written back here at once.
ConfigLoadFailureChoice HandleConfigLoadFailure(std::u16string_view localPath, std::u16string_view effectivePath,
                                                std::string_view detailsUtf8, config::Settings& settings,
                                                std::u16string& chosenPath, bool* rewriteRequested,
                                                config::ConfigLoadResult* chosenLoad = nullptr);

// 1001, 1002 or 1003; closing the dialog without a choice gives 1003.
std::int32_t ShowConfigLoadFailureDialog(std::u16string_view localPath, std::u16string_view effectivePath,
                                         std::string_view detailsUtf8);

// The configuration file the user picked in the system's file-open dialog; nothing when cancelled or
// when the dialog could not be shown.
std::optional<std::u16string> BrowseForConfigFile();

}  // namespace vn::app
