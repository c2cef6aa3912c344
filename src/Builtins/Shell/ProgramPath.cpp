/*
 * Splits a command by trying three readings in order: the whole text as an existing path, a quoted
 * program, then a cut at the first space.
 */
#include "Builtins/Shell/ProgramPath.h"

namespace vn::scripting {
namespace {

std::u16string_view DropLeadingSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    return first == std::u16string_view::npos ? std::u16string_view{} : text.substr(first);
}

}  // namespace

void ResolveProgramPath(std::u16string_view command, std::u16string& program, std::u16string& arguments,
                        PathExistsTest pathExists) {
    // command must not point into either output string, since both are written while command is
    // still being read.
    arguments.clear();
    // Has to come before the split, and sees the command with its leading spaces. "C:\My
    // Tools\app.exe" would otherwise be cut into "C:\My" and "Tools\app.exe".
    if (!command.empty() && pathExists != nullptr && pathExists(command)) {
        program.assign(command);
        return;
    }
    const std::u16string_view rest = DropLeadingSpaces(command);
    if (rest.empty()) {
        program.clear();
        return;
    }
    if (rest.front() == u'"' || rest.front() == u'\'') {
        const std::size_t close = rest.find(rest.front(), 1);
        // Without a closing quote of the same kind, everything after the opening one is the
        // program and arguments stays empty.
        if (close == std::u16string_view::npos) {
            program.assign(rest.substr(1));
            return;
        }
        program.assign(rest.substr(1, close - 1));
        arguments.assign(DropLeadingSpaces(rest.substr(close + 1)));
        return;
    }
    const std::size_t space = rest.find(u' ');
    if (space == std::u16string_view::npos) {
        program.assign(rest);
        return;
    }
    program.assign(rest.substr(0, space));
    arguments.assign(DropLeadingSpaces(rest.substr(space + 1)));
}

}  // namespace vn::scripting
