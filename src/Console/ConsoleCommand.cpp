/*
 * Finds the picture of a toolbar button: the command selects a pair of resource ids, and the theme
 * selects one of the two.
 */
#include "Console/ConsoleCommand.h"

namespace vn::app {

std::optional<int> ToolbarIconId(ConsoleCommand command, bool dark) {
    struct Pair {
        int light;
        int dark;
    };
    // Stays empty for the tab commands and for a value that matches no case, and the function then
    // returns nothing. Copy gives 220 in the light theme and 221 in the dark one.
    std::optional<Pair> ids;
    switch (command) {
        case ConsoleCommand::Copy: ids = Pair{220, 221}; break;
        case ConsoleCommand::Clear: ids = Pair{222, 223}; break;
        case ConsoleCommand::Paste: ids = Pair{224, 225}; break;
        case ConsoleCommand::ScriptHelp: ids = Pair{226, 227}; break;
        case ConsoleCommand::SystemOnMessage:
        case ConsoleCommand::UserOnMessage: ids = Pair{228, 229}; break;
        case ConsoleCommand::HideConsole: ids = Pair{230, 231}; break;
        case ConsoleCommand::Execute: ids = Pair{232, 232}; break;
        case ConsoleCommand::StopAll: ids = Pair{233, 233}; break;
        case ConsoleCommand::SystemTab:
        case ConsoleCommand::UserTab:
        case ConsoleCommand::ScriptTab: break;
    }
    if (!ids) return std::nullopt;
    return dark ? ids->dark : ids->light;
}

}  // namespace vn::app
