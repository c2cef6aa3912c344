// The dry run's system reads on Windows: the calling thread's keyboard layout, culture names and the
// linguistic search that ignores case.
#include <windows.h>

#include <gtest/gtest.h>

#include "Base/Text/Utf.h"
#include "Sandbox/SandboxPlatform.h"

namespace vn::sandbox {
namespace {

TEST(SandboxPlatformWin32, ReadsTheThreadsLayoutAndFindsTextIgnoringCase) {
    const ISandboxPlatform& reads = PlatformSandboxReads();
    EXPECT_EQ(reads.CallingThreadKeyboardLayout(), static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(::GetKeyboardLayout(0))));
    EXPECT_NE(reads.CallingThreadKeyboardLayout(), 0u);
    const struct {
        std::u16string_view text;
        std::u16string_view part;
        bool found;
    } kRows[] = {
        {u"Untitled - Notepad", u"NOTEPAD", true},
        {u"Untitled - Notepad", u"untitled - n", true},
        {u"\u00c9t\u00e9 - Editor", u"\u00e9T\u00c9", true},  // accented letters fold too
        {u"Calculator", u"notepad", false},
        {u"Calc", u"Calculator", false},
    };
    for (const auto& row : kRows) EXPECT_EQ(reads.ContainsIgnoringCase(row.text, row.part), row.found) << base::Utf16ToUtf8(row.part);
    EXPECT_EQ(reads.CultureNameOfLanguage(0x0409), u"en-US");
    EXPECT_EQ(reads.CultureNameOfLanguage(0x0407), u"de-DE");
}

}  // namespace
}  // namespace vn::sandbox
