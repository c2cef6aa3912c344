// The start-up step of the persistent store and its save job, with a save queue that keeps its jobs
// until the test runs them: the notices of load statuses 2 and 3, one line per run of failed saves, and
// the last try at shutdown.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/Utf.h"
#include "Builtins/Storage/MemoryStorageFile.h"
#include "Builtins/Storage/PersistentStorageSaver.h"

namespace vn::scripting {
namespace {

using testing::MemoryStorageFile;

class CapturingPrinter final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        lines.push_back((stream == base::kSystemStream ? "System: " : "User: ") + base::Utf16ToUtf8(line));
    }
    std::vector<std::string> lines;

private:
    std::mutex mutex_;
};

// The save queue's one slot: a new job replaces the pending one.
struct SlotQueue {
    std::function<void()> pending;
    int queued = 0;
    PersistentStorageSaver::Enqueue Enqueue() {
        return [this](std::function<void()> job) {
            pending = std::move(job);
            ++queued;
        };
    }
    void Drain() {
        if (auto job = std::exchange(pending, nullptr)) job();
    }
};

constexpr char16_t kPath[] = u"C:\\Config\\storage.toml";

TEST(PersistentStorageSaver, StartReportsAFileMovedAsideOrLeftAlone) {
    const struct {
        const char* name;
        std::optional<std::string> text;
        bool unusable;
        std::vector<std::string> lines;
    } kRows[] = {
        {"read", "[values]\n", false, {}},
        {"no file", std::nullopt, false, {}},
        {"moved aside", "not toml", false,
         {"System: Vantrel: storage.toml couldn't be read and was moved aside as "
          "C:\\Config\\storage.toml.unreadable-20260101-000000; scripts start with no persistent values."}},
        {"left alone", "[values]\n", true,
         {"System: Vantrel: storage.toml couldn't be opened; persistent values changed this session won't be saved."}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CapturingPrinter printer;
        const base::ScopedDiagnosticPrinter capture(printer);
        MemoryStorageFile file;
        file.SetText(row.text);
        if (row.unusable) file.MakeUnusable();
        PersistentScriptStorage store(file.Access());
        SlotQueue queue;
        const auto saver = PersistentStorageSaver::Start(store, kPath, queue.Enqueue());
        EXPECT_EQ(printer.lines, row.lines);
    }
}

TEST(PersistentStorageSaver, ChangesQueueOneJobThatWritesTheLatestValues) {
    MemoryStorageFile file;
    PersistentScriptStorage store(file.Access());
    SlotQueue queue;
    const auto saver = PersistentStorageSaver::Start(store, kPath, queue.Enqueue());
    for (int i = 1; i <= 5; ++i) (void)store.Set(u"n", Value::Integer(i));
    EXPECT_EQ(queue.queued, 5);
    queue.Drain();
    EXPECT_EQ(file.Saves(), 1);
    EXPECT_NE(file.Text()->find("n = 5"), std::string::npos) << *file.Text();
}

TEST(PersistentStorageSaver, AFailingSaveIsReportedOnceAndWrittenAtShutdown) {
    CapturingPrinter printer;
    const base::ScopedDiagnosticPrinter capture(printer);
    MemoryStorageFile file;
    PersistentScriptStorage store(file.Access());
    SlotQueue queue;
    const auto saver = PersistentStorageSaver::Start(store, kPath, queue.Enqueue());
    const std::string failed = "System: Vantrel: persistent values couldn't be saved to C:\\Config\\storage.toml; they "
                               "are kept in memory and saved again at the next change and when Vantrel exits.";

    file.FailSaves(true);
    for (int i = 1; i <= 3; ++i) {
        (void)store.Set(u"n", Value::Integer(i));
        queue.Drain();
    }
    EXPECT_EQ(file.Saves(), 3);
    EXPECT_EQ(printer.lines, std::vector<std::string>{failed});
    EXPECT_TRUE(saver->LastSaveFailed());

    // Shutdown: the file is free again, and the failed save is queued once more before the last flush.
    file.FailSaves(false);
    saver->RequeueFailedSave();
    queue.Drain();
    EXPECT_FALSE(saver->LastSaveFailed());
    ASSERT_TRUE(file.Text());
    EXPECT_NE(file.Text()->find("n = 3"), std::string::npos);

    // A save that went through needs no last try; a new run of failures is reported again.
    const int queued = queue.queued;
    saver->RequeueFailedSave();
    EXPECT_EQ(queue.queued, queued);
    file.FailSaves(true);
    (void)store.Set(u"n", Value::Integer(4));
    queue.Drain();
    EXPECT_EQ(printer.lines, (std::vector<std::string>{failed, failed}));
}

}  // namespace
}  // namespace vn::scripting
