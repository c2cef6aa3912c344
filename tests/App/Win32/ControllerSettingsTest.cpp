// The controller's configuration in this process: the portable config.toml found and published at
// start-up, changes saved through the queue, reloads with their failure kinds, the redirect stub, and
// the rules that keep an older or a plain configuration off the user's file.
#include <gtest/gtest.h>

#include "Support/Gate.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "App/Win32/ApplicationController.h"
#include "Base/Win32/WideText.h"
#include "Storage/ProtectedFileMagic.h"
#include "ControllerTestSupport.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::DefaultConfigText;
using testing::PumpUntil;
using testing::ReadTestFile;
using testing::TestConfigPath;
using testing::WriteTestFile;

std::string ConfigWithRenderer(std::string renderer) {
    config::Settings settings;
    settings.renderer_plugin = std::move(renderer);
    return config::SerializeConfig(settings);
}

using vn::testing::Gate;

// A file held open by another program, without any sharing.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::wstring& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    ~ExclusiveHold() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class ControllerSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::InitializeControllerOnce(); }
    static void TearDownTestSuite() { testing::ReleaseControllerHotkeys(); }
    static ApplicationController& Controller() { return ApplicationController::Instance(); }
    static std::u16string LocalPath() { return base::ToUtf16(TestConfigPath()); }

    // Every test starts and ends with the default configuration in place and applied.
    void SetUp() override { RestoreDefaults(); }
    void TearDown() override { RestoreDefaults(); }
    static void RestoreDefaults() {
        Controller().SaveQueue().Flush();
        ASSERT_TRUE(WriteTestFile(TestConfigPath(), DefaultConfigText()));
        ASSERT_TRUE(Controller().ReloadConfiguration());
        Controller().SaveQueue().Flush();
        ASSERT_EQ(ReadTestFile(TestConfigPath()), DefaultConfigText());
    }
    static void LoadRenderer(const std::string& renderer) {
        ASSERT_TRUE(WriteTestFile(TestConfigPath(), ConfigWithRenderer(renderer)));
        ASSERT_TRUE(Controller().ReloadConfiguration());
        ASSERT_EQ(Controller().CurrentSettings()->renderer_plugin, renderer);
    }
    static void ChangeRenderer(const std::string& renderer) {
        Controller().UpdateSettings([&renderer](config::Settings& settings) { settings.renderer_plugin = renderer; });
    }
    // Queues a save of the current settings, runs the queue, and gives the save's outcome.
    static int SaveNow(const config::SecurePasswordBuffer* password = nullptr) {
        std::atomic<int> outcome{-1};
        Controller().QueueSettingsSave(password, [&outcome](QueuedConfigSaveOutcome result) {
            outcome = static_cast<int>(result);
        });
        Controller().SaveQueue().Flush();
        return outcome.load();
    }
};

TEST_F(ControllerSettingsTest, StartUpFoundThePortableConfigurationAndPublishedIt) {
    EXPECT_EQ(Controller().GetLocalConfigFilePath(), LocalPath());
    EXPECT_EQ(Controller().GetEffectiveConfigPath(), LocalPath());
    EXPECT_EQ(Controller().CurrentConfigFilePath(), LocalPath());
    const auto published = Controller().CurrentSettings();
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(*published, config::Settings{});
    EXPECT_FALSE(Controller().NewConfigurationCreated());  // the file was there
}

TEST_F(ControllerSettingsTest, ChangesAreSavedThroughTheQueueWithTheNewestStateLast) {
    std::vector<std::pair<int, QueuedConfigSaveOutcome>> outcomes;
    constexpr int kBurst = 5;
    for (int i = 1; i <= kBurst; ++i) {
        ChangeRenderer("burst " + std::to_string(i));
        Controller().QueueSettingsSave(nullptr, Controller().CompletionOnMainThread([&outcomes, i](QueuedConfigSaveOutcome outcome) {
            outcomes.emplace_back(i, outcome);
        }));
    }
    Controller().SaveQueue().Flush();
    EXPECT_EQ(ReadTestFile(TestConfigPath()), ConfigWithRenderer("burst 5"));
    // Jobs replaced in their slot report nothing; the last one ran and wrote, and no job was skipped as
    // older, since the snapshots were taken in order.
    ASSERT_TRUE(PumpUntil([&] { return !outcomes.empty() && outcomes.back().first == kBurst; }));
    EXPECT_EQ(outcomes.back().second, QueuedConfigSaveOutcome::Written);
    for (const auto& [index, outcome] : outcomes) {
        SCOPED_TRACE(index);
        EXPECT_NE(outcome, QueuedConfigSaveOutcome::Superseded);
        EXPECT_NE(outcome, QueuedConfigSaveOutcome::NoPassword);
    }
    EXPECT_LE(outcomes.size(), static_cast<std::size_t>(kBurst));
}

TEST_F(ControllerSettingsTest, ASaveQueuedBeforeAReloadIsSkippedAndTheReloadedFileStays) {
    Gate started;
    Gate release;
    (void)Controller().SaveQueue().Enqueue(SaveSlot::ScriptStorage, [&] {
        started.Open();
        release.Wait();
    });
    started.Wait();  // a drain is busy: the save below waits in its slot

    std::atomic<int> outcome{-1};
    ChangeRenderer("stale");
    Controller().QueueSettingsSave(nullptr, [&outcome](QueuedConfigSaveOutcome result) {
        outcome = static_cast<int>(result);
    });
    const std::string reloaded = ConfigWithRenderer("reloaded");
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), reloaded));
    ASSERT_TRUE(Controller().ReloadConfiguration());
    EXPECT_EQ(Controller().CurrentSettings()->renderer_plugin, "reloaded");

    release.Open();
    Controller().SaveQueue().Flush();
    EXPECT_EQ(outcome.load(), static_cast<int>(QueuedConfigSaveOutcome::Superseded));
    EXPECT_EQ(ReadTestFile(TestConfigPath()), reloaded);
}

TEST_F(ControllerSettingsTest, AFailedReloadNamesItsKindAndChangesNothing) {
    vn::testing::TemporaryFolder elsewhere;
    const std::string magic(reinterpret_cast<const char*>(config::kProtectedFileMagic.data()),
                            config::kProtectedFileMagic.size());
    const struct {
        const char* name;
        std::string contents;
        bool hold;
        ConfigReloadFailureKind kind;
        std::u16string path;
        std::uint32_t line;
    } kRows[] = {
        {"locked by another program", ConfigWithRenderer("locked"), true, ConfigReloadFailureKind::OpenFailed,
         LocalPath(), 0},
        {"syntax error", "a = 1\nb = 2\nc = = 3\n", false, ConfigReloadFailureKind::Invalid, LocalPath(), 3},
        {"stub that is not TOML", "[config_location\npath = 'x'\n", false, ConfigReloadFailureKind::Invalid, LocalPath(),
         1},
        {"stub naming a missing file", config::BuildRedirectStubText(base::ToUtf16(elsewhere.File(L"gone.toml"))), false,
         ConfigReloadFailureKind::RedirectTargetMissing, base::ToUtf16(elsewhere.File(L"gone.toml")), 0},
        {"protected file", magic + "ciphertext", false, ConfigReloadFailureKind::Protected, LocalPath(), 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        LoadRenderer("before");
        const auto before = Controller().CurrentSettings();
        ASSERT_TRUE(WriteTestFile(TestConfigPath(), row.contents));
        std::optional<ExclusiveHold> hold;
        if (row.hold) hold.emplace(TestConfigPath());
        ConfigReloadFailure failure;
        EXPECT_FALSE(Controller().ReloadConfiguration(&failure));
        hold.reset();
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.path, row.path);
        EXPECT_EQ(failure.line, row.line);
        EXPECT_EQ(Controller().CurrentSettings(), before);  // nothing was applied
        Controller().SaveQueue().Flush();
        EXPECT_EQ(ReadTestFile(TestConfigPath()), row.contents);  // nor written
    }
}

TEST_F(ControllerSettingsTest, ADeletedLocalFileIsWrittenAgainWithTheDefaultsOnReload) {
    LoadRenderer("before");
    ASSERT_TRUE(::DeleteFileW(TestConfigPath().c_str()));
    EXPECT_TRUE(Controller().ReloadConfiguration());
    EXPECT_EQ(*Controller().CurrentSettings(), config::Settings{});
    Controller().SaveQueue().Flush();
    EXPECT_EQ(ReadTestFile(TestConfigPath()), DefaultConfigText());
}

TEST_F(ControllerSettingsTest, ARedirectStubIsFollowedForLoadsAndSavesAndLeftAlone) {
    vn::testing::TemporaryFolder elsewhere;
    const std::wstring target = elsewhere.File(L"main.toml");
    ASSERT_TRUE(WriteTestFile(target, ConfigWithRenderer("target")));
    const std::string stub = config::BuildRedirectStubText(base::ToUtf16(target));
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), stub));

    ASSERT_TRUE(Controller().ReloadConfiguration());
    EXPECT_EQ(Controller().CurrentSettings()->renderer_plugin, "target");
    EXPECT_EQ(Controller().GetEffectiveConfigPath(), base::ToUtf16(target));
    EXPECT_EQ(Controller().CurrentConfigFilePath(), base::ToUtf16(target));

    ChangeRenderer("saved to the target");
    Controller().QueueSettingsSave();
    Controller().SaveQueue().Flush();
    EXPECT_EQ(ReadTestFile(target), ConfigWithRenderer("saved to the target"));
    EXPECT_EQ(ReadTestFile(TestConfigPath()), stub);

    // The stub is read again on every save: replaced by a plain file, saves go to the local path.
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), DefaultConfigText()));
    EXPECT_EQ(Controller().CurrentConfigFilePath(), LocalPath());
    // An unreadable stub keeps saves on the file in use.
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), "[config_location\n"));
    EXPECT_EQ(Controller().CurrentConfigFilePath(), base::ToUtf16(target));
}

TEST_F(ControllerSettingsTest, AProtectedConfigurationIsNeverOverwrittenInPlainText) {
    const std::string magic(reinterpret_cast<const char*>(config::kProtectedFileMagic.data()),
                            config::kProtectedFileMagic.size());
    const std::string protectedFile = magic + "ciphertext";
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), protectedFile));
    const config::SecurePasswordBuffer password(u"a password");
    const config::SecurePasswordBuffer* kPasswords[] = {nullptr, &password};
    for (const config::SecurePasswordBuffer* given : kPasswords) {
        SCOPED_TRACE(given != nullptr);
        ChangeRenderer("plain");
        EXPECT_EQ(SaveNow(given), static_cast<int>(QueuedConfigSaveOutcome::NoPassword));
        EXPECT_EQ(ReadTestFile(TestConfigPath()), protectedFile);
    }
    EXPECT_FALSE(Controller().WriteSettingsFile(LocalPath(), config::Settings{}, u"a password"));
    EXPECT_EQ(ReadTestFile(TestConfigPath()), protectedFile);
}

// A config.toml that a backup or scanner holds for a moment cannot be read to tell whether it is
// protected: the save writes nothing rather than guess "plain" and put clear text over it.
TEST_F(ControllerSettingsTest, ASaveToAFileThatCannotBeReadToTellItsProtectionWritesNothing) {
    ChangeRenderer("guessed");
    {
        ExclusiveHold hold(TestConfigPath());
        ASSERT_TRUE(hold.Held());
        EXPECT_EQ(SaveNow(), static_cast<int>(QueuedConfigSaveOutcome::WriteFailed));
    }
    EXPECT_EQ(ReadTestFile(TestConfigPath()), DefaultConfigText());
}

// The writers never write what the next start would refuse to read.
TEST_F(ControllerSettingsTest, ASaveLargerThanTheReadCapIsRefused) {
    ChangeRenderer(std::string(config::kMaxConfigFileBytes, 'r'));
    EXPECT_EQ(SaveNow(), static_cast<int>(QueuedConfigSaveOutcome::WriteFailed));
    EXPECT_EQ(ReadTestFile(TestConfigPath()), DefaultConfigText());
}

// An emptied config.toml may be another program's save under way: the reload runs on defaults and
// writes nothing over it; the next real save writes it.
TEST_F(ControllerSettingsTest, AReloadOfAnEmptiedFileRunsOnDefaultsAndWritesNothing) {
    LoadRenderer("before");
    ASSERT_TRUE(WriteTestFile(TestConfigPath(), ""));
    ASSERT_TRUE(Controller().ReloadConfiguration());
    Controller().SaveQueue().Flush();
    EXPECT_EQ(Controller().CurrentSettings()->renderer_plugin, config::Settings{}.renderer_plugin);
    EXPECT_EQ(ReadTestFile(TestConfigPath()), "");
    ChangeRenderer("after");
    Controller().QueueSettingsSave();
    Controller().SaveQueue().Flush();
    EXPECT_EQ(ReadTestFile(TestConfigPath()), ConfigWithRenderer("after"));
}

// Saves may be flushed on the main thread (at shutdown): a job that waited for the main thread would
// wait for itself. Jobs only post; the result arrives when the main thread next handles messages.
TEST_F(ControllerSettingsTest, SaveResultsArePostedToTheMainThreadAndNeverAwaited) {
    const DWORD mainThread = ::GetCurrentThreadId();
    std::optional<QueuedConfigSaveOutcome> received;
    DWORD receivedOn = 0;
    ChangeRenderer("posted");
    Controller().QueueSettingsSave(nullptr, Controller().CompletionOnMainThread([&](QueuedConfigSaveOutcome outcome) {
        received = outcome;
        receivedOn = ::GetCurrentThreadId();
    }));
    Controller().SaveQueue().Flush();  // returns although this thread handles no message meanwhile
    EXPECT_FALSE(received.has_value());
    ASSERT_TRUE(PumpUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, QueuedConfigSaveOutcome::Written);
    EXPECT_EQ(receivedOn, mainThread);
    EXPECT_EQ(Controller().GetMainWindow()->Payloads().Size(), 0u);
}

}  // namespace
}  // namespace vn::app
