// The program end to end with its configuration: a portable config.toml loaded (and written back when it
// lacks keys), a new one written where none exists, a redirect stub followed, and every file the program
// cannot load reported with its path and reason while nothing on disk changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Storage/ConfigStore.h"
#include "Storage/ProtectedFileMagic.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Seed/SeedTestSupport.h"

namespace vn::testing {
namespace {

using base::StringId;

std::string ConfigWithRenderer(std::string renderer) {
    config::Settings settings;
    settings.renderer_plugin = std::move(renderer);
    return config::SerializeConfig(settings);
}

std::wstring English(base::StringId id) { return base::ToWide(base::EnglishText(id)); }

// Names in the folder other than the program, sorted.
std::vector<std::wstring> FilesBesideTheProgram(const TemporaryFolder& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(folder.File(L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && name != L"Vantrel.exe") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void RunUntilReadyThenClose(const PortableInstall& install) {
    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitUntilStarted();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

TEST(ConfigProgram, APortableConfigurationIsLoadedAndWrittenBackOnlyWhenItLacksKeys) {
    const struct {
        const char* name;
        std::optional<std::string> config;  // nothing: only portable.txt
        std::string after;
    } kRows[] = {
        {"a complete configuration is used as it is", ConfigWithRenderer("kept"), ConfigWithRenderer("kept")},
        {"a configuration lacking keys is written back in full", "renderer_plugin = 'kept'\n", ConfigWithRenderer("kept")},
        {"no configuration: a new one is written with the default seed", std::nullopt,
         config::SerializeConfig(config::testing::SeededDefaults())},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        PortableInstall install(row.config);
        ASSERT_TRUE(install.Ready());
        RunUntilReadyThenClose(install);
        EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), row.after);
    }
}

TEST(ConfigProgram, ARedirectStubLeadsToItsTargetAndStaysAsItIs) {
    TemporaryFolder elsewhere;
    ASSERT_TRUE(elsewhere.WriteFile(L"main.toml", "renderer_plugin = 'target'\n"));
    const std::string stub = config::BuildRedirectStubText(base::ToUtf16(elsewhere.File(L"main.toml")));
    PortableInstall install(stub);
    ASSERT_TRUE(install.Ready());
    RunUntilReadyThenClose(install);
    EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), stub);
    EXPECT_EQ(elsewhere.ReadFile(L"main.toml"), ConfigWithRenderer("target"));  // loaded, then written back in full
}

// A configuration that records an older seed version gets the seed items it lacks, and the file is
// written before the main window appears; one without a seed version, or with the current one, is left
// as it is.
TEST(ConfigProgram, AnOlderSeedVersionIsSeededAndWrittenBeforeTheMainWindow) {
    const config::Settings seeded = config::testing::SeededDefaults();
    config::Settings older = seeded;
    older.general.seed_version = 0;
    for (auto& group : older.application_groups)
        if (group.is_global) group.actions.erase(group.actions.begin(), group.actions.begin() + 3);  // copy, paste, cut
    config::Settings unversioned = older;
    unversioned.general.seed_version.reset();
    // The actions that come back are appended to their group.
    config::Settings restored = older;
    ASSERT_EQ(config::ApplyDefaultSeed(restored, 0, config::testing::EnglishSeedText), 3u);
    const struct {
        const char* name;
        std::string config;
        std::string after;
    } kRows[] = {
        {"seed version 0 with seed actions removed", config::SerializeConfig(older), config::SerializeConfig(restored)},
        {"a seeded configuration started again", config::SerializeConfig(seeded), config::SerializeConfig(seeded)},
        {"no seed version", config::SerializeConfig(unversioned), config::SerializeConfig(unversioned)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        PortableInstall install(row.config);
        ASSERT_TRUE(install.Ready());
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        HWND window = run->WaitForWindow(L"Vantrel", 20s);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), row.after);
        ASSERT_TRUE(run->WaitUntilStarted(20s) != nullptr);
        ASSERT_TRUE(ProgramRun::PostClose(window));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
        EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), row.after);
    }
}

// A configuration that cannot be loaded is reported with its path and the reason; "Close Vantrel" ends
// start-up and no file is written, moved or replaced: in particular a locked or unreadable file never
// gets a default configuration written over it.
TEST(ConfigProgram, AConfigurationThatCannotBeLoadedIsReportedAndLeftUntouched) {
    TemporaryFolder elsewhere;
    const std::wstring missingTarget = elsewhere.File(L"gone.toml");
    std::string oversized(config::kMaxConfigFileBytes + 1, '#');
    oversized[0] = '#';
    const struct {
        const char* name;
        std::string config;
        bool lock;
        std::wstring reason;
        std::wstring redirectedTo;
    } kRows[] = {
        {"syntax error", "a = 1\nb = 2\nc = = 3\n", false, L"(line 3, column ", L""},
        {"locked by another program", ConfigWithRenderer("mine"), true, L"could not open the file for reading", L""},
        {"redirect to a missing file", config::BuildRedirectStubText(base::ToUtf16(missingTarget)), false,
         L"the redirected configuration file does not exist", missingTarget},
        {"larger than 64 MiB", oversized, false, L"the file is larger than 67,108,864 bytes (64 MiB)", L""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        PortableInstall install(row.config);
        ASSERT_TRUE(install.Ready());
        HANDLE held = INVALID_HANDLE_VALUE;
        if (row.lock) {
            held = ::CreateFileW(install.Folder().File(L"config.toml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        {
            auto run = ProgramRun::Start(install.ExePath());
            ASSERT_TRUE(run);
            const auto box = run->WaitForMessageBox(20s);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->caption, English(base::StringId::ProductName));
            EXPECT_NE(box->text.find(English(base::StringId::ConfigLoadFailedHeading)), std::wstring::npos);
            EXPECT_NE(box->text.find(English(base::StringId::ConfigLoadFailedLocalFileLabel)), std::wstring::npos);
            EXPECT_NE(box->text.find(install.Folder().File(L"config.toml")), std::wstring::npos)
                << std::string(box->text.begin(), box->text.end());
            // The details are in the dialog's read-only text box.
            EXPECT_NE(ChildTexts(box->window).find(row.reason), std::wstring::npos);
            EXPECT_EQ(box->text.find(English(base::StringId::ConfigLoadFailedRedirectedToLabel)) != std::wstring::npos,
                      !row.redirectedTo.empty());
            if (!row.redirectedTo.empty()) {
                EXPECT_NE(box->text.find(row.redirectedTo), std::wstring::npos);
            }
            EXPECT_EQ(run->FindWindowOfClass(L"Vantrel"), nullptr);  // start-up stopped before the window
            ASSERT_TRUE(ProgramRun::PressButton(box->window, 1003));  // "Close Vantrel"
            EXPECT_EQ(run->WaitForExit(20s), 0u);
        }
        if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
        EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), row.config);
        EXPECT_EQ(FilesBesideTheProgram(install.Folder()), std::vector<std::wstring>{L"config.toml"});
    }
    EXPECT_EQ(FilesBesideTheProgram(elsewhere), std::vector<std::wstring>{});
}

// An editor or sync tool saves config.toml in place (truncates it, then writes) again and again while
// Vantrel starts. Whatever Vantrel reads in between (the whole text, an empty file, a part of it), it never
// writes over the file: before each save the editor finds its own last text, and that text is what stays
// on disk. Three starts, so that one lands in the empty moment.
TEST(ConfigProgram, AConfigurationSavedInPlaceDuringStartUpIsNeverReplaced) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PortableInstall install(ConfigWithRenderer("saved 0"));
        ASSERT_TRUE(install.Ready());
        const std::wstring path = install.Folder().File(L"config.toml");
        std::atomic<bool> startupOver{false};
        std::string lastSaved = ConfigWithRenderer("saved 0");
        int saves = 0;
        int foreignWrites = 0;
        std::thread editor([&] {
            // At least 100 saves, and on until start-up is over (bounded, should it never be).
            for (int i = 1; i <= 3000 && (saves < 100 || !startupOver.load()); ++i) {
                if (install.Folder().ReadFile(L"config.toml") != lastSaved) ++foreignWrites;
                const std::string text = ConfigWithRenderer("saved " + std::to_string(i));
                HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE) {
                    ::Sleep(1);
                    continue;
                }
                ::Sleep(5);  // the moment the file is empty
                DWORD written = 0;
                const BOOL wrote =
                    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() / 2), &written, nullptr) &&
                    ::WriteFile(file, text.data() + text.size() / 2, static_cast<DWORD>(text.size() - text.size() / 2),
                                &written, nullptr);
                ::CloseHandle(file);
                if (!wrote) break;
                lastSaved = text;
                ++saves;
            }
        });
        {
            auto run = ProgramRun::Start(install.ExePath());
            ASSERT_TRUE(run);
            // Start-up either finishes with the main window or reports that the file could not be loaded.
            bool running = false;
            std::optional<MessageBoxInfo> box;
            for (int i = 0; i < 400 && !running && !box; ++i) {
                running = run->FindWindowOfClass(L"Vantrel") && !run->FindWindowOfClass(L"Vantrel.Startup");
                if (!running) box = run->WaitForMessageBox(50ms);
            }
            startupOver = true;
            editor.join();
            ASSERT_TRUE(running || box);
            if (box) {
                ASSERT_TRUE(ProgramRun::PressButton(box->window, 1003));  // "Close Vantrel"
            } else {
                ASSERT_TRUE(ProgramRun::PostClose(run->FindWindowOfClass(L"Vantrel")));
            }
            EXPECT_EQ(run->WaitForExit(20s), 0u);
        }
        EXPECT_GE(saves, 100);
        EXPECT_EQ(foreignWrites, 0);
        EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), lastSaved);
        // An orderly exit may leave its dated backup; a start that ended at the load-failure box does not.
        std::vector<std::wstring> files = FilesBesideTheProgram(install.Folder());
        std::erase(files, L"Backup");
        EXPECT_EQ(files, (std::vector<std::wstring>{L"config.toml"}));
    }
}

// A configuration larger than the configuration window can handle is used, and the user is told once.
TEST(ConfigProgram, AConfigurationLargerThanTheWindowCanHandleRunsWithANotice) {
    std::string large = ConfigWithRenderer("large");
    const std::string line = "# " + std::string(100, 'n') + "\n";
    while (large.size() <= config::kConfigWindowLimitBytes) large += line;
    PortableInstall install(large);
    ASSERT_TRUE(install.Ready());
    {
        auto run = ProgramRun::Start(install.ExePath());
        ASSERT_TRUE(run);
        const auto box = run->WaitForMessageBox(30s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, English(base::StringId::ConfigWarningCaption));
        EXPECT_EQ(box->text, English(base::StringId::ConfigTooLargeText));
        ASSERT_TRUE(ProgramRun::PressButton(box->window, IDOK));
        HWND window = run->WaitUntilStarted();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(ProgramRun::PostClose(window));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    EXPECT_EQ(install.Folder().ReadFile(L"config.toml"), large);
}

}  // namespace
}  // namespace vn::testing
