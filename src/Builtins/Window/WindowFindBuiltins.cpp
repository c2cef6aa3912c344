// The Window builtins that find windows: by title or class text, by point, by process, the active and
// last-focused window, the enumerations that fill the run's window list and the reading of it, the two
// regular-expression searches and the two waits. Top-level order is EnumWindows order, front to back,
// so the first match is the frontmost; this program's own windows take part like any other.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Builtins/String/RegexService.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Builtins/Window/WindowBuiltinFrame.h"
#include "Builtins/Window/WindowBuiltinHost.h"
#include "Builtins/Window/WindowOperations.h"

namespace vn::scripting {
namespace {

// Longer requests are cut to this: 90000 ms waits as 60000.
constexpr std::int64_t kLongestWindowWaitMs = 60'000;
constexpr std::int64_t kWaitStepMs = 50;

bool StopRequested(const ExecutionContext& context) { return context.stopToken.stop_requested(); }

// The matcher is a plain function pointer, so the lambdas passed in cannot capture anything and
// get the script's arguments as their third parameter. Visibility is tested first, which spares
// hidden windows the text or process query. With no match, the preset null window is returned.
BuiltinResult FirstVisible(BuiltinId id, std::span<const Value> args,
                           bool (*matches)(IWindowSystem&, WindowHandle, std::span<const Value>)) {
    WindowFrame frame(id, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    for (const WindowHandle window : system.TopLevelWindows()) {
        if (system.IsVisible(window) && matches(system, window, args)) return frame.Answer(Value::Window(window));
    }
    return frame.Take();
}

using WindowText = std::u16string (*)(IWindowSystem&, WindowHandle);

// The enumerated window list becomes every top-level window whose text the pattern matches; a pattern
// that does not compile fails with errorId and leaves the list as it was.
BuiltinResult FindWindowsByRegex(BuiltinId id, std::span<const Value> args, ExecutionContext& context, WindowText text,
                                 base::StringId errorId) {
    WindowFrame frame(id, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    const std::optional<CompiledPattern> pattern = CompileCaselessPattern(args[0].AsText());
    if (!pattern) return frame.Fail(errorId);
    IWindowSystem& system = CurrentWindowSystem();
    // Cleared after the pattern has compiled and before the search, so the list ends up holding
    // this search's matches alone.
    context.enumeratedWindows.clear();
    for (const WindowHandle window : system.TopLevelWindows()) {
        // Hidden windows are searched too, unlike in FirstVisible. An outcome other than Matches
        // leaves the window out.
        if (PatternMatches(*pattern, text(system, window)) == PatternMatch::Matches)
            context.enumeratedWindows.push_back(window);
    }
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(context.enumeratedWindows.size())));
}

// Sleeps one polling step (at most 50 ms of what remains); false when the wait is over.
bool PollAgain(std::int64_t& remainingMs, const ExecutionContext& context) {
    // With 120 ms left the steps are 50, 50 and 20, and the fourth call finds 0 and ends the wait.
    // A caller that tests first and then polls has tested four times by then, the last time after
    // the full wait.
    if (remainingMs <= 0 || StopRequested(context)) return false;
    const std::int64_t step = std::min(remainingMs, kWaitStepMs);
    WaitStoppably(std::chrono::milliseconds(step), context.stopToken);
    // The planned step is subtracted, not measured time, so work done between the steps does not
    // use up the wait.
    remainingMs -= step;
    return !StopRequested(context);
}

}  // namespace

BuiltinResult Bi_WindowFindByTitle(std::span<const Value> args, ExecutionContext&) {
    return FirstVisible(BuiltinId::WindowFindByTitle, args, [](IWindowSystem& system, WindowHandle window, std::span<const Value> a) {
        return TextContainsIgnoringCase(system, system.Title(window), a[0].AsText());
    });
}

BuiltinResult Bi_WindowFindByClassName(std::span<const Value> args, ExecutionContext&) {
    return FirstVisible(BuiltinId::WindowFindByClassName, args,
                        [](IWindowSystem& system, WindowHandle window, std::span<const Value> a) {
                            // A capacity of 256 leaves 255 characters for the class name, after
                            // the terminator.
                            return TextContainsIgnoringCase(system, system.ClassName(window, 256), a[0].AsText());
                        });
}

BuiltinResult Bi_WindowFromProcessId(std::span<const Value> args, ExecutionContext&) {
    return FirstVisible(BuiltinId::WindowFromProcessId, args, [](IWindowSystem& system, WindowHandle window, std::span<const Value> a) {
        // The low 32 bits are kept, so 2^32 + 8 searches for process 8. A result of 0 matches
        // nothing, because ProcessIdOf also gives 0 for a window that has gone.
        const auto processId = static_cast<std::uint32_t>(a[0].AsInteger());
        return processId != 0 && system.ProcessIdOf(window) == processId;
    });
}

BuiltinResult Bi_WindowTitleContains(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowTitleContains, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    // A null window is treated as having an empty title, so no system call is made for it and the
    // comparison below decides the answer.
    const std::u16string title = window == WindowHandle::Null ? std::u16string() : system.Title(window);
    return frame.Answer(Value::Bool(TextContainsIgnoringCase(system, title, args[1].AsText())));
}

BuiltinResult Bi_WindowFromPoint(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowFromPoint, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle hit = system.WindowAtPoint({Low32(args[0]), Low32(args[1])});
    // The hit can be a control deep inside a window, and Root lifts it to the top-level window.
    // WindowControlFromPoint returns the same hit unlifted.
    return frame.Answer(Value::Window(hit == WindowHandle::Null ? hit : system.Root(hit)));
}

BuiltinResult Bi_WindowControlFromPoint(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowControlFromPoint, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    return frame.Answer(Value::Window(CurrentWindowSystem().WindowAtPoint({Low32(args[0]), Low32(args[1])})));
}

BuiltinResult Bi_WindowGetActive(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowGetActive, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    // Null is a normal answer here: for a moment, while activation passes from one window to
    // another, there is no foreground window.
    return frame.Answer(Value::Window(CurrentWindowSystem().ForegroundWindow()));
}

BuiltinResult Bi_WindowGetLastFocus(std::span<const Value> args, ExecutionContext&) {
    WindowFrame frame(BuiltinId::WindowGetLastFocus, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    // The answer comes from the registered host and not from the system, so it is null while the
    // null host stands in.
    return frame.Answer(Value::Window(WindowBuiltinHost().LastFocusWindow()));
}

BuiltinResult Bi_WindowGetAllTopLevel(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowGetAllTopLevel, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    // The whole list is replaced, hidden windows included, and stays in the run's context for
    // later WindowGetEnumeratedAt calls.
    context.enumeratedWindows = CurrentWindowSystem().TopLevelWindows();
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(context.enumeratedWindows.size())));
}

BuiltinResult Bi_WindowGetAllChildren(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowGetAllChildren, args, Value::Integer(0));
    if (!frame.Passed()) return frame.Take();
    // Clearing comes before the null test, so a null window leaves an empty list that agrees with
    // the returned 0. Rejected arguments return earlier and keep the old list.
    context.enumeratedWindows.clear();
    IWindowSystem& system = CurrentWindowSystem();
    const WindowHandle window = args[0].AsWindow();
    if (window == WindowHandle::Null) return frame.Take();
    const bool directOnly = args[1].AsBool();
    for (const WindowHandle child : system.Descendants(window)) {
        // Descendants lists children at each depth; comparing the parent keeps the first level
        // when the script asks for direct children.
        if (!directOnly || system.Parent(child) == window) context.enumeratedWindows.push_back(child);
    }
    return frame.Answer(Value::Integer(static_cast<std::int64_t>(context.enumeratedWindows.size())));
}

BuiltinResult Bi_WindowFindAllByTitleRegex(std::span<const Value> args, ExecutionContext& context) {
    return FindWindowsByRegex(BuiltinId::WindowFindAllByTitleRegex, args, context,
                              [](IWindowSystem& system, WindowHandle window) { return system.Title(window); },
                              base::StringId::WindowTitleRegexInvalid);
}

// The pattern runs against the executable's path, so several windows of one program can each get
// an entry.
BuiltinResult Bi_WindowFindAllByExecutableRegex(std::span<const Value> args, ExecutionContext& context) {
    return FindWindowsByRegex(BuiltinId::WindowFindAllByExecutableRegex, args, context,
                              [](IWindowSystem& system, WindowHandle window) { return GetWindowExecutablePath(system, window); },
                              base::StringId::WindowExecutableRegexInvalid);
}

BuiltinResult Bi_WindowGetEnumeratedAt(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowGetEnumeratedAt, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    // The whole 64-bit index is compared: 2^32 is out of range, not entry 0.
    const std::int64_t index = args[0].AsInteger();
    // Out of range gives the null window with success, not an error. An entry found is returned as
    // it was stored, and its window may have closed since the list was filled.
    if (index < 0 || static_cast<std::uint64_t>(index) >= context.enumeratedWindows.size()) return frame.Take();
    return frame.Answer(Value::Window(context.enumeratedWindows[static_cast<std::size_t>(index)]));
}

BuiltinResult Bi_WindowWaitFor(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowWaitFor, args, Value::Window(WindowHandle::Null));
    if (!frame.Passed()) return frame.Take();
    const std::optional<CompiledPattern> pattern = CompileCaselessPattern(args[0].AsText());
    // The pattern is compiled once, before the first pass, so a bad one fails immediately whatever
    // the timeout.
    if (!pattern) return frame.Fail(base::StringId::WindowWaitRegexInvalid);
    // A negative timeout becomes 0, and because the loop tests before it waits, 0 still makes one
    // full pass.
    std::int64_t remainingMs = std::clamp<std::int64_t>(args[1].AsInteger(), 0, kLongestWindowWaitMs);
    IWindowSystem& system = CurrentWindowSystem();
    do {
        // The windows are listed anew on each pass, so one that opens or changes its title during
        // the wait is found.
        for (const WindowHandle window : system.TopLevelWindows()) {
            // One pass may run many titles to the match limit: the stop request is looked at between them.
            if (StopRequested(context)) return frame.Take();
            if (system.IsVisible(window) && PatternMatches(*pattern, system.Title(window)) == PatternMatch::Matches)
                return frame.Answer(Value::Window(window));
        }
    } while (PollAgain(remainingMs, context));
    // A timeout and a stop request end alike, with the null window and success.
    return frame.Take();
}

BuiltinResult Bi_WindowWaitClose(std::span<const Value> args, ExecutionContext& context) {
    WindowFrame frame(BuiltinId::WindowWaitClose, args, Value::Bool(false));
    if (!frame.Passed()) return frame.Take();
    const WindowHandle window = args[0].AsWindow();
    // A null window counts as already closed, so the answer is true without waiting.
    if (window == WindowHandle::Null) return frame.Answer(Value::Bool(true));
    std::int64_t remainingMs = std::clamp<std::int64_t>(args[1].AsInteger(), 0, kLongestWindowWaitMs);
    IWindowSystem& system = CurrentWindowSystem();
    do {
        // This tests whether the window exists, not whether it shows: a program that merely hides
        // its window keeps the wait going.
        if (!system.IsWindow(window)) return frame.Answer(Value::Bool(true));
    } while (PollAgain(remainingMs, context));
    // False means the window still existed at the last look, whether time ran out or the run was
    // asked to stop.
    return frame.Take();
}

}  // namespace vn::scripting
