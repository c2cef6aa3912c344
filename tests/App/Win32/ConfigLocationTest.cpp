// Where the program looks for config.toml: beside the executable when it is portable, else in the
// product's folder under the roaming application-data folder.
#include "App/Win32/ConfigLocation.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>

#include "App/Win32/WideText.h"
#include "Harness/ProgramHarness.h"

namespace vn::app {
namespace {

using vn::testing::TemporaryFolder;

// Lets a path be compared without regard to case, as Windows file names are.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

TEST(ConfigLocation, TheExecutableAndItsFolderAreFound) {
    const std::wstring module = ToWide(GetModuleFilePath());
    ASSERT_FALSE(module.empty());
    // The narrow copy only serves the failure message.
    EXPECT_TRUE(Lower(module).ends_with(L"\\vn_tests_app.exe")) << std::string(module.begin(), module.end());
    EXPECT_EQ(ToWide(GetExecutableDirectory()), vn::testing::TestBinaryFolder());
}

TEST(ConfigLocation, AMarkerOrAConfigurationBesideTheExecutableMakesItPortable) {
    // Must not be empty, or the expected path of the rows that are not portable would have no
    // folder in front.
    const std::wstring roaming = ToWide(RoamingAppDataFolder());
    ASSERT_FALSE(roaming.empty());
    // What each row puts into its folder. ConfigFolder shows that the name config.toml is enough:
    // a directory counts as much as a file.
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
        // A new folder for each row, so nothing an earlier row wrote can make this one portable.
        TemporaryFolder folder;
        switch (row.beside) {
            case Beside::Nothing: break;
            case Beside::EmptyPortableTxt: ASSERT_TRUE(folder.WriteFile(L"portable.txt", "")); break;
            case Beside::ConfigFile: ASSERT_TRUE(folder.WriteFile(L"config.toml", "# mine\n")); break;
            case Beside::ConfigFolder: ASSERT_TRUE(::CreateDirectoryW(folder.File(L"config.toml").c_str(), nullptr)); break;
            case Beside::OtherFile: ASSERT_TRUE(folder.WriteFile(L"readme.txt", "")); break;
        }
        const std::u16string exeFolder = ToUtf16(folder.Path());
        EXPECT_EQ(IsPortableFolder(exeFolder), row.portable);
        // A portable folder gives its own config.toml even when only portable.txt is there, so the
        // located file need not exist yet. The other rows lead to the Vantrel folder under roaming
        // data.
        const std::wstring expected =
            row.portable ? folder.File(L"config.toml") : roaming + L"\\Vantrel\\config.toml";
        EXPECT_EQ(ToWide(LocateConfigFile(exeFolder)), expected);
    }
}

}  // namespace
}  // namespace vn::app
