// How the configuration window program is started and whether it can run: its command lines, the
// culture it is handed, the runtime it needs, and the record that hands it its token.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConfigWindow/ConfigWindowLaunchRules.h"

namespace vn::app {
namespace {

// A machine of folders and values.
class FakePlatform final : public IConfigWindowPlatform {
public:
    // Paths match as exact strings and no parent is implied, so a test has to register each folder
    // it wants found under its full path.
    std::map<std::u16string, std::vector<std::u16string>> folders;  // path -> subfolder names
    std::u16string installLocation;
    std::map<std::u16string, std::u16string> environment;
    // A path listed here can also be in `folders`; it then exists but cannot be listed, which is a
    // different case from a missing folder.
    std::set<std::u16string> unlistable;

    std::set<std::u16string> files;
    bool FileExists(std::u16string_view path) override { return files.contains(std::u16string(path)); }
    bool DirectoryExists(std::u16string_view path) override { return folders.contains(std::u16string(path)); }
    std::optional<std::vector<std::u16string>> Subdirectories(std::u16string_view path) override {
        if (unlistable.contains(std::u16string(path))) return std::nullopt;
        const auto found = folders.find(std::u16string(path));
        if (found == folders.end()) return std::nullopt;
        return found->second;
    }
    std::u16string InstalledDotNetLocation() override { return installLocation; }
    std::u16string EnvironmentVariable(std::u16string_view name) override {
        const auto found = environment.find(std::u16string(name));
        return found == environment.end() ? std::u16string() : found->second;
    }

    // An empty `desktop` list leaves the desktop framework's folder out altogether instead of
    // registering it with no versions in it.
    void Runtime(const std::u16string& root, std::vector<std::u16string> core, std::vector<std::u16string> desktop) {
        folders[root + u"\\shared\\Microsoft.NETCore.App"] = std::move(core);
        if (!desktop.empty()) folders[root + u"\\shared\\Microsoft.WindowsDesktop.App"] = std::move(desktop);
    }
};

TEST(ConfigWindowLaunchRules, TheCommandLinesNameThePageOrTheHelpAndAUsableCulture) {
    EXPECT_EQ(ConfigWindowPageParameters(ConfigWindowPage::GestureProfiles), u"--page=profiles");
    EXPECT_EQ(ConfigWindowPageParameters(ConfigWindowPage::Welcome), u"--page=welcome");
    EXPECT_EQ(ConfigWindowPageParameters(ConfigWindowPage::None), u"");
    EXPECT_EQ(ConfigHelpParameters(ConfigHelpTopic::Script, u"de-DE"), u"--help=script --culture=de-DE");
    // A topic outside the enum falls back to the home page, and an empty culture drops the whole
    // --culture argument instead of sending it without a value.
    EXPECT_EQ(ConfigHelpParameters(static_cast<ConfigHelpTopic>(7), u""), u"--help=home");
    const struct {
        std::u16string locale;
        std::u16string culture;
    } kRows[] = {
        {u"pt-BR", u"pt-BR"},
        {std::u16string(32, u'a'), std::u16string(32, u'a')},
        {std::u16string(33, u'a'), u""},
        {u"zh_CN", u""},
        {u"en-US x", u""},
    };
    // A locale is passed on whole or not at all: 32 characters still pass, while 33, an underscore
    // or a space turn it into an empty culture.
    for (const auto& row : kRows) EXPECT_EQ(CommandLineCulture(row.locale), row.culture);
}

// A root counts only when both frameworks in it have a version whose whole major number is 10.
// Thus 10.0.1 and 10.1.0 pass, but 100.0 does not, although its text also begins with "10".
TEST(ConfigWindowLaunchRules, TheRuntimeIsLookedForBesideTheProgramThenWhereItIsInstalled) {
    const std::u16string folder = u"D:\\Vantrel";
    const struct {
        const char* what;
        std::function<void(FakePlatform&)> arrange;
        bool present;
    } kRows[] = {
        {"beside the program", [&](FakePlatform& p) { p.Runtime(folder + u"\\dotnet", {u"10.0.1"}, {u"10.0.1"}); }, true},
        {"a 100.0 is not a 10", [&](FakePlatform& p) { p.Runtime(folder + u"\\dotnet", {u"100.0"}, {u"100.0"}); }, false},
        {"no desktop framework beside it, then installed",
         [&](FakePlatform& p) {
             // The core framework alone does not satisfy the check, so the search has to go on to
             // the installed location. There the extra desktop version 9.0.4 does no harm, since
             // 10.0.0 is present beside it.
             p.Runtime(folder + u"\\dotnet", {u"10.0.2"}, {});
             p.installLocation = u"C:\\Program Files\\dotnet";
             p.Runtime(u"C:\\Program Files\\dotnet", {u"10.0.0"}, {u"10.0.0", u"9.0.4"});
         },
         true},
        {"under ProgramW6432",
         [&](FakePlatform& p) {
             p.environment[u"ProgramW6432"] = u"C:\\Program Files";
             p.Runtime(u"C:\\Program Files\\dotnet", {u"10.1.0"}, {u"10.1.0"});
         },
         true},
        {"a ProgramW6432 of 260 characters counts as none",
         [&](FakePlatform& p) { p.environment[u"ProgramW6432"] = std::u16string(260, u'x'); }, false},
        {"a folder that cannot be listed",
         [&](FakePlatform& p) {
             // The core framework can still be read here; failing to list the desktop one is
             // enough to count the runtime as absent.
             p.Runtime(folder + u"\\dotnet", {u"10.0.1"}, {u"10.0.1"});
             p.unlistable.insert(folder + u"\\dotnet\\shared\\Microsoft.WindowsDesktop.App");
         },
         false},
        {"nothing anywhere", [](FakePlatform&) {}, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        FakePlatform platform;
        row.arrange(platform);
        EXPECT_EQ(HasDotNetDesktopRuntime(platform, folder), row.present);
    }
}

// A missing program ends the check at once, and is reported only for a portable copy. Then comes
// the version, where the answer Yes lets the start go on, and last the runtime, which is looked
// for only in a portable copy.
TEST(ConfigWindowLaunchRules, BeforeAStartEachProblemIsShownAndOnlyADifferentVersionMayGoOn) {
    const std::u16string program = u"D:\\Vantrel\\Vantrel.UI.exe";
    const std::u16string own(kOwnVersionText);
    const struct {
        const char* what;
        bool exists, portable, runtime;
        std::u16string version;
        int answer;
        bool starts;
        std::vector<ConfigWindowProblem> shown;
    } kRows[] = {
        {"all is well", true, true, true, own, 0, true, {}},
        {"missing, portable", false, true, true, own, 0, false, {ConfigWindowProblem::ProgramMissing}},
        {"missing, installed", false, false, true, own, 0, false, {}},
        {"another version, No", true, false, true, u"1.12.0", 7, false, {ConfigWindowProblem::VersionsDiffer}},
        {"another version, Yes", true, false, false, u"1.12.0", kMessageBoxYes, true, {ConfigWindowProblem::VersionsDiffer}},
        {"no version, Yes, then no runtime", true, true, false, u"", kMessageBoxYes, false,
         {ConfigWindowProblem::VersionsDiffer, ConfigWindowProblem::RuntimeMissing}},
        {"installed needs no runtime check", true, false, false, own, 0, true, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        FakePlatform platform;
        if (row.exists) platform.files.insert(program);
        // The runtime goes into the dotnet folder next to the program, so the check has to derive
        // that folder from the program's own path.
        if (row.runtime) platform.Runtime(u"D:\\Vantrel\\dotnet", {u"10.0.1"}, {u"10.0.1"});
        std::vector<ConfigWindowProblem> shown;
        std::vector<std::u16string> versions;
        // The callback gives the same answer to each problem. In the row with no version and no
        // runtime it therefore answers Yes twice, and the start is still refused: a Yes overrides
        // the version difference but not the missing runtime.
        const bool starts = CanStartConfigWindow(platform, program, row.portable, row.version,
                                                 [&](ConfigWindowProblem problem, std::u16string_view version) {
                                                     shown.push_back(problem);
                                                     versions.emplace_back(version);
                                                     return row.answer;
                                                 });
        EXPECT_EQ(starts, row.starts);
        EXPECT_EQ(shown, row.shown);
        // Only the version problem carries a version text; the other problems must come with an
        // empty one.
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(versions[i], shown[i] == ConfigWindowProblem::VersionsDiffer ? row.version : u"");
    }
}

TEST(ConfigWindowLaunchRules, TheAttachRecordIsTheMarkerAndTheToken) {
    control::SessionToken token{};
    // The bytes run from 0xA0 upwards and all differ, so a token copied in another order or from a
    // shifted position would not match. Its 16 bytes follow the 8 of the marker, which fills the
    // 24-byte record.
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::array<std::uint8_t, 24> record = BuildAttachRecord(token);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 8), "VNATTACH");
    EXPECT_TRUE(std::equal(token.begin(), token.end(), record.begin() + 8));
}

}  // namespace
}  // namespace vn::app
