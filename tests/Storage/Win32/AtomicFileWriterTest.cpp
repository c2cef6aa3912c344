// The atomic writer for real: folders created, targets new and old, a target held open elsewhere, and a
// writer process killed at random points (the target must always be one complete version).
#include "Storage/Win32/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "FileTestSupport.h"
#include "Harness/ProgramHarness.h"
#include "Support/Win32/SelfChildProcess.h"

namespace vn::config {
namespace {

using namespace std::chrono_literals;
using testing::FilesStartingWith;
using testing::HeldFile;
using testing::U16;
using vn::testing::TemporaryFolder;

TEST(AtomicFileWriter, WritesNewAndExistingTargetsAndCreatesTheFolderChain) {
    TemporaryFolder folder;
    const struct {
        const char* name;
        std::wstring path;
        std::string before;  // empty: no file before
        std::string bytes;
    } kRows[] = {
        {"new file", folder.File(L"new.toml"), "", "a = 1\n"},
        {"replacing a file", folder.File(L"old.toml"), "old contents that are longer\n", "new\n"},
        {"missing folders", folder.File(L"one\\two\\three\\deep.toml"), "", "deep = true\n"},
        {"empty bytes", folder.File(L"empty.toml"), "previous\n", ""},
        {"non-ASCII name", folder.File(L"Übersicht ✓.toml"), "", "ok = true\n"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        if (!row.before.empty()) {
            ASSERT_TRUE(folder.WriteFile(row.path.substr(folder.Path().size() + 1), row.before));
        }
        EXPECT_TRUE(WriteFileAtomically(U16(row.path), row.bytes));
        EXPECT_EQ(folder.ReadFile(row.path.substr(folder.Path().size() + 1)), row.bytes);
    }
    EXPECT_TRUE(FilesStartingWith(folder.Path(), L"").size() == 5u);  // no temporary file stays behind
    EXPECT_TRUE(WriteFileAtomically(U16(folder.File(L"fast.toml")), "x", /*noFlush=*/true));
    EXPECT_EQ(folder.ReadFile(L"fast.toml"), "x");
}

TEST(AtomicFileWriter, EachWriteUsesTheNextCounterValueInItsTemporaryName) {
    TemporaryFolder folder;
    const std::uint32_t first = PeekAtomicWriteCounter();
    EXPECT_TRUE(WriteFileAtomically(U16(folder.File(L"a.toml")), "a"));
    EXPECT_TRUE(WriteFileAtomically(U16(folder.File(L"b.toml")), "b"));
    EXPECT_EQ(PeekAtomicWriteCounter(), first + 2);
}

TEST(AtomicFileWriter, ATargetHeldOpenElsewhereStaysAsItWasAndNoTemporaryFileRemains) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"config.toml", "kept = true\n"));
    const HeldFile::Sharing kSharings[] = {HeldFile::Sharing::None, HeldFile::Sharing::ReadWrite};
    for (const auto sharing : kSharings) {
        SCOPED_TRACE(static_cast<int>(sharing));
        HeldFile held(folder.File(L"config.toml"), sharing);
        ASSERT_TRUE(held.Held());
        EXPECT_FALSE(WriteFileAtomically(U16(folder.File(L"config.toml")), "replaced = true\n"));
        EXPECT_EQ(FilesStartingWith(folder.Path(), L""), std::vector<std::wstring>{L"config.toml"});
    }
    EXPECT_EQ(folder.ReadFile(L"config.toml"), "kept = true\n");
}

// ---------------------------------------------------------------------------------------------------
// The kill test. This test executable doubles as the writer: started with the target in the variable
// below, the child test writes one complete version after another until it is killed.

constexpr wchar_t kChildTargetVariable[] = L"VN_ATOMIC_WRITER_CHILD_TARGET";
constexpr wchar_t kChildReadyVariable[] = L"VN_ATOMIC_WRITER_CHILD_READY";

// Version n of the file: its length and its filler differ from one version to the next, so a mixture
// or a truncation of two versions never passes for either.
std::string Version(unsigned n) {
    std::string text = "version " + std::to_string(n) + "\n";
    text.append(256 * 1024 + (n % 7) * 37 * 1024, static_cast<char>('a' + n % 26));
    text += "\nend of version " + std::to_string(n) + "\n";
    return text;
}

// The version a file holds when it is one complete version, else nothing.
std::optional<unsigned> WholeVersion(const std::string& text) {
    if (text.rfind("version ", 0) != 0) return std::nullopt;
    const unsigned n = static_cast<unsigned>(std::strtoul(text.c_str() + 8, nullptr, 10));
    if (text != Version(n)) return std::nullopt;
    return n;
}

std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = ::GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    return length > 0 && length < std::size(value) ? std::wstring(value, length) : std::wstring();
}

TEST(AtomicWriterChild, WritesVersionsUntilKilled) {
    const std::wstring target = Environment(kChildTargetVariable);
    if (target.empty()) GTEST_SKIP() << "runs only as the writer of the kill test";
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, Environment(kChildReadyVariable).c_str());
    ASSERT_NE(ready, nullptr);
    for (unsigned n = 1;; ++n) {
        ASSERT_TRUE(WriteFileAtomically(U16(target), Version(n)));
        if (n == 1) ::SetEvent(ready);
    }
}

TEST(AtomicFileWriter, AWriterKilledAtRandomPointsLeavesOneWholeVersion) {
    TemporaryFolder folder;
    const std::wstring target = folder.File(L"config.toml");
    ASSERT_TRUE(folder.WriteFile(L"config.toml", Version(0)));
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> killAfterMs(0, 40);

    constexpr int kRounds = 20;
    unsigned lastSeen = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::wstring readyName =
            L"Local\\VnAtomicWriterReady-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(round);
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        ASSERT_NE(ready, nullptr);
        HANDLE process = vn::testing::StartSelfAsChild(L"AtomicWriterChild.WritesVersionsUntilKilled",
                                                       {{kChildTargetVariable, target}, {kChildReadyVariable, readyName}});
        ASSERT_NE(process, nullptr);

        // Once the writer is under way, kill it at a random point of its writes.
        HANDLE waits[] = {ready, process};
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, 30000);
        EXPECT_EQ(woke, WAIT_OBJECT_0) << "the writer ended or never got going";
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        ::TerminateProcess(process, 9);
        EXPECT_EQ(::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        ::CloseHandle(process);
        ::CloseHandle(ready);

        const std::optional<std::string> text = folder.ReadFile(L"config.toml");
        ASSERT_TRUE(text.has_value());
        const std::optional<unsigned> version = WholeVersion(*text);
        ASSERT_TRUE(version.has_value()) << "the file holds " << text->size() << " bytes of no single version";
        lastSeen = *version;
    }
    EXPECT_GT(lastSeen, 0u);
    // Leftover temporary files keep their names and are never read; a new write still succeeds.
    EXPECT_TRUE(WriteFileAtomically(U16(target), Version(12345)));
    EXPECT_EQ(WholeVersion(*folder.ReadFile(L"config.toml")), 12345u);
}

}  // namespace
}  // namespace vn::config
