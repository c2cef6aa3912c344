/*
 * Sends each printed line either to the open console or to a log file per stream, and runs the
 * user's chosen message action for lines that went to a log. mutex_ guards the host pointer and
 * consoleOpen_, and also covers the log append and the replay, so that opening the console moves
 * the logged lines over without a gap. Host calls are made after the lock is released, because the
 * host may print again.
 */
#include "Console/DiagnosticOutput.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/ScriptSettings.h"
#include "Scripting/Steps/StepsFormat.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

// Any other stream number counts as the user stream.
bool IsSystem(int stream) { return stream == base::kSystemStream; }

// The log's bytes of one printed line: UTF-8, every line break as CR LF, ended by CR LF. A text that
// ends in a line break (the runner's failure lines do) gets no empty line after it.
std::string LogBytes(std::u16string_view line) {
    while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.remove_suffix(1);
    // "a\nb" becomes "a\r\nb\r\n", while an existing CR LF pair is kept as it is. A lone CR inside
    // the line gets no LF.
    std::u16string normalised;
    normalised.reserve(line.size() + 2);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'\n' && (i == 0 || line[i - 1] != u'\r')) normalised += u'\r';
        normalised += line[i];
    }
    normalised += u"\r\n";
    return base::Utf16ToUtf8(normalised);
}

}  // namespace

DiagnosticOutput::DiagnosticOutput(IDiagnosticOutputHost& host) : host_(&host) {}

// A Write that has already copied the old pointer may still call it after this returns, so the old
// host must outlive such calls.
void DiagnosticOutput::SetHost(IDiagnosticOutputHost& host) {
    std::lock_guard lock(mutex_);
    host_ = &host;
}

void DiagnosticOutput::Print(int stream, std::u16string_view text) { Write(stream, text, true); }

void DiagnosticOutput::PrintWithoutAction(int stream, std::u16string_view text) { Write(stream, text, false); }

// The timestamp goes only into the console or log line; a message action shows the text as it was
// given.
void DiagnosticOutput::Write(int stream, std::u16string_view text, bool runAction) {
    std::u16string line = FormatOutputTimestamp();
    line += text;
    IDiagnosticOutputHost* host;
    {
        std::unique_lock lock(mutex_);
        host = host_;
        if (consoleOpen_) {
            // Released before the host is called: mutex_ is not recursive, so a host that printed
            // or asked ConsoleOpen from inside the call would deadlock.
            lock.unlock();
            while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
            host->EnqueueConsoleLine(IsSystem(stream) ? base::kSystemStream : base::kUserStream, std::move(line));
            // With the console open the line is already in view, so no message action runs,
            // whatever runAction says.
            return;
        }
        // Appended under the lock. Otherwise OpenConsoleAndReplay could replay and delete the log
        // between the test above and this write, and the line would stay in a new file until the
        // next opening.
        AppendBytesToFile(LogFilePath(stream), LogBytes(line));
    }
    if (!runAction) return;
    const auto settings = scripting::CurrentScriptSettings();
    // Without settings the line is still in the log; only the action is skipped.
    if (!settings) return;
    const config::MessageAction action =
        IsSystem(stream) ? settings->general.system_message_action : settings->general.user_message_action;
    switch (action) {
        case config::MessageAction::ShowMessageBox: ShowMessageAction(stream, text); break;
        // These are the tab numbers ConsoleOpening::Open takes: 1 System, 2 User.
        case config::MessageAction::OpenConsole: host->RequestConsoleOpen(IsSystem(stream) ? 1 : 2); break;
        case config::MessageAction::DoNothing: break;
    }
}

std::u16string DiagnosticOutput::LogFilePath(int stream) {
    std::u16string path = TemporaryFolderForLogs();
    path += IsSystem(stream) ? u"Vantrel.SystemOutput.log" : u"Vantrel.PrintOutput.log";
    return path;
}

// Builds a steps document with a single step, a call of UIShowMessageBox, and has the host run it
// like any other action. The arguments go by position: text, caption, "OK", then "Error" for the
// system stream or "Information" for the user stream.
void DiagnosticOutput::ShowMessageAction(int stream, std::u16string_view text) {
    const bool system = IsSystem(stream);
    const std::u16string caption =
        base::LoadLocalizedString(system ? base::StringId::SystemMessageCaption : base::StringId::UserMessageCaption, 256);
    toml::table step;
    scripting::SetStepId(step, 1);
    scripting::SetStepOpCall(step);
    scripting::SetStepFn(step, "UIShowMessageBox");
    toml::array args;
    // Texts go in literally: a message that begins with "$" must not read a local.
    scripting::AppendStepText(args, text);
    scripting::AppendStepText(args, caption);
    scripting::AppendStepText(args, std::string("OK"));
    scripting::AppendStepText(args, std::string(system ? "Error" : "Information"));
    scripting::SetStepArgs(step, std::move(args));
    toml::array steps;
    steps.push_back(std::move(step));
    toml::table document;
    scripting::SetStepsArray(document, std::move(steps));
    const config::ActionBody body = config::MakeActionBody("steps", scripting::PrintStepsDocument(std::move(document)));

    IDiagnosticOutputHost* host;
    {
        // The lock covers only the copy. The callback below prints, which locks mutex_ again, so
        // holding it across the run could deadlock. The callback also keeps `this`, so this object
        // must outlive the run.
        std::lock_guard lock(mutex_);
        host = host_;
    }
    // The run's own failure (a message box that cannot be shown) is reported without a message action,
    // or every failure would start the next message action.
    host->RunMessageAction(body, [this](std::u16string_view line) { PrintWithoutAction(base::kSystemStream, line); });
}

// Splits at LF, drops one CR before it and leaves out empty lines: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::u16string> DiagnosticOutput::SplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        std::u16string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n') continue;
        take(i);
        start = i + 1;
    }
    // Takes a last line that has no LF; when the text ends in LF this piece is empty and is
    // dropped.
    take(text.size());
    return lines;
}

void DiagnosticOutput::ReplayLogFile(std::u16string_view path, const LineSink& sink) {
    const std::u16string text = base::Utf8ToUtf16(ReadWholeFile(path));
    for (const std::u16string& line : SplitLines(text))
        if (sink) sink(line);
    // Deleted once its lines are delivered, so the next opening does not show them again. This
    // happens even when the sink is empty.
    DeleteFileAt(path);
}

// The sinks run with mutex_ held, so they must not call Print or ConsoleOpen on this object.
// Threads that print meanwhile wait, then find consoleOpen_ set, and their lines follow the
// replayed ones.
void DiagnosticOutput::OpenConsoleAndReplay(const LineSink& userSink, const LineSink& systemSink) {
    std::lock_guard lock(mutex_);
    ReplayLogFile(LogFilePath(base::kUserStream), userSink);
    ReplayLogFile(LogFilePath(base::kSystemStream), systemSink);
    consoleOpen_ = true;
}

void DiagnosticOutput::MarkConsoleClosed() {
    std::lock_guard lock(mutex_);
    consoleOpen_ = false;
}

bool DiagnosticOutput::ConsoleOpen() {
    std::lock_guard lock(mutex_);
    return consoleOpen_;
}

void DiagnosticOutput::DeleteLogFiles() {
    DeleteFileAt(LogFilePath(base::kUserStream));
    DeleteFileAt(LogFilePath(base::kSystemStream));
}

}  // namespace vn::app

namespace vn::app {

DiagnosticOutput& ProcessDiagnosticOutput() {
    // Declared before `output`, so it is built first and destroyed last, and the host pointer is
    // valid from the start. SetHost later puts another host in its place.
    static NullDiagnosticOutputHost nullHost;
    static DiagnosticOutput output(nullHost);
    return output;
}

}  // namespace vn::app
