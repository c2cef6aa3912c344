#pragma once
// The program's two output streams as the user sees them. Every line printed on the System or User
// stream (PrintSystemLine, PrintUserLine) arrives here once the shell has installed this printer: it gets
// a time stamp, goes to the console's tab for its stream while the console is open, and otherwise is
// appended to the stream's log file in the temporary folder, after which the stream's configured message
// action runs (nothing, a message box run as a one-step steps action, or opening the console). When the
// console opens it reads both logs back and deletes them, so no line is lost between two openings.
//
// Thread: any. One mutex guards the console-open flag and serialises every log write, so lines printed
// from many threads never interleave. Print never waits for the console or for a message box.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Settings/Action.h"

namespace vn::app {

// What the output needs of the shell, which lives above it: the message action's run, the console's
// open request and its line queues. The null host does none of these (no console, no runs).
class IDiagnosticOutputHost {
public:
    virtual ~IDiagnosticOutputHost() = default;
    // Runs the body as a fire-and-forget action with a default trigger, not allowed in Safe Mode. Its
    // failure lines go to printSink.
    virtual void RunMessageAction(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) = 0;
    // Asks the main thread to open the console on the stream's tab (1 System, 2 User).
    virtual void RequestConsoleOpen(int tab) = 0;
    // The console's queue of the stream; dropped when the console has no window.
    virtual void EnqueueConsoleLine(int stream, std::u16string line) = 0;
};

class NullDiagnosticOutputHost final : public IDiagnosticOutputHost {
public:
    void RunMessageAction(const config::ActionBody&, std::function<void(std::u16string_view)>) override {}
    void RequestConsoleOpen(int) override {}
    void EnqueueConsoleLine(int, std::u16string) override {}
};

class DiagnosticOutput final : public base::IDiagnosticPrinter {
public:
    using LineSink = std::function<void(std::u16string_view line)>;

    // The host must outlive the output, or be replaced first.
    explicit DiagnosticOutput(IDiagnosticOutputHost& host);
    void SetHost(IDiagnosticOutputHost& host);

    // stream: 1 System, anything else User.
    void Print(int stream, std::u16string_view text) override;
    // The same line, written or queued, without the stream's message action: for the lines that report a
    // message action's own run, which would otherwise start another one for ever.
    void PrintWithoutAction(int stream, std::u16string_view text);

    // "Vantrel.SystemOutput.log" (stream 1) or "Vantrel.PrintOutput.log" in the temporary folder.
    static std::u16string LogFilePath(int stream);
    // The one-step steps document that shows text in a message box, run as an action.
    void ShowMessageAction(int stream, std::u16string_view text);
    // Reads the log file, passes each line to the sink in file order, then deletes the file.
    static void ReplayLogFile(std::u16string_view path, const LineSink& sink);
    // CR LF and LF end lines, a lone CR stays, empty lines are skipped.
    static std::vector<std::u16string> SplitLines(std::u16string_view text);

    // The console opens: under the output mutex, as one step, the User log and then the System log are
    // replayed into the sinks and deleted and the console is marked open, so no line printed meanwhile can
    // fall between the read-back and the console.
    void OpenConsoleAndReplay(const LineSink& userSink, const LineSink& systemSink);
    void MarkConsoleClosed();
    bool ConsoleOpen();

    // Both log files deleted (shutdown: User first, then System).
    static void DeleteLogFiles();

private:
    void Write(int stream, std::u16string_view text, bool runAction);

    std::mutex mutex_;
    bool consoleOpen_ = false;
    IDiagnosticOutputHost* host_;
};

// The prefix of a printed line: the local short date, a blank, the local time, two blanks; empty when
// either cannot be formatted.
std::u16string FormatOutputTimestamp();

// What the platform provides: the temporary folder (ending in a separator, or empty), appending bytes to a
// file (created when missing), reading a whole file and deleting one. Failures change nothing.
std::u16string TemporaryFolderForLogs();
bool AppendBytesToFile(std::u16string_view path, std::string_view bytes);
std::string ReadWholeFile(std::u16string_view path);
void DeleteFileAt(std::u16string_view path);

}  // namespace vn::app

namespace vn::app {

// The process's output, with static lifetime; it serves the null host until the shell sets its own.
DiagnosticOutput& ProcessDiagnosticOutput();

}  // namespace vn::app
