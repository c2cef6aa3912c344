// The output streams: log bytes, the split of read-back text, the stream numbers, lines from many threads,
// the message actions (a message box run that fails starts no further one), and the read-back at opening.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Console/DiagnosticOutput.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"
#ifdef _WIN32
#include "Harness/ProgramHarness.h"
#endif

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// SetUp puts a fresh object here for each test, so a message action chosen in one test does not
// carry over into the next.
std::shared_ptr<config::Settings> g_settings;
std::shared_ptr<const config::Settings> TestSettings() { return g_settings; }

// Runs message actions for real on a runner, counting them.
class RunnerHost final : public IDiagnosticOutputHost {
public:
    // The body is recorded before the runner takes the action, and under the same lock, so once
    // the count is one its text can be examined whatever becomes of the run.
    void RunMessageAction(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) override {
        std::lock_guard lock(mutex);
        bodies.push_back(body);
        runner.RunAction(body, {}, std::move(printSink), false, std::nullopt);
    }
    void RequestConsoleOpen(int tab) override {
        std::lock_guard lock(mutex);
        openRequests.push_back(tab);
    }
    void EnqueueConsoleLine(int stream, std::u16string line) override {
        std::lock_guard lock(mutex);
        queued.emplace_back(stream, std::move(line));
    }
    std::size_t BodyCount() {
        std::lock_guard lock(mutex);
        return bodies.size();
    }
    std::mutex mutex;
    std::vector<config::ActionBody> bodies;
    std::vector<int> openRequests;
    std::vector<std::pair<int, std::u16string>> queued;
    // Declared last and therefore destroyed first, so the mutex and the vectors are still alive
    // while the runner shuts down.
    scripting::ActionRunner runner;
};

class DiagnosticOutputTest : public ::testing::Test {
protected:
#ifdef _WIN32
    // The program's end-to-end runs write the same files in the same folder: never at the same time.
    vn::testing::DesktopLock desktop_;
#endif
    void SetUp() override {
        g_settings = std::make_shared<config::Settings>();
        scripting::SetScriptSettingsSource(&TestSettings);
        DiagnosticOutput::DeleteLogFiles();
    }
    void TearDown() override {
        DiagnosticOutput::DeleteLogFiles();
        scripting::SetScriptSettingsSource(nullptr);
    }
    static std::string Log(int stream) { return ReadWholeFile(DiagnosticOutput::LogFilePath(stream)); }
    // The stamp is a date, a blank, a time and two blanks (the second may have turned since).
    static std::string WithoutStamp(const std::string& line) {
        // The first double blank ends the stamp, and a single blank must come before it. For "D T
        // second" these are at 3 and 1, so the text from 5 on is returned. "a  b" has both at 1
        // and counts as unstamped; the prefixed answer then fails the comparison with the line in
        // view.
        const std::size_t end = line.find("  ");
        if (end == std::string::npos || end == 0 || line.find(' ') >= end) return "no stamp: " + line;
        return line.substr(end + 2);
    }
};

TEST_F(DiagnosticOutputTest, LogFileNames) {
    const std::u16string folder = TemporaryFolderForLogs();
    EXPECT_EQ(DiagnosticOutput::LogFilePath(1), folder + u"Vantrel.SystemOutput.log");
    for (const int user : {0, 2, -1})
        EXPECT_EQ(DiagnosticOutput::LogFilePath(user), folder + u"Vantrel.PrintOutput.log");
}

TEST_F(DiagnosticOutputTest, LogBytesAreUtf8WithoutMarkEachLineEndingInCrLf) {
    RunnerHost host;
    DiagnosticOutput output(host);
    output.Print(1, u"first \u00E9\u20AC");
    // One print with two lines: the LF inside it splits them, and the LF at its end must not add
    // an empty fourth line to the log.
    output.Print(1, u"second\nthird\n");
    output.Print(2, u"user two");
    output.Print(-1, u"user minus one");
    const auto rawLines = [](const std::string& bytes) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Cuts at each CR LF and moves past both bytes, so start ends behind the last one. Bytes
        // left without a line end would keep it short of the size, which the check after the loop
        // reports.
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start, end - start));
        EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
        // The first LF has to be the one inside the first CR LF; for "ab\r\n" both sides are 3. An
        // empty log fails here, as npos plus one wraps to 0.
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
        return lines;
    };
    const std::string system = Log(1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_NE(system.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    const auto systemLines = rawLines(system);
    ASSERT_EQ(systemLines.size(), 3u);
    EXPECT_EQ(WithoutStamp(systemLines[0]), "first \xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(WithoutStamp(systemLines[1]), "second");
    EXPECT_EQ(systemLines[2], "third");  // the rest of a printed text carries no stamp of its own
    const auto userLines = rawLines(Log(0));
    ASSERT_EQ(userLines.size(), 2u);
    EXPECT_EQ(WithoutStamp(userLines[0]), "user two");
    EXPECT_EQ(WithoutStamp(userLines[1]), "user minus one");
    EXPECT_EQ(host.BodyCount(), 0u);  // do_nothing
}

TEST_F(DiagnosticOutputTest, SplitLines) {
    // An LF ends a line and takes one CR before it along; empty lines are dropped. A CR elsewhere
    // is text, so "a\rb\r\n" stays one line, and "x\r\r\n" loses only the second CR.
    const struct {
        std::u16string_view text;
        std::vector<std::u16string> lines;
    } kRows[] = {
        {u"", {}},
        {u"a\r\nb\nc", {u"a", u"b", u"c"}},
        {u"\n\r\n\n", {}},
        {u"a\rb\r\n", {u"a\rb"}},
        {u"x\r\r\n", {u"x\r"}},
        {u"only", {u"only"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        EXPECT_EQ(DiagnosticOutput::SplitLines(row.text), row.lines);
    }
}

TEST_F(DiagnosticOutputTest, LinesFromManyThreadsNeverInterleave) {
    RunnerHost host;
    DiagnosticOutput output(host);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    {
        // The jthreads join when this block ends, so all 1,600 prints are finished before the log
        // is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each thread has a letter of its own, from a to h, so a second letter within a
                // line gives away a mix of two prints.
                const std::u16string line = std::u16string(300, static_cast<char16_t>(u'a' + t));
                for (int i = 0; i < kLines; ++i) output.Print(0, line);
            });
    }
    const auto lines = DiagnosticOutput::SplitLines(base::Utf8ToUtf16(Log(0)));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const std::u16string& line : lines) {
        const std::string text = WithoutStamp(base::Utf16ToUtf8(line));
        ASSERT_EQ(text.size(), 300u);
        ASSERT_EQ(text.find_first_not_of(text[0]), std::string::npos);
    }
}

TEST_F(DiagnosticOutputTest, MessageBoxActionRunsOnceAndStartsNoOther) {
    g_settings->general.system_message_action = config::MessageAction::ShowMessageBox;
    RunnerHost host;
    DiagnosticOutput output(host);
    output.Print(1, u"$price is wrong");
    // The box is the run's own (natively it counts as closed at once; under Wine it stays open until the
    // runner's end stops the run, which closes it as cancelled): it prints nothing and starts nothing.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (host.BodyCount() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(200ms);  // room for a further action, which must not come
    EXPECT_EQ(host.BodyCount(), 1u);
    const auto lines = DiagnosticOutput::SplitLines(base::Utf8ToUtf16(Log(1)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(WithoutStamp(base::Utf16ToUtf8(lines[0])), "$price is wrong");
    // EXPECT_EQ does not end the test, so with no body recorded at() throws here instead of
    // reading past an empty vector.
    const config::ActionBody& body = host.bodies.at(0);
    EXPECT_EQ(body.engine, "steps");
    // The text goes in literally ({text = ...}), the caption and the System icon beside it.
    EXPECT_NE(body.steps_body.find("text = '$price is wrong'"), std::string::npos) << body.steps_body;
    EXPECT_NE(body.steps_body.find("v.n - System Message"), std::string::npos);
    EXPECT_NE(body.steps_body.find("'Error'"), std::string::npos) << body.steps_body;
    EXPECT_NE(body.steps_body.find("UIShowMessageBox"), std::string::npos);
}

TEST_F(DiagnosticOutputTest, OpenConsoleActionAsksByStream) {
    g_settings->general.system_message_action = config::MessageAction::OpenConsole;
    g_settings->general.user_message_action = config::MessageAction::OpenConsole;
    RunnerHost host;
    DiagnosticOutput output(host);
    output.Print(1, u"s");
    output.Print(0, u"u");
    output.PrintWithoutAction(1, u"quiet");
    // Stream 1 asks for tab 1 and stream 0 for tab 2, while the print without action asks for
    // nothing. The list is read without any wait, so both requests must be made before Print
    // returns.
    EXPECT_EQ(host.openRequests, (std::vector<int>{1, 2}));
}

TEST_F(DiagnosticOutputTest, OpeningReplaysBothLogsThenQueuesLines) {
    RunnerHost host;
    DiagnosticOutput output(host);
    output.Print(1, u"sys");
    output.Print(0, u"usr");
    std::vector<std::string> replayed;
    // The first callback gets the user lines and the second the system lines. The user log is
    // replayed first although the system line was printed first, so the replay goes log by log and
    // not by time.
    output.OpenConsoleAndReplay([&](std::u16string_view line) { replayed.push_back("U " + WithoutStamp(base::Utf16ToUtf8(line))); },
                                [&](std::u16string_view line) { replayed.push_back("S " + WithoutStamp(base::Utf16ToUtf8(line))); });
    EXPECT_EQ(replayed, (std::vector<std::string>{"U usr", "S sys"}));
    EXPECT_TRUE(Log(0).empty());
    EXPECT_TRUE(Log(1).empty());
    EXPECT_TRUE(output.ConsoleOpen());
    // With the console open a line goes to the host's queue, stamped and without its final LF, and
    // the log stays empty. After MarkConsoleClosed prints go to the log again.
    output.Print(1, u"later\n");
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].first, 1);
    EXPECT_EQ(WithoutStamp(base::Utf16ToUtf8(host.queued[0].second)), "later");
    EXPECT_TRUE(Log(1).empty());
    output.MarkConsoleClosed();
    output.Print(1, u"closed");
    EXPECT_FALSE(Log(1).empty());
}

}  // namespace
}  // namespace vn::app
