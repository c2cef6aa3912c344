// Where the program looks for config.toml: beside the executable when it is portable, else in the
// product's folder under the roaming application-data folder.
#include "Storage/Win32/ConfigLocation.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"

namespace vn::config {
namespace {

using vn::testing::TemporaryFolder;

// Windows paths differ in case without naming different files, so the test compares them in lower
// case, converted one wchar_t at a time.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

TEST(ConfigLocation, TheExecutableAndItsFolderAreFound) {
    const std::wstring module = base::ToWide(GetModuleFilePath());
    ASSERT_FALSE(module.empty());
    // Narrowing unit by unit serves the failure message alone; the comparison is done on the wide
    // text.
    EXPECT_TRUE(Lower(module).ends_with(L"\\vn_tests_storage.exe")) << std::string(module.begin(), module.end());
    EXPECT_EQ(base::ToWide(GetExecutableDirectory()), vn::testing::TestBinaryFolder());
}

// GetModuleFileNameW's contract: a name that does not fit is cut to the buffer and its full size returned.
TEST(ConfigLocation, LongModuleNamesAreReadWithAGrowingBuffer) {
    // The buffer doubles from 260 over 520, 1040, 2080, 4160, 8320 and 16640 to 33280. The lengths
    // sit on both sides of such steps: 259 fits the first buffer, 260 needs the second, 16640
    // needs the last, and 33279 is the longest name that still fits.
    const std::size_t kLengths[] = {0, 1, 259, 260, 261, 600, 16639, 16640, 33279, 33280, 40000};
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        // From four units on, the drive prefix and `length - 3` letters give the exact length. For
        // a length of 1 the prefix alone is too long, and the cut on the next line leaves "C".
        const std::wstring name = length == 0 ? std::wstring() : L"C:\\" + std::wstring(length - std::min<std::size_t>(length, 3), L'd');
        const std::wstring full = name.substr(0, length);
        std::vector<std::uint32_t> sizesTried;
        const std::u16string read = ReadNameWithGrowingBuffer([&](wchar_t* buffer, std::uint32_t size) -> std::uint32_t {
            sizesTried.push_back(size);
            const std::size_t copied = std::min<std::size_t>(full.size(), size);
            std::copy_n(full.data(), copied, buffer);
            // A cut name returns the buffer size, and so does one that fills the buffer exactly.
            // The reader cannot tell them apart, so a full buffer has to count as cut.
            return static_cast<std::uint32_t>(copied);
        });
        // A name of 33280 units fills even the largest buffer, so the reader gives up and returns
        // an empty string instead of a possibly shortened path.
        const bool fits = full.size() < 33280;
        EXPECT_EQ(base::ToWide(read), fits ? full : std::wstring());
        ASSERT_FALSE(sizesTried.empty());
        EXPECT_EQ(sizesTried.front(), 260u);
        // Checks every retry against the one before, so no size may be skipped or repeated; for a
        // length of 600 the sizes are 260, 520 and 1040.
        for (std::size_t i = 1; i < sizesTried.size(); ++i) EXPECT_EQ(sizesTried[i], sizesTried[i - 1] * 2);
        EXPECT_LE(sizesTried.back(), 33280u);
    }
}

TEST(ConfigLocation, AMarkerOrAConfigurationBesideTheExecutableMakesItPortable) {
    // The expected path of the rows that are not portable is built from this folder, so an empty
    // answer ends the test here.
    const std::wstring roaming = base::ToWide(RoamingAppDataFolder());
    ASSERT_FALSE(roaming.empty());
    enum class Beside { Nothing, EmptyPortableTxt, ConfigFile, ConfigFolder, OtherFile };
    const struct {
        const char* name;
        Beside beside;
        bool portable;
    } kRows[] = {
        {"nothing beside it", Beside::Nothing, false},
        {"an empty portable.txt", Beside::EmptyPortableTxt, true},
        {"a config.toml", Beside::ConfigFile, true},
        {"a folder named config.toml", Beside::ConfigFolder, true},
        {"some other file", Beside::OtherFile, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new folder for every row, so that no marker of an earlier row can make a later one
        // portable.
        TemporaryFolder folder;
        switch (row.beside) {
            case Beside::Nothing: break;
            case Beside::EmptyPortableTxt: ASSERT_TRUE(folder.WriteFile(L"portable.txt", "")); break;
            case Beside::ConfigFile: ASSERT_TRUE(folder.WriteFile(L"config.toml", "# mine\n")); break;
            // The name counts even when a folder bears it: the check asks whether something exists
            // there, not whether it could be loaded.
            case Beside::ConfigFolder: ASSERT_TRUE(::CreateDirectoryW(folder.File(L"config.toml").c_str(), nullptr)); break;
            case Beside::OtherFile: ASSERT_TRUE(folder.WriteFile(L"readme.txt", "")); break;
        }
        const std::u16string exeFolder = base::ToUtf16(folder.Path());
        EXPECT_EQ(CheckPortableFolder(exeFolder).answer,
                  row.portable ? PortableFolderAnswer::Portable : PortableFolderAnswer::NotPortable);
        // For the empty portable.txt no config.toml exists yet, and the path still points beside
        // the executable, where a new one belongs.
        const std::wstring expected =
            row.portable ? folder.File(L"config.toml") : roaming + L"\\Vantrel\\config.toml";
        const ConfigFileLocation located = LocateConfigFile(exeFolder);
        EXPECT_EQ(base::ToWide(located.path), expected);
        EXPECT_EQ(located.failure, "");
    }
}

// A marker whose status cannot be read (here: a name Windows refuses) is not taken for an absent one: the
// program would otherwise start from a new roaming configuration and leave the portable one behind.
TEST(ConfigLocation, AMarkerWhoseStatusCannotBeReadIsALoadFailure) {
    // '<' and '>' are not allowed in Windows names, so the query fails with an error other than
    // "not found".
    const std::u16string exeFolder = u"C:\\no<such>folder";
    const PortableFolderCheck check = CheckPortableFolder(exeFolder);
    ASSERT_EQ(check.answer, PortableFolderAnswer::Unknown);
    EXPECT_NE(check.error, 0u);
    // The path named is that of portable.txt, so a failure there is reported without an answer
    // being drawn from config.toml.
    EXPECT_EQ(check.unreadPath, u"C:\\no<such>folder\\portable.txt");
    const ConfigFileLocation located = LocateConfigFile(exeFolder);
    // The location stays beside the executable and comes with a failure text, so a caller can
    // report the problem for that path and is not sent to the roaming folder.
    EXPECT_EQ(located.path, u"C:\\no<such>folder\\config.toml");
    EXPECT_EQ(located.failure, "C:\\no<such>folder\\portable.txt: could not query the file's status (Windows error " +
                                   std::to_string(check.error) + ")");
}

}  // namespace
}  // namespace vn::config
