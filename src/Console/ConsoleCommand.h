#pragma once
// The console's toolbar commands (the buttons' command identifiers) and the pictures they carry.
// Thread: any.
#include <optional>

namespace vn::app {

enum class ConsoleCommand : unsigned {
    Execute = 2004,
    StopAll = 2005,
    HideConsole = 2006,
    ScriptHelp = 2007,
    Copy = 2009,
    Clear = 2010,
    SystemTab = 2013,
    UserTab = 2014,
    ScriptTab = 2015,
    Paste = 2016,
    SystemOnMessage = 2017,
    UserOnMessage = 2018,
};

// The icon resource of a button's picture in the light or dark theme; none for the tab buttons. Execute and
// Stop All are coloured pictures that read on both backgrounds, so they have one resource each.
std::optional<int> ToolbarIconId(ConsoleCommand command, bool dark);

}  // namespace vn::app
