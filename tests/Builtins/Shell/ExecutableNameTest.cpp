// The process file name a script's program argument stands for.
#include <gtest/gtest.h>

#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/Shell/ExecutableName.h"

namespace vn::scripting {
namespace {

// Checks in a table that everything up to the last slash or backslash is dropped, and that .exe is
// added only when the rest is not empty and has no dot: C:\dir.with.dots\tool gives tool.exe,
// while a name ending in a dot stays as it is.
TEST(ExecutableNameFromArgument, KeepsTheFileNameAndAddsExeWhenItHasNoDot) {
    const struct {
        std::u16string_view text;
        std::u16string_view expected;
    } kRows[] = {
        {u"notepad", u"notepad.exe"},
        {u"notepad.exe", u"notepad.exe"},
        {u"NOTEPAD.EXE", u"NOTEPAD.EXE"},
        {u"C:\\Windows\\notepad", u"notepad.exe"},
        {u"C:\\Program Files\\App\\app.v2", u"app.v2"},
        {u"C:/tools/mixed\\last/tool", u"tool.exe"},
        {u"C:\\dir.with.dots\\tool", u"tool.exe"},
        {u"C:\\Windows\\", u""},
        {u"folder/", u""},
        {u"", u""},
        {u"name.", u"name."},
        {u".hidden", u".hidden"},
        {u"my app", u"my app.exe"},
    };
    for (const auto& row : kRows) {
        // Names the failing row by its argument.
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        EXPECT_EQ(ExecutableNameFromArgument(row.text), row.expected);
    }
}

}  // namespace
}  // namespace vn::scripting
