/*
 * Turns a brightness request into a monitor's raw units and carries it out, over DDC/CI first and
 * over WMI when no physical monitor gave an answer. ChangeMonitorBrightness ties the steps
 * together and holds the lock across both attempts, while the arithmetic functions keep no state
 * and meet in percent. An empty optional travels up as "no answer" and becomes a printed line only
 * at the top. The name lookups use the same display system but take no lock.
 */
#include "Builtins/Display/MonitorBrightness.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/OrdinalCase.h"
#include "Base/Text/PrintfFormat.h"

namespace vn::scripting {
namespace {

constexpr std::size_t kLongestLine = 2048;
// The longest a waiting run goes without looking at its stop request.
constexpr auto kLockSlice = std::chrono::milliseconds(50);

// The function-local static is built on first use, under the language's own guard against
// concurrent callers. It is a timed mutex because the wait has to be cut into slices.
std::timed_mutex& BrightnessLock() {
    static std::timed_mutex lock;
    return lock;
}

// A sum can overflow only when both numbers have the same sign, so the sign of b alone tells which
// limit to return. Base 40 plus the largest 64-bit value gives that largest value, which
// BrightnessTarget clamps to 100; a wrapped sum would be negative and end as 0.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                         : std::numeric_limits<std::int64_t>::min();
    return sum;
}

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// The text up to the next separator, and the rest after it; nothing when the separator is missing.
std::optional<std::u16string_view> TakeSegment(std::u16string_view& rest, char16_t separator) noexcept {
    const std::size_t at = rest.find(separator);
    // Without a separator, rest is left as it was. The returned view points into the caller's
    // text.
    if (at == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view segment = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return segment;
}

}  // namespace

std::int64_t BrightnessPercent(std::int64_t raw, std::int64_t minimum, std::int64_t maximum) noexcept {
    // Also keeps the division below from dividing by zero.
    if (minimum >= maximum) return 0;
    // The raw values come from 32-bit readings, so the range times 100 stays far inside 64 bits.
    const std::int64_t range = maximum - minimum;
    const std::int64_t clamped = std::clamp(raw, minimum, maximum);
    // Adding half the range before dividing rounds to the nearest percent: raw 2 in 0..3 gives
    // (200 + 1) / 3 = 67.
    return ((clamped - minimum) * 100 + range / 2) / range;
}

std::int64_t BrightnessRaw(std::int64_t percent, std::int64_t minimum, std::int64_t maximum) noexcept {
    if (minimum >= maximum) return minimum;
    // The 50 rounds to the nearest raw unit: 50 percent of 0..3 gives (150 + 50) / 100 = 2.
    // Reading 2 back gives 67 percent, so a coarse range does not return the percentage that was
    // asked for.
    return minimum + ((maximum - minimum) * std::clamp<std::int64_t>(percent, 0, 100) + 50) / 100;
}

std::int64_t BrightnessTarget(BrightnessMode mode, std::int64_t base, std::int64_t value) noexcept {
    const std::int64_t target = mode == BrightnessMode::Change ? SaturatingAdd(base, value) : value;
    return std::clamp<std::int64_t>(target, 0, 100);
}

app::DisplayPathNames FindDisplayPathForMonitor(IDisplaySystem& system, input::MonitorHandle monitor) {
    if (monitor == nullptr) return {};
    const std::u16string deviceName = system.GdiDeviceName(monitor);
    if (deviceName.empty()) return {};
    // The loop variable is a non-const reference so that the matching entry can be moved out of
    // the temporary list, which lives until the loop ends.
    for (app::DisplayPathNames& path : system.DisplayPaths()) {
        if (base::EqualsOrdinalIgnoreCase(path.gdiDeviceName, deviceName)) return std::move(path);
    }
    return {};
}

std::optional<app::MonitorGeometry> FindMonitorByName(IDisplaySystem& system, std::u16string_view name) {
    if (name.empty()) return std::nullopt;
    const std::vector<app::DisplayPathNames> paths = system.DisplayPaths();
    const std::vector<app::MonitorGeometry> monitors = system.Monitors();
    std::vector<std::u16string> deviceNames;
    deviceNames.reserve(monitors.size());
    // Kept in step with monitors, one name per entry and empty ones included, because the index
    // found below is used on monitors.
    for (const app::MonitorGeometry& monitor : monitors) deviceNames.push_back(system.GdiDeviceName(monitor.monitor));
    // The device path pass covers the whole list before friendly names are tried, so a friendly
    // name never wins over a device path match.
    for (const bool byDevicePath : {true, false}) {
        if (const auto index = app::MatchDisplayName(deviceNames, paths, name, byDevicePath)) return monitors[*index];
    }
    return std::nullopt;
}

std::optional<std::int64_t> MonitorBrightnessDdc(IDisplaySystem& system, input::MonitorHandle monitor,
                                                 BrightnessMode mode, std::int64_t value) {
    if (!system.LoadMonitorConfigurationApi()) return std::nullopt;
    std::vector<PhysicalMonitorHandle> physical = system.OpenPhysicalMonitors(monitor);
    std::optional<std::int64_t> answer;
    for (PhysicalMonitorHandle handle : physical) {
        const std::optional<RawBrightness> reading = system.ReadBrightness(handle);
        // A physical monitor that gives no reading is passed over; the next one may still answer.
        if (!reading) continue;
        const std::int64_t minimum = reading->minimum;
        const std::int64_t current = reading->current;
        const std::int64_t maximum = reading->maximum;
        const std::int64_t percent = BrightnessPercent(current, minimum, maximum);
        if (mode == BrightnessMode::Get) {
            answer = percent;
            // Leaves the loop instead of returning, so that the handles are still closed below.
            break;
        }
        std::int64_t raw = BrightnessRaw(BrightnessTarget(mode, percent, value), minimum, maximum);
        // Range 0..10 at 5 with a change of +3: the target is 53 percent, which rounds back to raw
        // 5, so 6 is written and 60 is the answer. At the end of the range nothing moves, and a
        // change of 0 writes the same value again.
        if (mode == BrightnessMode::Change && raw == current && value != 0) {
            // A coarse monitor rounds a small step back to where it was: move one raw unit instead.
            if (value > 0 && current < maximum) raw = current + 1;
            else if (value < 0 && current > minimum) raw = current - 1;
        }
        // Keeps the cast to 32 bits below from losing anything.
        if (raw < 0 || raw > std::numeric_limits<std::uint32_t>::max()) continue;
        if (!system.WriteBrightness(handle, static_cast<std::uint32_t>(raw))) continue;
        // Computed from the raw value written, not from the percentage asked for; later monitors
        // do not replace it.
        if (!answer) answer = BrightnessPercent(raw, minimum, maximum);
    }
    if (!physical.empty()) system.ClosePhysicalMonitors(physical);
    return answer;
}

std::optional<std::int64_t> WmiBrightness(IDisplaySystem& system, std::u16string_view devicePath,
                                          BrightnessMode mode, std::int64_t value) {
    const std::unique_ptr<IWmiBrightnessSession> session = system.ConnectWmiRoot();
    if (!session) return std::nullopt;
    std::optional<std::int64_t> current;
    // A set needs no starting value, so it does not depend on the query succeeding.
    if (mode != BrightnessMode::Set) {
        const std::optional<std::int64_t> reported = session->Query(devicePath);
        if (!reported) return std::nullopt;
        current = std::clamp<std::int64_t>(*reported, 0, 100);
        if (mode == BrightnessMode::Get) return current;
    }
    const std::int64_t target = BrightnessTarget(mode, current.value_or(0), value);
    // BrightnessTarget has clamped to 0..100, so the value fits in eight bits. The answer is this
    // target; the panel is not read again.
    if (!session->Set(devicePath, static_cast<std::uint8_t>(target))) return std::nullopt;
    return target;
}

std::optional<std::int64_t> ChangeMonitorBrightness(IDisplaySystem& system, input::MonitorHandle monitor,
                                                    BrightnessMode mode, std::int64_t value,
                                                    std::u16string_view builtinName, const std::stop_token& stop) {
    if (monitor == nullptr) return std::nullopt;
    std::optional<std::int64_t> answer;
    {
        std::unique_lock lock(BrightnessLock(), std::defer_lock);
        // The stop request is read only after a slice has passed without the lock, so a free lock
        // is taken at once. Giving up here returns before the message below.
        while (!lock.try_lock_for(kLockSlice)) {
            if (stop.stop_requested()) return std::nullopt;
        }
        answer = MonitorBrightnessDdc(system, monitor, mode, value);
        // A set or change also comes here when each DDC/CI write failed. The lock is still held,
        // so no other request gets between the two attempts.
        if (!answer) {
            const app::DisplayPathNames path = FindDisplayPathForMonitor(system, monitor);
            if (!path.devicePath.empty()) answer = WmiBrightness(system, path.devicePath, mode, value);
        }
    }
    // The lock is released by now, so other runs do not wait for this lookup and the printing.
    if (!answer) {
        const app::DisplayPathNames path = FindDisplayPathForMonitor(system, monitor);
        PrintDisplayLine(base::StringId::MonitorBrightnessNoAnswer, builtinName,
                         path.friendlyName.empty() ? path.devicePath : path.friendlyName);
    }
    return answer;
}

bool MatchWmiInstanceToDevicePath(std::u16string_view instanceName, std::u16string_view devicePath) noexcept {
    // The instance suffix: the last underscore, followed by digits only. Model names can hold
    // underscores themselves (Wine's "Default_Monitor"), so the suffix is taken from the end.
    const std::size_t underscore = instanceName.rfind(u'_');
    // The test for a trailing underscore is needed because all_of is true for an empty range,
    // which would let a name without digits through.
    if (underscore == std::u16string_view::npos || underscore == 0 || underscore + 1 == instanceName.size()) return false;
    if (!std::all_of(instanceName.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, instanceName.end(), IsDigit))
        return false;
    std::u16string_view instance = instanceName.substr(0, underscore);

    constexpr std::u16string_view kPrefix = u"\\\\?\\";
    if (devicePath.size() <= kPrefix.size() || devicePath.substr(0, kPrefix.size()) != kPrefix) return false;
    std::u16string_view path = devicePath.substr(kPrefix.size());

    // Compares three parts pairwise, split at # in the path and at a backslash in the instance:
    // DISPLAY, then the model, then the part left after cutting the suffix. The third path part
    // must still end in #, while the third instance part is all that remains.
    for (int segment = 0; segment < 3; ++segment) {
        const std::optional<std::u16string_view> pathPart = TakeSegment(path, u'#');
        if (!pathPart) return false;
        std::u16string_view instancePart;
        if (segment < 2) {
            const std::optional<std::u16string_view> part = TakeSegment(instance, u'\\');
            if (!part) return false;
            instancePart = *part;
        } else {
            // A further backslash would mean a fourth part, which has no counterpart in the path.
            if (instance.find(u'\\') != std::u16string_view::npos) return false;
            instancePart = instance;
        }
        if (!base::EqualsOrdinalIgnoreCase(*pathPart, instancePart)) return false;
    }
    // Something must follow the third #, where a device path carries its interface guid.
    return !path.empty();
}

void PrintDisplayLine(base::StringId id, std::u16string_view first, std::u16string_view second) {
    // Each argument is cut first so that the formatter, which refuses an over-long result, has room.
    const std::u16string_view a = first.substr(0, kLongestLine);
    const std::u16string_view b = second.substr(0, kLongestLine);
    // Two arguments of full length take 4,096 of these 8,192 characters; the rest is left for the
    // template.
    constexpr std::size_t kRoom = 4 * kLongestLine;
    std::optional<std::u16string> line = base::FormatPrintfText(base::LoadLocalizedString(id, 1024), {a, b}, kRoom);
    if (!line) line = base::FormatPrintfText(base::EnglishText(id), {a, b}, kRoom);
    if (!line) return;
    if (line->size() > kLongestLine) line->resize(kLongestLine);
    base::PrintSystemLine(*line);
}

}  // namespace vn::scripting
