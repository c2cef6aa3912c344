// The monitor queries of a dry run answer from the world's monitors instead of the real display
// configuration, and WindowSendToMonitorName moves a simulated window onto one of them. A simulated
// monitor is known by the device path "SANDBOX\SCREEN<n>" (n from 1) and by the name the request gave
// it, which stands for the model name. The queries change nothing and log nothing.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "Base/Text/OrdinalCase.h"
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinResult;
using scripting::EnumeratedMonitor;
using scripting::ExecutionContext;
using scripting::TypeCode;
using scripting::Value;

// Only the DPI query by point falls back to this value; the enumerated DPI query answers 0 for an
// index it cannot use.
constexpr std::int64_t kDpiWithoutMonitors = 96;

// Both EdgeOf overloads switch over this type, so a new value needs a case in each; without one it
// would fall through to their final 0.
enum class Edge : std::uint8_t { Left, Top, Width, Height };
enum class Naming : std::uint8_t { DevicePath, OwnName };

// The index counts from 0 and the path from 1, so index 0 gives "SANDBOX\SCREEN1". The digits are
// ASCII, which is why widening them one by one yields correct UTF-16.
std::u16string DevicePathOf(std::size_t index) {
    const std::string number = std::to_string(index + 1);
    return u"SANDBOX\\SCREEN" + std::u16string(number.begin(), number.end());
}

// Device paths first, so a monitor whose own name is another's path cannot shadow it; then the names
// the request gave, where there are any.
std::optional<std::size_t> FindMonitorByName(const SimulatedDesktop& world, std::u16string_view name) {
    // An empty name means no monitor. A monitor without a name of its own is also skipped in the
    // second loop, so it can be found by its path alone.
    if (name.empty()) return std::nullopt;
    const auto& monitors = world.Monitors();
    // With two monitors, the first of them named "SANDBOX\SCREEN2", a search for that text finds
    // index 1 here and never gets to the names. Where two monitors share a name, the lower index
    // wins.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (base::EqualsOrdinalIgnoreCase(DevicePathOf(i), name)) return i;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (!monitors[i].name.empty() && base::EqualsOrdinalIgnoreCase(monitors[i].name, name)) return i;
    return std::nullopt;
}

// Script integers have 64 bits and the world's coordinates 32. They are saturated, so a point far
// outside stays far outside: 5,000,000,000 becomes 2,147,483,647 instead of wrapping round to
// 705,032,704.
std::optional<std::size_t> MonitorAt(const SimulatedDesktop& world, const Value& x, const Value& y) {
    // Without monitors MonitorAtPoint has nothing to choose from, so it is not asked. The callers
    // turn the missing index into 0, an empty text or kDpiWithoutMonitors.
    if (world.Monitors().empty()) return std::nullopt;
    return world.MonitorAtPoint(Saturate32(x.AsInteger()), Saturate32(y.AsInteger()));
}

std::int64_t EdgeOf(const SimulatedMonitor& monitor, bool workArea, Edge edge) {
    switch (edge) {
    case Edge::Left: return workArea ? monitor.workX : monitor.x;
    case Edge::Top: return workArea ? monitor.workY : monitor.y;
    case Edge::Width: return workArea ? monitor.workWidth : monitor.width;
    case Edge::Height: return workArea ? monitor.workHeight : monitor.height;
    }
    // The switch covers the four edges; this line only gives a value outside the enum a defined
    // answer.
    return 0;
}

// The snapshot's counterpart of the overload above. A world monitor stores its size, but a
// snapshot rectangle stores right and bottom, so width and height are worked out here.
std::int64_t EdgeOf(const EnumeratedMonitor::Rect& rect, Edge edge) {
    switch (edge) {
    case Edge::Left: return rect.left;
    case Edge::Top: return rect.top;
    // One side is widened before the subtraction because the difference of two 32-bit edges may
    // need more than 32 bits: 2,147,483,647 minus -2,147,483,648 is 4,294,967,295.
    case Edge::Width: return std::int64_t{rect.right} - rect.left;
    case Edge::Height: return std::int64_t{rect.bottom} - rect.top;
    }
    return 0;
}

// The index must already lie inside the world's list, which is not checked again here. An own name
// may be empty when the request gave none; a device path is never empty.
std::u16string NameOf(const SimulatedDesktop& world, std::size_t index, Naming naming) {
    return naming == Naming::DevicePath ? DevicePathOf(index) : world.Monitors()[index].name;
}

// The snapshot index when it is inside the snapshot (and, with `inWorld`, inside the world's list too).
std::optional<std::size_t> EnumeratedIndex(const SimulatedDesktop& world, const ExecutionContext& context,
                                           const Value& index, bool inWorld) {
    // Negative indexes are refused first, so the casts to an unsigned type below see only values
    // they leave unchanged.
    const std::int64_t i = index.AsInteger();
    if (i < 0 || static_cast<std::uint64_t>(i) >= context.enumeratedMonitors.size()) return std::nullopt;
    // The snapshot lives in the context and the world keeps its own list, so an index good for one
    // need not be good for the other. Callers that go on to read world.Monitors() must pass
    // inWorld as true.
    if (inWorld && static_cast<std::uint64_t>(i) >= world.Monitors().size()) return std::nullopt;
    return static_cast<std::size_t>(i);
}

// Answers from the snapshot that Sb_DisplayMonitorEnumerateAll stores in the context, so a script
// has to enumerate first; with an empty snapshot any index answers 0. A 0 may also be a genuine
// coordinate, so it does not prove a bad index.
BuiltinResult EnumeratedEdge(std::span<const Value> args, ExecutionContext& context, Edge edge) {
    return OnWorld(args, context, {TypeCode::Integer, TypeCode::Bool}, [&](SimulatedDesktop& world) {
        const auto index = EnumeratedIndex(world, context, args[0], false);
        if (!index) return Value::Integer(0);
        const EnumeratedMonitor& entry = context.enumeratedMonitors[*index];
        return Value::Integer(EdgeOf(args[1].AsBool() ? entry.workArea : entry.monitorRect, edge));
    });
}

// The snapshot entries are filled without names, so the name is read from the world under the same
// index. That is why the index is checked against both lists.
BuiltinResult EnumeratedName(std::span<const Value> args, ExecutionContext& context, Naming naming) {
    return OnWorld(args, context, {TypeCode::Integer}, [&](SimulatedDesktop& world) {
        const auto index = EnumeratedIndex(world, context, args[0], true);
        return Value::Text(index ? NameOf(world, *index, naming) : std::u16string());
    });
}

// The point selects the monitor and the Bool chooses between work area and full rectangle. Unlike
// EnumeratedEdge, this reads the world directly and needs no enumeration beforehand.
BuiltinResult EdgeFromPoint(std::span<const Value> args, ExecutionContext& context, Edge edge) {
    return OnWorld(args, context, {TypeCode::Integer, TypeCode::Integer, TypeCode::Bool}, [&](SimulatedDesktop& world) {
        const auto index = MonitorAt(world, args[0], args[1]);
        return Value::Integer(index ? EdgeOf(world.Monitors()[*index], args[2].AsBool(), edge) : 0);
    });
}

BuiltinResult NameFromPoint(std::span<const Value> args, ExecutionContext& context, Naming naming) {
    return OnWorld(args, context, {TypeCode::Integer, TypeCode::Integer}, [&](SimulatedDesktop& world) {
        const auto index = MonitorAt(world, args[0], args[1]);
        return Value::Text(index ? NameOf(world, *index, naming) : std::u16string());
    });
}

// The name may be a device path or an own name, as FindMonitorByName resolves it. An unknown name
// answers 0 and does not fail the call.
BuiltinResult EdgeFromName(std::span<const Value> args, ExecutionContext& context, Edge edge) {
    return OnWorld(args, context, {TypeCode::Text, TypeCode::Bool}, [&](SimulatedDesktop& world) {
        const auto index = FindMonitorByName(world, args[0].AsText());
        return Value::Integer(index ? EdgeOf(world.Monitors()[*index], args[1].AsBool(), edge) : 0);
    });
}

}  // namespace

// Replaces the context's whole snapshot and answers the number of entries. Because entries are
// added in the world's order, a snapshot index and a world index name the same monitor, which the
// name and DPI queries rely on.
BuiltinResult Sb_DisplayMonitorEnumerateAll(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {}, [&](SimulatedDesktop& world) {
        // The world's order, unsorted; no handle, since these monitors have none.
        context.enumeratedMonitors.clear();
        for (const SimulatedMonitor& monitor : world.Monitors()) {
            EnumeratedMonitor entry;
            // Right and bottom are summed in 64 bits and then saturated. With x = 2,147,483,000
            // and width 1,920 the sum exceeds the 32-bit range, so right becomes 2,147,483,647 and
            // the width read back from the snapshot is 647.
            entry.monitorRect = {monitor.x, monitor.y, Saturate32(std::int64_t{monitor.x} + monitor.width),
                                 Saturate32(std::int64_t{monitor.y} + monitor.height)};
            entry.workArea = {monitor.workX, monitor.workY, Saturate32(std::int64_t{monitor.workX} + monitor.workWidth),
                              Saturate32(std::int64_t{monitor.workY} + monitor.workHeight)};
            entry.dpi = static_cast<std::uint32_t>(monitor.dpi);
            context.enumeratedMonitors.push_back(entry);
        }
        return Value::Integer(static_cast<std::int64_t>(context.enumeratedMonitors.size()));
    });
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedXAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedEdge(args, context, Edge::Left);
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedYAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedEdge(args, context, Edge::Top);
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedWidthAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedEdge(args, context, Edge::Width);
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedHeightAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedEdge(args, context, Edge::Height);
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedDpiAt(std::span<const Value> args, ExecutionContext& context) {
    // Reads the world's DPI, not the entry's, hence the check against both lists. An index outside
    // either answers 0.
    return OnWorld(args, context, {TypeCode::Integer}, [&](SimulatedDesktop& world) {
        const auto index = EnumeratedIndex(world, context, args[0], true);
        return Value::Integer(index ? world.Monitors()[*index].dpi : 0);
    });
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedDevicePathAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedName(args, context, Naming::DevicePath);
}

BuiltinResult Sb_DisplayMonitorGetEnumeratedFriendlyNameAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedName(args, context, Naming::OwnName);
}

BuiltinResult Sb_DisplayMonitorGetRectXFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromPoint(args, context, Edge::Left);
}

BuiltinResult Sb_DisplayMonitorGetRectYFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromPoint(args, context, Edge::Top);
}

BuiltinResult Sb_DisplayMonitorGetRectWidthFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromPoint(args, context, Edge::Width);
}

BuiltinResult Sb_DisplayMonitorGetRectHeightFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromPoint(args, context, Edge::Height);
}

BuiltinResult Sb_DisplayMonitorGetDpiFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Integer, TypeCode::Integer}, [&](SimulatedDesktop& world) {
        const auto index = MonitorAt(world, args[0], args[1]);
        // A script that divides by the DPI or scales with it still gets a usable number when the
        // world has no monitors.
        return Value::Integer(index ? world.Monitors()[*index].dpi : kDpiWithoutMonitors);
    });
}

BuiltinResult Sb_DisplayMonitorGetDevicePathFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return NameFromPoint(args, context, Naming::DevicePath);
}

BuiltinResult Sb_DisplayMonitorGetFriendlyNameFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return NameFromPoint(args, context, Naming::OwnName);
}

BuiltinResult Sb_DisplayMonitorExistsByName(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Text}, [&](SimulatedDesktop& world) {
        return Value::Bool(FindMonitorByName(world, args[0].AsText()).has_value());
    });
}

BuiltinResult Sb_DisplayMonitorGetRectXFromName(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromName(args, context, Edge::Left);
}

BuiltinResult Sb_DisplayMonitorGetRectYFromName(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromName(args, context, Edge::Top);
}

BuiltinResult Sb_DisplayMonitorGetRectWidthFromName(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromName(args, context, Edge::Width);
}

BuiltinResult Sb_DisplayMonitorGetRectHeightFromName(std::span<const Value> args, ExecutionContext& context) {
    return EdgeFromName(args, context, Edge::Height);
}

BuiltinResult Sb_WindowSendToMonitorName(std::span<const Value> args, ExecutionContext& context) {
    return OnWorld(args, context, {TypeCode::Window, TypeCode::Text, TypeCode::Bool}, [&](SimulatedDesktop& world) {
        const std::int32_t id = WindowIdOf(args[0]);
        // The id has to be non-zero and still known to the world. A lost window and an unknown
        // monitor both answer false instead of failing the call, and in either case nothing is
        // moved.
        if (id == 0 || !world.FindWindow(id)) return Value::Bool(false);
        const auto monitor = FindMonitorByName(world, args[1].AsText());
        if (!monitor) return Value::Bool(false);
        return Value::Bool(world.SendWindowToMonitor(id, *monitor, args[2].AsBool()));
    });
}

}  // namespace vn::sandbox
