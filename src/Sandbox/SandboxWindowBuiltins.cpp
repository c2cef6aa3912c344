// The window builtins of a dry run: they find, read, move, resize, show, hide, stack, snap and close the
// simulated windows, and every change a real desktop would show goes into the effects log through the
// world's own operations. A window argument that names no live window is never an error: the builtin
// answers false, 0 or empty text and leaves the world alone, as the real builtins do for a window that
// has gone away.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "Builtins/String/RegexService.h"
#include "Builtins/Window/WindowGeometry.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SandboxPlatform.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::TypeCode;
using scripting::Value;

// The live window the argument names, or none (0, a handle of 2^32 or more, a missing or closed id).
SandboxWindowSpec* Target(SimulatedDesktop& world, const Value& window) {
    const std::int32_t id = WindowIdOf(window);
    return id == 0 ? nullptr : world.FindWindow(id);
}

// The common shape of the window builtins: the guard with the parameters (a window first), the window,
// then the work. The work returns the value; with no window the builtin answers missing and touches
// nothing.
template <typename Work>
BuiltinResult OnWindow(std::span<const Value> args, ExecutionContext& context, Value missing, Work work,
                       std::initializer_list<TypeCode> parameters = {TypeCode::Window}) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, parameters, result);
    if (!world) return result;
    SandboxWindowSpec* window = Target(*world, args[0]);
    if (!window) return SandboxFinish(result, *world, std::move(missing));
    return SandboxFinish(result, *world, work(*world, *window));
}

// A read of the effective rectangle (what the desktop shows), 0 with no window.
template <typename Pick>
BuiltinResult ReadRect(std::span<const Value> args, ExecutionContext& context, Pick pick) {
    return OnWindow(args, context, Value::Integer(0), [&](SimulatedDesktop& world, SandboxWindowSpec& window) {
        return Value::Integer(pick(world.EffectiveRect(window), window));
    });
}

// A text of the window, empty with no window.
BuiltinResult ReadText(std::span<const Value> args, ExecutionContext& context, std::u16string SandboxWindowSpec::*field) {
    return OnWindow(args, context, Value::Text(std::u16string()),
                    [field](SimulatedDesktop&, SandboxWindowSpec& window) { return Value::Text(window.*field); });
}

// Sets a flag of the window, logging its state only when that changed it.
void SetFlag(SimulatedDesktop& world, SandboxWindowSpec& window, bool SandboxWindowSpec::*flag, bool value) {
    if (window.*flag == value) return;
    window.*flag = value;
    world.LogWindowState(window);
}

// The work-area edges as 64-bit numbers, so the right and bottom edges cannot wrap.
struct Area {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

Area WorkEdges(const SimulatedDesktop& world, const SandboxWindowSpec& window) {
    const WindowRect work = world.WorkAreaOf(window);
    return Area{work.x, work.y, std::int64_t{work.x} + work.width, std::int64_t{work.y} + work.height};
}

// The corner that brings a rectangle of that size inside the area; a larger one lines up with the left
// or top edge.
std::int32_t SlideInto(std::int64_t position, std::int64_t low, std::int64_t high, std::int64_t size) {
    return Saturate32(std::max(low, std::min(position, high - size)));
}

// The linguistic, case-insensitive search of the title and class-name builtins. An empty part is in
// every text; an empty text holds no non-empty part.
bool TextContains(std::u16string_view text, std::u16string_view part) {
    if (part.empty()) return true;
    if (text.empty()) return false;
    return CurrentSandboxPlatform().ContainsIgnoringCase(text, part);
}

// The front-most live window whose field holds the text; hidden and minimized windows count.
template <typename Field>
BuiltinResult FindByText(std::span<const Value> args, ExecutionContext& context, Field field) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text}, result);
    if (!world) return result;
    const std::u16string_view part = args[0].AsText();
    for (const std::int32_t id : world->ZOrder()) {
        const SandboxWindowSpec* window = world->FindWindow(id);
        if (window && TextContains(field(*window), part)) return SandboxFinish(result, *world, WindowValue(id));
    }
    return SandboxFinish(result, *world, WindowValue(0));
}

// Refills the run's window list with the live windows, front to back, whose field the pattern matches.
template <typename Field>
BuiltinResult FindAllByRegex(std::span<const Value> args, ExecutionContext& context, base::StringId invalid,
                             Field field) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Text}, result);
    if (!world) return result;
    const std::optional<scripting::CompiledPattern> pattern = scripting::CompileCaselessPattern(args[0].AsText());
    if (!pattern) {
        // The previous list stays, so a script that checks the count can still read it.
        result.Fail(invalid);
        return result;
    }
    context.enumeratedWindows.clear();
    for (const std::int32_t id : world->ZOrder()) {
        const SandboxWindowSpec* window = world->FindWindow(id);
        // A match that hit a limit is no match: a runaway pattern must not list every window.
        if (window && scripting::PatternMatches(*pattern, field(*window)) == scripting::PatternMatch::Matches)
            context.enumeratedWindows.push_back(WindowValue(id).AsWindow());
    }
    return SandboxFinish(result, *world, Value::Integer(static_cast<std::int64_t>(context.enumeratedWindows.size())));
}

// Brings a minimized or maximized window back the way the system would (a minimized one to maximized
// when it was maximized before), logging the change.
void RestoreState(SimulatedDesktop& world, SandboxWindowSpec& window) {
    const WindowState restored = window.state == WindowState::Minimized && window.restoreMaximized
                                     ? WindowState::Maximized
                                     : WindowState::Normal;
    window.restoreMaximized = false;
    if (window.state != restored) {
        window.state = restored;
        world.LogWindowState(window);
    }
}

// Next (+1) or previous (-1) monitor, wrapping; with one monitor the window only comes inside its work area.
BuiltinResult SendToNeighbourMonitor(std::span<const Value> args, ExecutionContext& context, bool next) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Window, TypeCode::Bool}, result);
    if (!world) return result;
    SandboxWindowSpec* window = Target(*world, args[0]);
    const std::size_t count = world->Monitors().size();
    if (!window || count == 0) return SandboxFinish(result, *world, Value::Bool(false));
    const std::size_t current = world->MonitorOfWindow(*window);
    const std::size_t target = next ? (current + 1) % count : (current + count - 1) % count;
    const bool sent = world->SendWindowToMonitor(window->id, target, args[1].AsBool());
    return SandboxFinish(result, *world, Value::Bool(sent));
}

}  // namespace

// --- Stacking and focus ---

BuiltinResult Sb_WindowBringToFront(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        world.RaiseInZOrder(window.id);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowSendToBottom(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        // A topmost window at the bottom would sit below windows it is meant to stay above.
        SetFlag(world, window, &SandboxWindowSpec::topmost, false);
        world.RemoveFromZOrder(window.id);
        world.ZOrder().push_back(window.id);
        world.LogZOrderPosition(window.id);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowSetActive(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        return Value::Bool(world.ActivateWindow(window.id));
    });
}

BuiltinResult Sb_WindowGetActive(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    return SandboxFinish(result, *world, WindowValue(world->ForegroundId()));
}

BuiltinResult Sb_WindowSetTopmost(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(
        args, context, Value::Bool(false),
        [&args](SimulatedDesktop& world, SandboxWindowSpec& window) { return Value::Bool(world.SetWindowTopmost(window.id, args[1].AsBool())); },
        {TypeCode::Window, TypeCode::Bool});
}

BuiltinResult Sb_WindowToggleTopmost(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        return Value::Bool(world.SetWindowTopmost(window.id, !window.topmost));
    });
}

// --- Closing, showing and hiding ---

BuiltinResult Sb_WindowClose(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        window.closed = true;
        world.LogWindowState(window);
        world.RemoveFromZOrder(window.id);
        if (world.ForegroundId() == window.id) world.PickNextForeground(window.id);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowHide(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        // Hiding keeps the focus and the stacking: the real system does not move either.
        SetFlag(world, window, &SandboxWindowSpec::hidden, true);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowShow(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        SetFlag(world, window, &SandboxWindowSpec::hidden, false);
        return Value::Bool(true);
    });
}

// --- Window states ---

BuiltinResult Sb_WindowMaximize(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        if (window.state != WindowState::Maximized) {
            window.state = WindowState::Maximized;
            world.LogWindowState(window);
        }
        window.restoreMaximized = false;
        world.ActivateWindow(window.id);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowMinimize(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        if (window.state != WindowState::Minimized) {
            window.restoreMaximized = window.state == WindowState::Maximized;
            window.state = WindowState::Minimized;
            world.LogWindowState(window);
        }
        // A minimized window cannot keep the focus, whether this call or the request minimized it.
        if (world.ForegroundId() == window.id) world.PickNextForeground(window.id);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowRestore(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        RestoreState(world, window);
        world.ActivateWindow(window.id);
        return Value::Bool(true);
    });
}

BuiltinResult Sb_WindowIsMaximized(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop&, SandboxWindowSpec& window) {
        return Value::Bool(window.state == WindowState::Maximized);
    });
}

BuiltinResult Sb_WindowIsMinimized(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop&, SandboxWindowSpec& window) {
        return Value::Bool(window.state == WindowState::Minimized);
    });
}

BuiltinResult Sb_WindowIsTopmost(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false),
                    [](SimulatedDesktop&, SandboxWindowSpec& window) { return Value::Bool(window.topmost); });
}

BuiltinResult Sb_WindowIsVisible(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false),
                    [](SimulatedDesktop&, SandboxWindowSpec& window) { return Value::Bool(!window.hidden); });
}

BuiltinResult Sb_WindowIsElevated(std::span<const Value> args, ExecutionContext& context) {
    // Simulated windows belong to no process, let alone an elevated one.
    return OnWindow(args, context, Value::Bool(false),
                    [](SimulatedDesktop&, SandboxWindowSpec&) { return Value::Bool(false); });
}

BuiltinResult Sb_WindowIsFullScreen(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        if (window.hidden || window.state != WindowState::Normal || world.Monitors().empty()) return Value::Bool(false);
        // The monitor's whole area, not its work area: a full-screen window covers the taskbar too.
        const SimulatedMonitor& m = world.Monitors()[world.MonitorOfWindow(window)];
        const bool covers = window.x <= m.x && window.y <= m.y &&
                            std::int64_t{window.x} + window.width >= std::int64_t{m.x} + m.width &&
                            std::int64_t{window.y} + window.height >= std::int64_t{m.y} + m.height;
        return Value::Bool(covers);
    });
}

// --- Placement ---

BuiltinResult Sb_WindowMoveTo(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(
        args, context, Value::Bool(false),
        [&args](SimulatedDesktop& world, SandboxWindowSpec& window) {
            return Value::Bool(world.MoveWindowTo(window.id, Low32Of(args[1]), Low32Of(args[2])));
        },
        {TypeCode::Window, TypeCode::Integer, TypeCode::Integer});
}

BuiltinResult Sb_WindowResizeTo(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(
        args, context, Value::Bool(false),
        [&args](SimulatedDesktop& world, SandboxWindowSpec& window) {
            return Value::Bool(world.SetWindowBounds(window.id, window.x, window.y, Low32Of(args[1]), Low32Of(args[2])));
        },
        {TypeCode::Window, TypeCode::Integer, TypeCode::Integer});
}

BuiltinResult Sb_WindowSetBounds(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(
        args, context, Value::Bool(false),
        [&args](SimulatedDesktop& world, SandboxWindowSpec& window) {
            return Value::Bool(world.SetWindowBounds(window.id, Low32Of(args[1]), Low32Of(args[2]), Low32Of(args[3]), Low32Of(args[4])));
        },
        {TypeCode::Window, TypeCode::Integer, TypeCode::Integer, TypeCode::Integer, TypeCode::Integer});
}

BuiltinResult Sb_WindowCenterToScreen(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        // With no monitors the work area is the window's own rectangle, so only a maximized state ends.
        const WindowRect work = world.WorkAreaOf(window);
        const std::int32_t x = Saturate32(std::int64_t{work.x} + (std::int64_t{work.width} - window.width) / 2);
        const std::int32_t y = Saturate32(std::int64_t{work.y} + (std::int64_t{work.height} - window.height) / 2);
        return Value::Bool(world.SetWindowBounds(window.id, x, y, window.width, window.height));
    });
}

BuiltinResult Sb_WindowClipToScreen(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        if (world.Monitors().empty()) return Value::Bool(true);
        const Area a = WorkEdges(world, window);
        std::int64_t x = window.x, y = window.y;
        const std::int64_t w = window.width, h = window.height;
        // A rectangle wholly outside would cut to nothing, so it is first slid in.
        if (x >= a.right || a.left >= x + w || y >= a.bottom || a.top >= y + h) {
            x = std::max(a.left, std::min(x, a.right - w));
            y = std::max(a.top, std::min(y, a.bottom - h));
        }
        const std::int64_t left = std::max(x, a.left);
        const std::int64_t top = std::max(y, a.top);
        const std::int64_t width = std::max<std::int64_t>(std::min(a.right, x + w) - left, 1);
        const std::int64_t height = std::max<std::int64_t>(std::min(a.bottom, y + h) - top, 1);
        return Value::Bool(world.SetWindowBounds(window.id, Saturate32(left), Saturate32(top), Saturate32(width),
                                                 Saturate32(height)));
    });
}

BuiltinResult Sb_WindowEnsureVisible(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        if (world.Monitors().empty()) return Value::Bool(true);
        const Area a = WorkEdges(world, window);
        const std::int32_t x = SlideInto(window.x, a.left, a.right, window.width);
        const std::int32_t y = SlideInto(window.y, a.top, a.bottom, window.height);
        return Value::Bool(world.MoveWindowTo(window.id, x, y));
    });
}

BuiltinResult Sb_WindowFitToScreen(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, Value::Bool(false), [](SimulatedDesktop& world, SandboxWindowSpec& window) {
        if (world.Monitors().empty()) return Value::Bool(true);
        const WindowRect work = world.WorkAreaOf(window);
        return Value::Bool(world.SetWindowBounds(window.id, work.x, work.y, work.width, work.height));
    });
}

BuiltinResult Sb_WindowSnap(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    // The position is judged before the world is looked for, as the real builtin judges it before the
    // window; so the arguments' count and types must be checked here first.
    constexpr TypeCode kParameters[] = {TypeCode::Window, TypeCode::Integer};
    if (args.size() != std::size(kParameters)) {
        scripting::FailArgumentCount(result, static_cast<int>(std::size(kParameters)), static_cast<int>(args.size()));
        return result;
    }
    if (!scripting::CheckArgumentTypes(args, std::span(kParameters), result)) return result;
    // A negative position is a huge unsigned one, outside the table like 12.
    const auto position = static_cast<std::uint64_t>(args[1].AsInteger());
    if (position > scripting::kSnapCenter) {
        result.Fail(base::StringId::SnapPositionInvalid);
        return result;
    }
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Window, TypeCode::Integer}, result);
    if (!world) return result;
    SandboxWindowSpec* window = Target(*world, args[0]);
    if (!window || world->Monitors().empty()) return SandboxFinish(result, *world, Value::Bool(false));

    const Area a = WorkEdges(*world, *window);
    const scripting::ScreenRect work{Saturate32(a.left), Saturate32(a.top), Saturate32(a.right), Saturate32(a.bottom)};
    // Snapping a minimized or maximized window first brings it back and forward, as the system does;
    // a normal window stays where it is in the stacking and the focus.
    if (window->state != WindowState::Normal) {
        RestoreState(*world, *window);
        world->ActivateWindow(window->id);
    }
    const std::optional<scripting::ScreenRect> snapped =
        scripting::SnapRectangle(position, work, window->width, window->height);
    if (position == scripting::kSnapCenter)
        return SandboxFinish(result, *world, Value::Bool(world->MoveWindowTo(window->id, snapped->left, snapped->top)));
    const bool placed = world->SetWindowBounds(window->id, snapped->left, snapped->top, Saturate32(snapped->Width()),
                                               Saturate32(snapped->Height()));
    return SandboxFinish(result, *world, Value::Bool(placed));
}

BuiltinResult Sb_WindowSendToNextMonitor(std::span<const Value> args, ExecutionContext& context) {
    return SendToNeighbourMonitor(args, context, true);
}

BuiltinResult Sb_WindowSendToPreviousMonitor(std::span<const Value> args, ExecutionContext& context) {
    return SendToNeighbourMonitor(args, context, false);
}

// --- Reading the rectangle ---

BuiltinResult Sb_WindowGetX(std::span<const Value> args, ExecutionContext& context) {
    return ReadRect(args, context, [](const WindowRect& rect, const SandboxWindowSpec&) { return rect.x; });
}

BuiltinResult Sb_WindowGetY(std::span<const Value> args, ExecutionContext& context) {
    return ReadRect(args, context, [](const WindowRect& rect, const SandboxWindowSpec&) { return rect.y; });
}

BuiltinResult Sb_WindowGetWidth(std::span<const Value> args, ExecutionContext& context) {
    return ReadRect(args, context, [](const WindowRect& rect, const SandboxWindowSpec&) { return rect.width; });
}

BuiltinResult Sb_WindowGetHeight(std::span<const Value> args, ExecutionContext& context) {
    return ReadRect(args, context, [](const WindowRect& rect, const SandboxWindowSpec&) { return rect.height; });
}

// A simulated window has no frame, so its client area is all of it; a minimized one shows none.
BuiltinResult Sb_WindowGetClientWidth(std::span<const Value> args, ExecutionContext& context) {
    return ReadRect(args, context, [](const WindowRect& rect, const SandboxWindowSpec& window) {
        return window.state == WindowState::Minimized ? 0 : rect.width;
    });
}

BuiltinResult Sb_WindowGetClientHeight(std::span<const Value> args, ExecutionContext& context) {
    return ReadRect(args, context, [](const WindowRect& rect, const SandboxWindowSpec& window) {
        return window.state == WindowState::Minimized ? 0 : rect.height;
    });
}

// --- Texts ---

BuiltinResult Sb_WindowGetTitle(std::span<const Value> args, ExecutionContext& context) {
    return ReadText(args, context, &SandboxWindowSpec::title);
}

BuiltinResult Sb_WindowGetClassName(std::span<const Value> args, ExecutionContext& context) {
    return ReadText(args, context, &SandboxWindowSpec::className);
}

BuiltinResult Sb_WindowGetExecutableName(std::span<const Value> args, ExecutionContext& context) {
    return ReadText(args, context, &SandboxWindowSpec::executableName);
}

BuiltinResult Sb_WindowGetControlText(std::span<const Value> args, ExecutionContext& context) {
    return ReadText(args, context, &SandboxWindowSpec::text);
}

BuiltinResult Sb_WindowSetTitle(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(
        args, context, Value::Bool(false),
        [&args](SimulatedDesktop& world, SandboxWindowSpec& window) { return Value::Bool(world.SetWindowTitle(window.id, args[1].AsText())); },
        {TypeCode::Window, TypeCode::Text});
}

BuiltinResult Sb_WindowTitleContains(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Window, TypeCode::Text}, result);
    if (!world) return result;
    const std::u16string_view part = args[1].AsText();
    // The empty text is in every title, even that of no window.
    if (part.empty()) return SandboxFinish(result, *world, Value::Bool(true));
    const SandboxWindowSpec* window = Target(*world, args[0]);
    return SandboxFinish(result, *world, Value::Bool(window && TextContains(window->title, part)));
}

// --- Finding ---

BuiltinResult Sb_WindowFindByTitle(std::span<const Value> args, ExecutionContext& context) {
    return FindByText(args, context, [](const SandboxWindowSpec& window) -> std::u16string_view { return window.title; });
}

BuiltinResult Sb_WindowFindByClassName(std::span<const Value> args, ExecutionContext& context) {
    return FindByText(args, context,
                      [](const SandboxWindowSpec& window) -> std::u16string_view { return window.className; });
}

BuiltinResult Sb_WindowFindAllByTitleRegex(std::span<const Value> args, ExecutionContext& context) {
    return FindAllByRegex(args, context, base::StringId::WindowTitleRegexInvalid,
                          [](const SandboxWindowSpec& window) -> std::u16string_view { return window.title; });
}

BuiltinResult Sb_WindowFindAllByExecutableRegex(std::span<const Value> args, ExecutionContext& context) {
    return FindAllByRegex(args, context, base::StringId::WindowExecutableRegexInvalid,
                          [](const SandboxWindowSpec& window) -> std::u16string_view { return window.executableName; });
}

BuiltinResult Sb_WindowGetAllTopLevel(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {}, result);
    if (!world) return result;
    context.enumeratedWindows.clear();
    // The z-order holds exactly the live windows, minimized and hidden ones included.
    for (const std::int32_t id : world->ZOrder()) context.enumeratedWindows.push_back(WindowValue(id).AsWindow());
    return SandboxFinish(result, *world, Value::Integer(static_cast<std::int64_t>(context.enumeratedWindows.size())));
}

BuiltinResult Sb_WindowGetEnumeratedAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer}, result);
    if (!world) return result;
    const std::int64_t index = args[0].AsInteger();
    const auto& list = context.enumeratedWindows;
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        return SandboxFinish(result, *world, WindowValue(0));
    return SandboxFinish(result, *world, Value::Window(list[static_cast<std::size_t>(index)]));
}

BuiltinResult Sb_WindowFromPoint(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    SimulatedDesktop* world = SandboxGuard(args, context, {TypeCode::Integer, TypeCode::Integer}, result);
    if (!world) return result;
    return SandboxFinish(result, *world, WindowValue(world->WindowAtPoint(Low32Of(args[0]), Low32Of(args[1]))));
}

// --- Relatives: simulated windows are all top-level, without parents or owners ---

BuiltinResult Sb_WindowGetMovableAncestor(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, WindowValue(0),
                    [](SimulatedDesktop&, SandboxWindowSpec& window) { return WindowValue(window.id); });
}

BuiltinResult Sb_WindowGetOwner(std::span<const Value> args, ExecutionContext& context) {
    return OnWindow(args, context, WindowValue(0), [](SimulatedDesktop&, SandboxWindowSpec&) { return WindowValue(0); });
}

}  // namespace vn::sandbox
