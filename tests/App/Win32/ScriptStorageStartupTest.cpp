// storage.toml on the real file system under Wine: the start-up step (load, the notices of a file moved
// aside or left alone), saves through the real save queue on the thread pool, a save that fails while
// another handle holds the file, and the last try at shutdown. Vantrel.exe itself loads the file beside
// its configuration at start.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Shell/ProtectedFileWriteQueue.h"
#include "App/Win32/ThreadPoolScheduler.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Builtins/ScriptRunSupport.h"
#include "Builtins/Storage/PersistentStorageSaver.h"
#include "Harness/ProgramHarness.h"
#include "Storage/Win32/FileTestSupport.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using config::testing::FilesStartingWith;
using config::testing::HeldFile;
using scripting::PersistentScriptStorage;
using scripting::PersistentStorageSaver;
using scripting::StorageStatus;
using scripting::Value;
using vn::testing::TemporaryFolder;

class SystemLines final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        if (stream == base::kSystemStream) lines.push_back(base::Utf16ToUtf8(line));
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines;
};

// The store, its saver and the save queue as the shell wires them.
struct Startup {
    explicit Startup(const std::wstring& path)
        : saver(PersistentStorageSaver::Start(store, base::ToUtf16(path), [this](std::function<void()> job) {
              (void)queue.Enqueue(SaveSlot::ScriptStorage, std::move(job));
          })) {}
    // What shutdown does.
    void Exit() {
        saver->RequeueFailedSave();
        queue.Flush();
    }

    ProtectedFileWriteQueue queue{MakeThreadPoolScheduler()};
    PersistentScriptStorage store{scripting::PlatformScriptStorageFileAccess()};
    std::shared_ptr<PersistentStorageSaver> saver;
};

// The process's own store, as the scripts reach it: four runs counting one key at once.
TEST(ScriptStorageStartup, FourRunsOfAThousandIncrementsLeaveFourThousandInTheFile) {
    TemporaryFolder folder;
    ProtectedFileWriteQueue queue(MakeThreadPoolScheduler());
    const auto saver = PersistentStorageSaver::Start(
        PersistentScriptStorage::Instance(), base::ToUtf16(folder.File(L"storage.toml")),
        [&queue](std::function<void()> job) { (void)queue.Enqueue(SaveSlot::ScriptStorage, std::move(job)); });
    std::vector<scripting::ExecutionResult> results(4);
    {
        std::vector<std::jthread> runs;
        for (auto& result : results)
            runs.emplace_back([&result] {
                result = scripting::testing::RunScript(
                    "for (i = 0; i < 1000; i = i + 1) StorageIncrementPersistentValue(\"starts\", 1);\ntrue;");
            });
    }
    for (const auto& result : results) EXPECT_TRUE(result.ok) << result.error;
    saver->RequeueFailedSave();
    queue.Flush();
    const auto text = folder.ReadFile(L"storage.toml");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("starts = 4000"), std::string::npos) << *text;
    PersistentScriptStorage::Instance().ClearAll();
    queue.Flush();
}

TEST(ScriptStorageStartup, ABrokenFileIsMovedAsideAndNamed) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"storage.toml", "[values\nbroken = "));
    SystemLines printer;
    const base::ScopedDiagnosticPrinter capture(printer);
    Startup startup(folder.File(L"storage.toml"));
    const std::vector<std::wstring> aside = FilesStartingWith(folder.Path(), L"storage.toml.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(printer.Lines().size(), 1u);
    EXPECT_EQ(printer.Lines()[0], "Vantrel: storage.toml couldn't be read and was moved aside as " +
                                      base::Utf16ToUtf8(base::ToUtf16(folder.File(aside[0]))) +
                                      "; scripts start with no persistent values.");
    EXPECT_EQ(folder.ReadFile(aside[0]), "[values\nbroken = ");
    // Scripts start empty, and the first change writes a new file.
    EXPECT_EQ(startup.store.Count(), 0u);
    EXPECT_EQ(startup.store.Set(u"after", Value::Integer(1)), StorageStatus::Ok);
    startup.Exit();
    EXPECT_NE(folder.ReadFile(L"storage.toml").value_or("").find("after = 1"), std::string::npos);
}

TEST(ScriptStorageStartup, AFileHeldWithoutSharingIsLeftUntouched) {
    TemporaryFolder folder;
    const std::string original = "[values]\nkept = 'as it was'\n";
    ASSERT_TRUE(folder.WriteFile(L"storage.toml", original));
    SystemLines printer;
    const base::ScopedDiagnosticPrinter capture(printer);
    {
        HeldFile held(folder.File(L"storage.toml"), HeldFile::Sharing::None);
        ASSERT_TRUE(held.Held());
        Startup startup(folder.File(L"storage.toml"));
        EXPECT_EQ(printer.Lines(), std::vector<std::string>{"Vantrel: storage.toml couldn't be opened; persistent "
                                                            "values changed this session won't be saved."});
        EXPECT_EQ(startup.store.Set(u"new", Value::Integer(1)), StorageStatus::NotSaved);  // the builtin's false
        EXPECT_EQ(startup.store.Get(u"new"), Value::Integer(1));
        startup.Exit();
    }
    EXPECT_EQ(folder.ReadFile(L"storage.toml"), original);
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"storage.toml").size(), 1u);
}

// Another program holds storage.toml (sharing reads and writes, not the replacing rename): the saves
// fail with one System line; once it lets go, exit writes the last value.
TEST(ScriptStorageStartup, ASaveThatFailsIsToldOnceAndWrittenAtExit) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"storage.toml", "[values]\nn = 0\n"));
    SystemLines printer;
    const base::ScopedDiagnosticPrinter capture(printer);
    Startup startup(folder.File(L"storage.toml"));
    {
        HeldFile held(folder.File(L"storage.toml"), HeldFile::Sharing::ReadWrite);
        ASSERT_TRUE(held.Held());
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(startup.store.Set(u"n", Value::Integer(i)), StorageStatus::Ok);
            startup.queue.Flush();
        }
        EXPECT_TRUE(startup.saver->LastSaveFailed());
        EXPECT_EQ(folder.ReadFile(L"storage.toml"), "[values]\nn = 0\n");
    }
    startup.Exit();
    EXPECT_EQ(printer.Lines(), std::vector<std::string>{
                                   "Vantrel: persistent values couldn't be saved to " +
                                   base::Utf16ToUtf8(base::ToUtf16(folder.File(L"storage.toml"))) +
                                   "; they are kept in memory and saved again at the next change and when Vantrel exits."});
    EXPECT_NE(folder.ReadFile(L"storage.toml").value_or("").find("n = 3"), std::string::npos);
}

// Vantrel.exe loads storage.toml beside its configuration at start: a broken one is moved aside.
TEST(ScriptStorageStartup, TheProgramMovesABrokenFileAsideAtStart) {
    vn::testing::PortableInstall install;
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(L"storage.toml", "not = [toml"));
    auto run = vn::testing::ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND mainWindow = run->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(FilesStartingWith(install.Folder().Path(), L"storage.toml.unreadable-").size(), 1u);
    ASSERT_TRUE(vn::testing::ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
    EXPECT_EQ(FilesStartingWith(install.Folder().Path(), L"storage.toml").size(), 1u);  // nothing changed: no save
}

}  // namespace
}  // namespace vn::app
