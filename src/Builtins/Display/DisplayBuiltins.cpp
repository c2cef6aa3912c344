// The Display builtins: monitor rectangles, work areas, DPI and names by point, by index into the
// run's snapshot and by saved name; a screen pixel; and monitor brightness. Everything reaches the
// desktop through IDisplaySystem.
#include <cstdint>
#include <optional>
#include <string>

#include "Builtins/Display/DisplaySystem.h"
#include "Builtins/Display/MonitorBrightness.h"
#include "Scripting/Builtins/AnsweredBuiltin.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// Selects one number of a rectangle, so that the builtins by point, by index and by name each need
// a single shared helper for all four.
enum class RectPart { X, Y, Width, Height };
enum class MonitorText { DevicePath, FriendlyName };

// Only the low 32 bits of a coordinate take part.
input::ScreenPoint PointOf(const Value& x, const Value& y) {
    // Values beyond 32 bits wrap: 4294967297 becomes 1 and 4294967295 becomes -1. Negative
    // coordinates within range keep their value.
    return {static_cast<std::int32_t>(x.AsInteger()), static_cast<std::int32_t>(y.AsInteger())};
}

// Takes edges, not sizes, so a left of -1920 and a right of 0 give a width of 1920. The edges are
// widened to 64 bits before the subtraction, because the difference of two 32-bit numbers may not
// fit in 32 bits.
std::int64_t PartOf(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, RectPart part) {
    switch (part) {
    case RectPart::X: return left;
    case RectPart::Y: return top;
    case RectPart::Width: return static_cast<std::int64_t>(right) - left;
    case RectPart::Height: return static_cast<std::int64_t>(bottom) - top;
    }
    // Reached only with a value outside the enum, since the switch covers all four parts.
    return 0;
}

// Unpacks the chosen rectangle into edges, because live geometry and snapshot entries use
// different rectangle types and share only the arithmetic above.
std::int64_t PartOf(const app::MonitorGeometry& geometry, bool workArea, RectPart part) {
    const input::ScreenRect& r = workArea ? geometry.work : geometry.full;
    return PartOf(r.left, r.top, r.right, r.bottom, part);
}

// Gives null for an index outside the snapshot: with two monitors 0 and 1 are found, -1 and 2 are
// not. The pointer leads into the context's vector and dies when Bi_DisplayMonitorEnumerateAll
// replaces the list, so use it within the same call.
const EnumeratedMonitor* EnumeratedMonitorAt(const Value& index, const ExecutionContext& context) {
    const std::int64_t i = index.AsInteger();
    if (i < 0 || static_cast<std::uint64_t>(i) >= context.enumeratedMonitors.size()) return nullptr;
    return &context.enumeratedMonitors[static_cast<std::size_t>(i)];
}

// Returns by value, so the text does not depend on how long the names passed in live.
std::u16string TextOf(const app::DisplayPathNames& names, MonitorText which) {
    return which == MonitorText::DevicePath ? names.devicePath : names.friendlyName;
}

// Needs x and y as the first two arguments. The point builtins share this layout, and whatever
// else they take starts at args[2].
input::MonitorHandle MonitorAt(std::span<const Value> args) {
    return CurrentDisplaySystem().MonitorOfPoint(PointOf(args[0], args[1]));
}

// args[2] chooses the work area instead of the full rectangle. The geometry is asked of the
// display system, not taken from the run's snapshot, so it can differ from what the indexed
// builtins answer.
BuiltinResult MonitorRectPartFromPoint(BuiltinId id, std::span<const Value> args, RectPart part) {
    return Answered(id, args, [&] {
        IDisplaySystem& system = CurrentDisplaySystem();
        return Value::Integer(PartOf(system.GeometryOf(MonitorAt(args)), args[2].AsBool(), part));
    });
}

// Reads the snapshot alone, so a monitor moved since then keeps its old numbers until the next
// enumeration. An index out of range gives 0, which can also be a real X or Y; the count from the
// enumeration tells which indexes exist.
BuiltinResult EnumeratedMonitorRectPart(BuiltinId id, std::span<const Value> args, const ExecutionContext& context,
                                        RectPart part) {
    return Answered(id, args, [&] {
        const EnumeratedMonitor* entry = EnumeratedMonitorAt(args[0], context);
        if (entry == nullptr) return Value::Integer(0);
        const EnumeratedMonitor::Rect& r = args[1].AsBool() ? entry->workArea : entry->monitorRect;
        return Value::Integer(PartOf(r.left, r.top, r.right, r.bottom, part));
    });
}

// The work-area switch is args[1] here, one place earlier than by point, because a name takes one
// argument where a point takes two. The lookup already yields the geometry, so no handle is
// needed. An unknown name gives 0.
BuiltinResult MonitorRectPartFromName(BuiltinId id, std::span<const Value> args, RectPart part) {
    return Answered(id, args, [&] {
        const auto monitor = FindMonitorByName(CurrentDisplaySystem(), args[0].AsText());
        return Value::Integer(monitor ? PartOf(*monitor, args[1].AsBool(), part) : 0);
    });
}

// Goes from point to monitor handle and from the handle to the display path names, of which one is
// picked.
BuiltinResult MonitorTextFromPoint(BuiltinId id, std::span<const Value> args, MonitorText which) {
    return Answered(id, args, [&] {
        IDisplaySystem& system = CurrentDisplaySystem();
        return Value::Text(TextOf(FindDisplayPathForMonitor(system, MonitorAt(args)), which));
    });
}

// The snapshot holds a monitor's handle but not its names, so unlike rectangles and DPI these are
// not frozen at enumeration. An index out of range gives empty text.
BuiltinResult EnumeratedMonitorText(BuiltinId id, std::span<const Value> args, const ExecutionContext& context,
                                    MonitorText which) {
    return Answered(id, args, [&] {
        const EnumeratedMonitor* entry = EnumeratedMonitorAt(args[0], context);
        if (entry == nullptr) return Value::Text(std::u16string());
        // Looked up now: a monitor unplugged since the snapshot has no names any more.
        const auto handle = reinterpret_cast<input::MonitorHandle>(entry->monitor);
        return Value::Text(TextOf(FindDisplayPathForMonitor(CurrentDisplaySystem(), handle), which));
    });
}

// The neutral result of a brightness builtin: false for set, -1 for get and change.
Value BrightnessValue(BrightnessMode mode, const std::optional<std::int64_t>& answer) {
    // For set only the presence of an answer counts, so an answer of 0 is still true. For get and
    // change the number itself is passed on.
    if (mode == BrightnessMode::Set) return Value::Bool(answer.has_value());
    return Value::Integer(answer.value_or(-1));
}

BuiltinResult BrightnessFromPoint(BuiltinId id, std::span<const Value> args, const ExecutionContext& context,
                                  BrightnessMode mode) {
    return Answered(id, args, [&] {
        // Get has no value argument to read, so args[2] must not be touched for it; 0 fills the
        // place.
        const std::int64_t value = mode == BrightnessMode::Get ? 0 : args[2].AsInteger();
        // Widens the name unit by unit. Its begin and end come from separate calls, so BuiltinName
        // has to refer to the same storage each time and not to a fresh string.
        const std::u16string name(BuiltinName(id).begin(), BuiltinName(id).end());
        return BrightnessValue(mode, ChangeMonitorBrightness(CurrentDisplaySystem(), MonitorAt(args), mode, value,
                                                             name, context.stopToken));
    });
}

BuiltinResult BrightnessFromName(BuiltinId id, std::span<const Value> args, const ExecutionContext& context,
                                 BrightnessMode mode) {
    return Answered(id, args, [&] {
        IDisplaySystem& system = CurrentDisplaySystem();
        // The value follows the single name argument, hence args[1] and not args[2] as by point.
        const std::int64_t value = mode == BrightnessMode::Get ? 0 : args[1].AsInteger();
        const std::u16string name(BuiltinName(id).begin(), BuiltinName(id).end());
        const auto monitor = FindMonitorByName(system, args[0].AsText());
        // Unlike the rectangle builtins, which quietly give 0, this prints a line with the
        // builtin's name and the name sought. The script then gets the same neutral result as when
        // the brightness call has no answer.
        if (!monitor) {
            PrintDisplayLine(base::StringId::MonitorNameNotFound, name, args[0].AsText());
            return BrightnessValue(mode, std::nullopt);
        }
        return BrightnessValue(mode, ChangeMonitorBrightness(system, monitor->monitor, mode, value, name,
                                                             context.stopToken));
    });
}

// The braces fill the target by position, so EnumeratedMonitor::Rect has to keep the order left,
// top, right, bottom.
EnumeratedMonitor::Rect ToRect(const input::ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

BuiltinResult Bi_DisplayGetPixelColorFromPoint(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::DisplayGetPixelColorFromPoint, args, [&] {
        const std::optional<std::uint32_t> pixel = CurrentDisplaySystem().PixelAt(PointOf(args[0], args[1]));
        // Colours run from 0 to 16777215, so -1 cannot be mistaken for one.
        if (!pixel) return Value::Integer(-1);
        // The pixel has red in its low byte, while the answer has red in the high one. A pixel of
        // 0x332211 splits into red 0x11, green 0x22 and blue 0x33 and is answered as 0x112233, or
        // 1122867.
        const std::uint32_t red = *pixel & 0xFF, green = (*pixel >> 8) & 0xFF, blue = (*pixel >> 16) & 0xFF;
        return Value::Integer(static_cast<std::int64_t>(red * 65536 + green * 256 + blue));
    });
}

BuiltinResult Bi_DisplayMonitorGetDpiFromPoint(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::DisplayMonitorGetDpiFromPoint, args, [&] {
        IDisplaySystem& system = CurrentDisplaySystem();
        return Value::Integer(system.GeometryOf(MonitorAt(args)).dpi);
    });
}

// In this group and the similar ones below, the id and the part must be changed together: the
// helper cannot notice an id that belongs to another part.
BuiltinResult Bi_DisplayMonitorGetRectXFromPoint(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromPoint(BuiltinId::DisplayMonitorGetRectXFromPoint, args, RectPart::X);
}
BuiltinResult Bi_DisplayMonitorGetRectYFromPoint(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromPoint(BuiltinId::DisplayMonitorGetRectYFromPoint, args, RectPart::Y);
}
BuiltinResult Bi_DisplayMonitorGetRectWidthFromPoint(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromPoint(BuiltinId::DisplayMonitorGetRectWidthFromPoint, args, RectPart::Width);
}
BuiltinResult Bi_DisplayMonitorGetRectHeightFromPoint(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromPoint(BuiltinId::DisplayMonitorGetRectHeightFromPoint, args, RectPart::Height);
}

BuiltinResult Bi_DisplayMonitorGetDevicePathFromPoint(std::span<const Value> args, ExecutionContext&) {
    return MonitorTextFromPoint(BuiltinId::DisplayMonitorGetDevicePathFromPoint, args, MonitorText::DevicePath);
}
BuiltinResult Bi_DisplayMonitorGetFriendlyNameFromPoint(std::span<const Value> args, ExecutionContext&) {
    return MonitorTextFromPoint(BuiltinId::DisplayMonitorGetFriendlyNameFromPoint, args, MonitorText::FriendlyName);
}

// Replaces the run's snapshot and answers its size. The indexed builtins read the list left here,
// with valid indexes from 0 to that count minus 1.
BuiltinResult Bi_DisplayMonitorEnumerateAll(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::DisplayMonitorEnumerateAll, args, [&] {
        // Filled aside and moved in at the end, so an exception on the way leaves the former
        // snapshot whole. Handles are kept as integers, which EnumeratedMonitorText casts back.
        std::vector<EnumeratedMonitor> list;
        for (const app::MonitorGeometry& monitor : CurrentDisplaySystem().Monitors()) {
            list.push_back({reinterpret_cast<std::uintptr_t>(monitor.monitor), ToRect(monitor.full),
                            ToRect(monitor.work), monitor.dpi});
        }
        context.enumeratedMonitors = std::move(list);
        // Counts the context's list, because the local one has been moved from.
        return Value::Integer(static_cast<std::int64_t>(context.enumeratedMonitors.size()));
    });
}

BuiltinResult Bi_DisplayMonitorGetEnumeratedXAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedMonitorRectPart(BuiltinId::DisplayMonitorGetEnumeratedXAt, args, context, RectPart::X);
}
BuiltinResult Bi_DisplayMonitorGetEnumeratedYAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedMonitorRectPart(BuiltinId::DisplayMonitorGetEnumeratedYAt, args, context, RectPart::Y);
}
BuiltinResult Bi_DisplayMonitorGetEnumeratedWidthAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedMonitorRectPart(BuiltinId::DisplayMonitorGetEnumeratedWidthAt, args, context, RectPart::Width);
}
BuiltinResult Bi_DisplayMonitorGetEnumeratedHeightAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedMonitorRectPart(BuiltinId::DisplayMonitorGetEnumeratedHeightAt, args, context, RectPart::Height);
}

// The DPI as it was at enumeration. The 0 for an index out of range is no real DPI, so here it
// does tell a miss.
BuiltinResult Bi_DisplayMonitorGetEnumeratedDpiAt(std::span<const Value> args, ExecutionContext& context) {
    return Answered(BuiltinId::DisplayMonitorGetEnumeratedDpiAt, args, [&] {
        const EnumeratedMonitor* entry = EnumeratedMonitorAt(args[0], context);
        return Value::Integer(entry != nullptr ? entry->dpi : 0);
    });
}

BuiltinResult Bi_DisplayMonitorGetEnumeratedDevicePathAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedMonitorText(BuiltinId::DisplayMonitorGetEnumeratedDevicePathAt, args, context,
                                 MonitorText::DevicePath);
}
BuiltinResult Bi_DisplayMonitorGetEnumeratedFriendlyNameAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedMonitorText(BuiltinId::DisplayMonitorGetEnumeratedFriendlyNameAt, args, context,
                                 MonitorText::FriendlyName);
}

// Uses the same lookup as the other builtins by name, so a script can tell a missing monitor from
// a real 0. The answer holds for this moment only, as a monitor may go before the next call.
BuiltinResult Bi_DisplayMonitorExistsByName(std::span<const Value> args, ExecutionContext&) {
    return Answered(BuiltinId::DisplayMonitorExistsByName, args, [&] {
        return Value::Bool(FindMonitorByName(CurrentDisplaySystem(), args[0].AsText()).has_value());
    });
}

BuiltinResult Bi_DisplayMonitorGetRectXFromName(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromName(BuiltinId::DisplayMonitorGetRectXFromName, args, RectPart::X);
}
BuiltinResult Bi_DisplayMonitorGetRectYFromName(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromName(BuiltinId::DisplayMonitorGetRectYFromName, args, RectPart::Y);
}
BuiltinResult Bi_DisplayMonitorGetRectWidthFromName(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromName(BuiltinId::DisplayMonitorGetRectWidthFromName, args, RectPart::Width);
}
BuiltinResult Bi_DisplayMonitorGetRectHeightFromName(std::span<const Value> args, ExecutionContext&) {
    return MonitorRectPartFromName(BuiltinId::DisplayMonitorGetRectHeightFromName, args, RectPart::Height);
}

// The mode settles both the arguments read and the kind of result: get reads only the point and
// answers a number.
BuiltinResult Bi_DisplayMonitorGetBrightnessFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return BrightnessFromPoint(BuiltinId::DisplayMonitorGetBrightnessFromPoint, args, context, BrightnessMode::Get);
}
// Answers a Bool, where get and change answer an integer.
BuiltinResult Bi_DisplayMonitorSetBrightnessFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return BrightnessFromPoint(BuiltinId::DisplayMonitorSetBrightnessFromPoint, args, context, BrightnessMode::Set);
}
// args[2] is passed on as it stands, without a range check here; the answer is a number, or -1
// when there is none.
BuiltinResult Bi_DisplayMonitorChangeBrightnessFromPoint(std::span<const Value> args, ExecutionContext& context) {
    return BrightnessFromPoint(BuiltinId::DisplayMonitorChangeBrightnessFromPoint, args, context,
                               BrightnessMode::Change);
}
BuiltinResult Bi_DisplayMonitorGetBrightnessFromName(std::span<const Value> args, ExecutionContext& context) {
    return BrightnessFromName(BuiltinId::DisplayMonitorGetBrightnessFromName, args, context, BrightnessMode::Get);
}
BuiltinResult Bi_DisplayMonitorSetBrightnessFromName(std::span<const Value> args, ExecutionContext& context) {
    return BrightnessFromName(BuiltinId::DisplayMonitorSetBrightnessFromName, args, context, BrightnessMode::Set);
}
// Takes the name, then the value. A result of -1 covers both an unknown name and a brightness call
// without an answer; only the first prints its line in BrightnessFromName.
BuiltinResult Bi_DisplayMonitorChangeBrightnessFromName(std::span<const Value> args, ExecutionContext& context) {
    return BrightnessFromName(BuiltinId::DisplayMonitorChangeBrightnessFromName, args, context,
                              BrightnessMode::Change);
}

}  // namespace vn::scripting
