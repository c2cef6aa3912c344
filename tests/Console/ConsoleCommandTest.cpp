// The toolbar pictures by button and theme: the tab buttons have none, Execute and Stop All one for both
// themes, every other button its own light and dark picture.
#include <gtest/gtest.h>

#include <optional>

#include "Console/ConsoleCommand.h"

namespace vn::app {
namespace {

TEST(ConsoleCommand, ToolbarIconsByTheme) {
    const struct {
        ConsoleCommand command;
        std::optional<int> light;
        std::optional<int> dark;
    } kRows[] = {
        {ConsoleCommand::Copy, 220, 221},          {ConsoleCommand::Clear, 222, 223},
        {ConsoleCommand::SystemOnMessage, 228, 229}, {ConsoleCommand::UserOnMessage, 228, 229},
        {ConsoleCommand::Execute, 232, 232},       {ConsoleCommand::StopAll, 233, 233},
        {ConsoleCommand::HideConsole, 230, 231},   {ConsoleCommand::ScriptHelp, 226, 227},
        {ConsoleCommand::Paste, 224, 225},         {ConsoleCommand::SystemTab, std::nullopt, std::nullopt},
        {ConsoleCommand::UserTab, std::nullopt, std::nullopt}, {ConsoleCommand::ScriptTab, std::nullopt, std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<unsigned>(row.command));
        EXPECT_EQ(ToolbarIconId(row.command, false), row.light);
        EXPECT_EQ(ToolbarIconId(row.command, true), row.dark);
    }
}

}  // namespace
}  // namespace vn::app
