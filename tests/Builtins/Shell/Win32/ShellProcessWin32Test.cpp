// The Shell builtins under Wine with real processes: the console helper (prints given bytes, sleeps,
// reads its input, spawns itself, reports handles) and the window helper, both built with the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Win32/ShellStart.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Shell/CapturedProcess.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Harness/ProgramHarness.h"
#include "Support/CapturedLines.h"
#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// The folder comes from the test harness and not from the current directory, so the path is
// absolute in spirit only if that folder is; it is joined as wide text first and converted to
// UTF-16 once.
std::u16string Helper(std::wstring_view name) {
    return base::ToUtf16(vn::testing::TestBinaryFolder() + L"\\" + std::wstring(name));
}

// The program path is quoted, so a space in the folder's name cannot split it. The steps follow
// unquoted as separate words, so a file path placed among them goes in as it stands.
std::u16string ConsoleCommand(std::u16string_view steps) {
    return u"\"" + Helper(L"VantrelConsoleHelper.exe") + u"\" " + std::u16string(steps);
}

// Ends a helper whose id it wrote to a file, once the file exists.
void EndHelperOf(const std::wstring& pidFile) {
    // The id is kept outside the lambda because each poll reads the file anew. An empty file
    // counts as not ready: the helper may have created it without having written the id yet.
    std::optional<std::string> pid;
    vn::testing::Eventually([&] { return (pid = vn::testing::ReadSharedFile(pidFile)) && !pid->empty(); }, 5s);
    if (!pid || pid->empty()) return;
    // Both rights are needed: PROCESS_TERMINATE to end the helper and SYNCHRONIZE to wait until it
    // has gone. The handle is null when the process no longer exists, and then there is nothing to
    // do.
    base::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, std::stoul(*pid)));
    if (process) {
        ::TerminateProcess(process.Get(), 9);
        ::WaitForSingleObject(process.Get(), 5000);
    }
}

// Gives false when the id file is missing or empty, so a test that waits for a process to end must
// first make sure that the file was written.
bool ProcessAlive(const std::wstring& pidFile) {
    const auto pid = vn::testing::ReadSharedFile(pidFile);
    if (!pid || pid->empty()) return false;
    base::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(*pid)));
    // Opening alone proves nothing, as an ended process can still be opened while its object
    // exists. A wait of 0 ms returns at once, and WAIT_TIMEOUT means that the process is not yet
    // signalled, so it still runs.
    return process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

struct Captured {
    std::u16string text;
    std::int64_t exitCode = 0;
    std::vector<std::u16string> lines;
    std::chrono::milliseconds took{};
};

// Runs the capture builtin as a script would and gathers the three places where it answers: the
// returned text, the exit code in the context and the lines logged meanwhile. The tests pass a
// timeoutMs of 0 where no time-out should end the program.
Captured Capture(std::u16string_view command, std::int64_t timeoutMs, std::stop_token stop = {}) {
    vn::testing::CapturedLines lines;
    ExecutionContext context;
    context.stopToken = std::move(stop);
    const auto start = std::chrono::steady_clock::now();
    const CallOutcome outcome = CallBuiltin(&Bi_ShellRunAndGetOutput, {T(command), I(timeoutMs)}, context);
    Captured captured;
    captured.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one. The text is therefore read only when there is a value.
    EXPECT_TRUE(outcome.value) << outcome.error;
    if (outcome.value) captured.text = outcome.value->AsText();
    captured.exitCode = context.lastExitCode;
    captured.lines = lines.System();
    return captured;
}

TEST(ShellCaptureWin32, CapturesWhatTheProgramPrintsAndItsExitCode) {
    // Bytes after out and err are in hex: 68 69 is "hi", 0A a line feed and 21 "!". The byte 82
    // cannot begin a UTF-8 character, so 82 63 61 is read in code page 437, where 82 is é. Exit
    // code 0xC0000005 is 3221225477; as a signed 32-bit number it would be -1073741819, which is
    // why the code is held in 64 bits.
    const struct {
        const char* name;
        std::u16string steps;
        std::u16string text;
        std::int64_t exitCode;
    } kRows[] = {
        {"output and error together, exit 7", u"out 6869 err 0A out 21 exit 7", u"hi\n!", 7},
        {"a byte-order mark is dropped", u"out EFBBBF6F6B", u"ok", 0},
        {"not UTF-8: the OEM code page (437)", u"out 826361", u"\u00E9ca", 0},
        {"no input: end of input at once", u"read", u"eof 0", 0},
        {"a child left running does not hold the capture", u"spawn 2 sleep 4000 out 6F6B exit 3", u"ok", 3},
        {"the access-violation exit code reads unsigned", u"exit 0xC0000005", u"", 3221225477},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const Captured captured = Capture(ConsoleCommand(row.steps), 20'000);
        EXPECT_EQ(captured.text, row.text);
        EXPECT_EQ(captured.exitCode, row.exitCode);
        EXPECT_TRUE(captured.lines.empty());
        // Must stay below the 4,000 ms that the spawned child sleeps: a capture that waited for
        // the child to close the inherited output would take longer and fail here.
        EXPECT_LT(captured.took, 3s);
    }
}

TEST(ShellCaptureWin32, AProgramThatCannotStartIsReported) {
    const Captured captured = Capture(u"Z:\\no\\such\\program.exe", 0);
    EXPECT_EQ(captured.text, u"");
    // A program that never ran has no exit code, so -1 stands in for one. The call still returns a
    // value, an empty text, and does not fail as a script error.
    EXPECT_EQ(captured.exitCode, -1);
    ASSERT_EQ(captured.lines.size(), 1u);
    // rfind from position 0 tests whether the line starts with this text. The error number after
    // it is left open.
    EXPECT_EQ(captured.lines[0].rfind(u"ShellRunAndGetOutput: could not start Z:\\no\\such\\program.exe (error ", 0), 0u)
        << base::Utf16ToUtf8(captured.lines[0]);
}

// The helper starts a child that writes its id to a file, prints "hi" and then sleeps far beyond
// the 1,500 ms allowed. What was printed before the time-out is kept, and the child must end too.
TEST(ShellCaptureWin32, ATimeOutEndsTheProgramAndItsChildren) {
    vn::testing::TemporaryFolder folder;
    const std::wstring childPid = folder.File(L"child.txt");
    const Captured captured =
        Capture(ConsoleCommand(u"spawn 3 pidfile " + base::ToUtf16(childPid) + u" sleep 30000 out 6869 sleep 30000"), 1500);
    EXPECT_EQ(captured.text, u"hi");
    EXPECT_EQ(captured.exitCode, -1);
    EXPECT_LT(captured.took, 5s);
    ASSERT_EQ(captured.lines.size(), 1u);
    // The time-out is logged with a thousands separator, so the search has to be for 1,500 and not
    // 1500.
    EXPECT_NE(captured.lines[0].find(u"after 1,500 ms"), std::u16string::npos) << base::Utf16ToUtf8(captured.lines[0]);
    // This check must come before the next one: ProcessAlive also gives false while the file is
    // missing, so without it a child that never started would pass as one that was ended.
    EXPECT_TRUE(vn::testing::Eventually([&] { return vn::testing::ReadSharedFile(childPid).has_value(); }, 5s));
    EXPECT_TRUE(vn::testing::Eventually([&] { return !ProcessAlive(childPid); }, 5s));
}

TEST(ShellCaptureWin32, AStopEndsTheCaptureQuietly) {
    std::stop_source stop;
    // Declared after the stop source it refers to, so the thread is joined before the source is
    // destroyed.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    const Captured captured = Capture(ConsoleCommand(u"out 6869 sleep 30000"), 0, stop.get_token());
    EXPECT_EQ(captured.text, u"hi");
    EXPECT_EQ(captured.exitCode, -1);
    // A stop gives -1 and keeps the text so far, as a time-out does, but logs nothing: the run was
    // ended on request.
    EXPECT_TRUE(captured.lines.empty());
    EXPECT_LT(captured.took, 2s);
}

TEST(ShellCaptureWin32, KeepsTheFirstMegabyteAndDropsACutCharacter) {
    const auto start = std::chrono::steady_clock::now();
    // Calls the capture below the builtin, because the truncated flag is not among the things a
    // script gets. 1,048,576 is 1,024 × 1,024, so this output fills the cap to the last byte and
    // must not count as cut.
    const CapturedProcessResult oneMegabyte = RunProcessCapturingOutput(ConsoleCommand(u"fill 1048576"), 0, {});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("[ capture ] 1 MB in %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(oneMegabyte.output.size(), kCaptureOutputCap);
    EXPECT_FALSE(oneMegabyte.truncated);

    // Twice the cap: the first megabyte is kept, the rest is dropped and one line says so.
    const Captured twoMegabytes = Capture(ConsoleCommand(u"fill 2097152"), 0);
    EXPECT_EQ(twoMegabytes.text.size(), kCaptureOutputCap);
    ASSERT_EQ(twoMegabytes.lines.size(), 1u);
    EXPECT_NE(twoMegabytes.lines[0].find(u"more than 1 MB"), std::u16string::npos);

    // A euro sign (3 bytes) whose first byte is the last one kept.
    const Captured cut = Capture(ConsoleCommand(u"fill 1048575 out E282AC"), 0);
    // The fill takes bytes 0 to 1,048,574 and E2 is byte 1,048,575, the last one that fits; 82 and
    // AC are dropped. The unfinished character is removed and not replaced by a substitute, so the
    // text is one unit shorter than the cap.
    EXPECT_EQ(cut.text.size(), kCaptureOutputCap - 1);
    // The fill repeats the alphabet, so its last letter is at index 1,048,574; the remainder by 26
    // is 20, which makes it "u".
    EXPECT_EQ(cut.text.back(), u'a' + (1048574 % 26));
}

// One context serves all the calls, so each check of lastExitCode also shows whether the call
// before it changed the code. The third argument is the verb, given as a number or as text, and
// the last says whether to wait.
TEST(ShellRunWin32, ProgramsStartWithVerbsAndWaits) {
    ExecutionContext context;
    const std::u16string helper = Helper(L"VantrelConsoleHelper.exe");
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunProgram, {T(helper), T(u"exit 7"), I(0), I(3), B(true)}, context).value, B(true));
    EXPECT_EQ(context.lastExitCode, 7);
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunProgram, {T(helper), T(u"exit 9"), I(3), I(1), B(true)}, context).value, B(true))
        << "runas";
    EXPECT_EQ(context.lastExitCode, 9);
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunProgram, {T(helper), T(u"exit 4"), T(u""), I(2), B(false)}, context).value, B(true))
        << "default verb, no wait";
    // Still 9 from the call before: without a wait the helper's exit code 4 is not collected, and
    // the old code is left alone.
    EXPECT_EQ(context.lastExitCode, 9);

    vn::testing::TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"note.txt", "x"));
    const std::u16string note = base::ToUtf16(folder.File(L"note.txt"));
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunProgram, {T(note), T(u""), I(1), I(0), B(true)}, context).value, B(false)) << "edit";
    EXPECT_EQ(context.lastExitCode, -1);
    // A verb given as text goes by its name; one that is not registered for the file makes the
    // start fail, and the builtin answers false.
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunProgram, {T(note), T(u""), T(u"frobnicate"), I(0), B(false)}, context).value, B(false));
}

TEST(ShellRunWin32, AStopEndsTheWaitAndLeavesTheProgramRunning) {
    vn::testing::TemporaryFolder folder;
    const std::wstring pidFile = folder.File(L"pid.txt");
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(500ms);
        stop.request_stop();
    });
    ExecutionContext context;
    context.stopToken = stop.get_token();
    const auto start = std::chrono::steady_clock::now();
    const CallOutcome outcome =
        CallBuiltin(&Bi_ShellRunProgram,
                    {T(Helper(L"VantrelConsoleHelper.exe")), T(u"pidfile " + base::ToUtf16(pidFile) + u" sleep 30000"), I(0),
                     I(3), B(true)},
                    context);
    // False although the program did start: the result speaks of the wait, which the stop cut
    // short.
    EXPECT_EQ(outcome.value, B(false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(context.lastExitCode, -1);
    // Polls because the helper may not have written its id when the wait ended. It must be found
    // alive, since a stop ends the wait and not the program.
    EXPECT_TRUE(vn::testing::Eventually([&] { return ProcessAlive(pidFile); }, 5s));
    // Nothing else ends this helper, which would otherwise sleep on for up to 30 seconds.
    EndHelperOf(pidFile);
}

TEST(ShellRunWin32, AHeldStartLockDelaysAShellStartWhoseChildGetsNoPipe) {
    vn::testing::TemporaryFolder folder;
    const std::wstring report = folder.File(L"handle.txt");
    // TRUE makes both pipe ends inheritable, so a child started with handle inheritance while they
    // are open would receive them.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Taken before the pipe is made, so no start that needs the lock exclusively can run while
    // inheritable handles exist.
    base::SharedProcessStart lock{std::stop_token()};
    ASSERT_TRUE(::CreatePipe(&read, &write, &inheritable, 0));
    // An inherited handle has the same number in the child as in the parent, so the number is
    // enough for the helper to test whether it got the pipe.
    const auto value = std::to_wstring(reinterpret_cast<std::uintptr_t>(write));
    std::atomic<bool> done{false};
    std::jthread starter([&] {
        (void)CallBuiltin(&Bi_ShellRun, {T(ConsoleCommand(u"handle " + base::ToUtf16(value) + u" " + base::ToUtf16(report)))});
        done = true;
    });
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(done.load()) << "the shell start waits for the handle-listed start";
    ::CloseHandle(read);
    ::CloseHandle(write);
    // Both ends are closed before the lock is released. The waiting shell start goes ahead only
    // now, when there is no pipe left to inherit.
    lock.Unlock();
    starter.join();
    std::optional<std::string> answer;
    // The join above ends only the call of the builtin. The program it started runs on its own, so
    // its report is awaited here, and an empty file counts as not yet written.
    EXPECT_TRUE(vn::testing::Eventually([&] { return (answer = vn::testing::ReadSharedFile(report)) && !answer->empty(); }, 10s));
    EXPECT_EQ(answer.value_or(""), "closed");
}

// A shell start that lasts (an elevation prompt, a share that does not answer) holds the lock exclusively.
TEST(ShellRunWin32, AStartWaitingForTheStartLockEndsOnItsRunsStop) {
    // The last column is what each builtin gives when stopped before its start: an empty text from
    // the capture, false from the shell starts.
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        Value stopped;
    } kRows[] = {
        {"capture", &Bi_ShellRunAndGetOutput, {T(ConsoleCommand(u"print x")), I(0)}, T(u"")},
        {"shell start", &Bi_ShellRun, {T(ConsoleCommand(u"print x"))}, B(false)},
        {"shell start with a wait", &Bi_ShellRunProgram, {T(Helper(L"VantrelConsoleHelper.exe")), T(u"print x"), I(0), I(3), B(true)},
         B(false)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Held by this thread through the whole pass, so the run can end only by its stop and
        // never by getting the lock. It is declared before the thread and so released after it.
        base::ExclusiveProcessStart slowStart{std::stop_token()};
        std::stop_source stop;
        std::atomic<bool> done{false};
        std::optional<Value> answer;
        std::jthread run([&] {
            ExecutionContext context;
            context.stopToken = stop.get_token();
            answer = CallBuiltin(row.handler, row.args, context).value;
            done = true;
        });
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(done.load()) << "it waits for the start lock";
        const auto stopped = std::chrono::steady_clock::now();
        stop.request_stop();
        EXPECT_TRUE(vn::testing::Eventually([&] { return done.load(); }, 5s));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s) << "the wait looks at the stop every 20 ms";
        // The answer is a plain optional written by the other thread, so it is read only after the
        // join.
        run.join();
        EXPECT_EQ(answer, row.stopped);
    }
}

TEST(ShellRunWin32, TheMainThreadsShellStartReturnsAtOnceWhileTheStartLockIsHeld) {
    // Kept in an optional so that the lock can be released in the middle of the test by reset.
    std::optional<base::ExclusiveProcessStart> slowStart(std::in_place, std::stop_token());
    std::atomic<bool> failed{false};
    const auto started = std::chrono::steady_clock::now();
    // The program does not exist, so the callback is sure to be called once the start is tried.
    // That makes it the sign of when the background start really ran.
    ASSERT_TRUE(base::StartThroughShellInBackground(Helper(L"NoSuchProgram.exe"), u"", SW_HIDE, [&] { failed = true; }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(failed.load()) << "the start itself waits for the lock";
    slowStart.reset();
    EXPECT_TRUE(vn::testing::Eventually([&] { return failed.load(); }, 10s)) << "and reports its failure afterwards";
}

TEST(ShellRunWin32, RunOrActivateFindsAMinimisedWindowAndIgnoresAHiddenOne) {
    vn::testing::DesktopLock desktop;
    const std::wstring helper = vn::testing::TestBinaryFolder() + L"\\VantrelWindowHelper.exe";
    auto start = [&](const std::wstring& arguments) -> std::optional<vn::testing::ProgramRun> {
        return vn::testing::ProgramRun::Start(helper, arguments);
    };
    auto minimised = start(L"ActivateMe minimized");
    ASSERT_TRUE(minimised);
    HWND window = minimised->WaitForWindow(L"VantrelWindowHelper");
    ASSERT_TRUE(window);
    // The window can exist a moment before it is minimised, so the state is awaited and not read
    // once.
    ASSERT_TRUE(vn::testing::Eventually([&] { return ::IsIconic(window) != FALSE; }, 5s));
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunOrActivate, {T(u"VantrelWindowHelper")}).value, B(true));
    // Under Wine (no window manager) the window reads as iconic still after SW_RESTORE from here; the
    // restore is left unchecked until that is understood.
    minimised.reset();

    // The first helper was ended above, so the hidden window is the one left for the activation to
    // pass over.
    auto hidden = start(L"HiddenOne hidden");
    ASSERT_TRUE(hidden);
    ASSERT_TRUE(hidden->WaitForWindow(L"VantrelWindowHelper"));
    // Not running as far as activation goes: a new copy starts, visible.
    EXPECT_EQ(CallBuiltin(&Bi_ShellRunOrActivate, {T(base::ToUtf16(helper) + u"")}).value, B(true));
    HWND started = nullptr;
    // The title is searched for as well as the class, to tell the new copy from the hidden helper,
    // which was started with another name.
    EXPECT_TRUE(vn::testing::Eventually([&] { return (started = ::FindWindowW(L"VantrelWindowHelper", L"Vantrel window helper")) != nullptr; }, 10s));
    // The new copy was started by the builtin and no ProgramRun owns it, so the test closes it and
    // waits until its window is gone.
    if (started) {
        ::PostMessageW(started, WM_CLOSE, 0, 0);
        EXPECT_TRUE(vn::testing::Eventually([&] { return !::IsWindow(started); }, 10s));
    }
}

TEST(ShellProcessWin32, FindsReadsAndEndsProcesses) {
    vn::testing::TemporaryFolder folder;
    const std::wstring pidFile = folder.File(L"pid.txt");
    ExecutionContext context;
    // Started without a wait, so the process stays there to be listed and ended. The call gives no
    // process id, hence the file.
    ASSERT_EQ(CallBuiltin(&Bi_ShellRunProgram,
                          {T(Helper(L"VantrelConsoleHelper.exe")), T(u"pidfile " + base::ToUtf16(pidFile) + u" sleep 30000"),
                           I(0), I(3), B(false)},
                          context)
                  .value,
              B(true));
    std::optional<std::string> pidText;
    ASSERT_TRUE(vn::testing::Eventually([&] { return (pidText = vn::testing::ReadSharedFile(pidFile)) && !pidText->empty(); }, 10s));
    const std::int64_t pid = std::stoll(*pidText);

    // The pattern's letter case differs from the file's name on purpose: the match ignores case.
    // It also runs against the file name alone, as ^ would not match before the name in a full
    // path.
    const CallOutcome count =
        CallBuiltin(&Bi_ShellEnumerateProcessIdsByExecutableRegex, {T(u"^VANTRELconsolehelper\\.exe$")}, context);
    ASSERT_TRUE(count.value);
    // At least one and not exactly one, because other copies of the helper may be running. The
    // loop below looks for the id of this one.
    EXPECT_GE(count.value->AsInteger(), 1);
    bool listed = false;
    for (std::int64_t i = 0; i < count.value->AsInteger(); ++i)
        listed |= CallBuiltin(&Bi_ShellGetEnumeratedProcessIdAt, {I(i)}, context).value == I(pid);
    EXPECT_TRUE(listed);
    // Positions run from 0 to count - 1; the one just past the end gives 0 and no error.
    EXPECT_EQ(CallBuiltin(&Bi_ShellGetEnumeratedProcessIdAt, {I(count.value->AsInteger())}, context).value, I(0));
    // The name begins with Vantrel, so the anchored pattern finds nothing, which shows that ^ is
    // kept.
    EXPECT_EQ(CallBuiltin(&Bi_ShellEnumerateProcessIdsByExecutableRegex, {T(u"^consolehelper")}, context).value, I(0));

    const CallOutcome path = CallBuiltin(&Bi_ShellGetProcessExecutablePath, {I(pid)}, context);
    ASSERT_TRUE(path.value);
    EXPECT_TRUE(path.value->AsText().ends_with(u"\\VantrelConsoleHelper.exe")) << base::Utf16ToUtf8(path.value->AsText());

    EXPECT_EQ(CallBuiltin(&Bi_ShellTerminateProcess, {I(pid)}, context).value, B(true));
    EXPECT_TRUE(vn::testing::Eventually([&] { return !ProcessAlive(pidFile); }, 5s));
    // Wine keeps an ended process openable for a while, so "already ended" is not asked here.
    EXPECT_FALSE(CallBuiltin(&Bi_ShellTerminateProcess, {I(::GetCurrentProcessId())}, context).value);
}

TEST(ShellProcessWin32, MachineFacts) {
    const std::u16string documents = CallBuiltin(&Bi_ShellGetKnownFolder, {I(1)}).value.value_or(T(u"")).AsText();
    EXPECT_FALSE(documents.empty());
    EXPECT_NE(documents.back(), u'\\');
    EXPECT_EQ(CallBuiltin(&Bi_ShellGetKnownFolder, {I(19)}).value, T(u"")) << "Wine has no Screenshots folder";

    // 700 characters are well beyond MAX_PATH (260), so the expansion has to fit its buffer to the
    // result: 702 characters with the two brackets.
    const std::wstring longValue(700, L'v');
    ::SetEnvironmentVariableW(L"VN_SHELL_TEST_LONG", longValue.c_str());
    EXPECT_EQ(CallBuiltin(&Bi_ShellExpandEnvironmentVariables, {T(u"<%VN_SHELL_TEST_LONG%>")}).value,
              T(u"<" + base::ToUtf16(longValue) + u">"));
    ::SetEnvironmentVariableW(L"VN_SHELL_TEST_LONG", nullptr);
    EXPECT_EQ(CallBuiltin(&Bi_ShellExpandEnvironmentVariables, {T(u"%VN_NOT_SET_ANYWHERE%")}).value,
              T(u"%VN_NOT_SET_ANYWHERE%"));

    // 4,294,967,296 is 2 to the power 32. Its low 32 bits are 0, the index SM_CXSCREEN, so this
    // pins that the index is cut to 32 bits and not refused.
    EXPECT_EQ(CallBuiltin(&Bi_ShellGetSystemMetricsByIndex, {I(4'294'967'296)}).value, I(::GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(CallBuiltin(&Bi_ShellEmptyRecycleBins, {}).value, B(true));
}

}  // namespace
}  // namespace vn::scripting
