#pragma once
// What happens when the configuration cannot be loaded at start-up: the user is told which file was
// looked for and why it failed. The full flow (browse for another file and remember it through a redirect
// stub, or start fresh after moving the broken file aside) joins here; until it does, the program shows
// the path and the reason in a message box and does not start, leaving every file as it is.
#include <string>
#include <string_view>

#include "Settings/Settings.h"

namespace vn::app {

enum class ConfigLoadFailureChoice : int {
    Continue = 0,  // settings and chosenPath hold the configuration to run with
    Exit = 1,      // the program is to close
};

// Main thread. rewriteRequested (may be null) receives whether the chosen file asks to be written back.
ConfigLoadFailureChoice HandleConfigLoadFailure(std::u16string_view localPath, std::u16string_view effectivePath,
                                                std::string_view detailsUtf8, config::Settings& settings,
                                                std::u16string& chosenPath, bool* rewriteRequested);

// The message box text: where the configuration was looked for (and where it was redirected to, when
// that differs) and the details.
std::u16string ConfigLoadFailureText(std::u16string_view localPath, std::u16string_view effectivePath,
                                     std::string_view detailsUtf8);

}  // namespace vn::app
