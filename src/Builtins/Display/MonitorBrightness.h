#pragma once
// Monitor names and brightness for the Display builtins: finding a monitor by a saved name, and
// reading or changing its brightness over DDC/CI, falling back to the WMI classes of laptop panels.
// All of it goes through IDisplaySystem, so the rules run on a fake set of monitors in tests.
//
// Thread: any run thread. One process-wide lock puts brightness requests of concurrent runs through
// one at a time.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Builtins/Display/DisplaySystem.h"
#include "Input/MonitorGeometry.h"

namespace vn::scripting {

enum class BrightnessMode { Get, Set, Change };

// A raw reading as a percentage of the monitor's range, rounding half up; 0 for an empty range.
std::int64_t BrightnessPercent(std::int64_t raw, std::int64_t minimum, std::int64_t maximum) noexcept;
// A percentage (0..100) in raw units; the minimum for an empty range.
std::int64_t BrightnessRaw(std::int64_t percent, std::int64_t minimum, std::int64_t maximum) noexcept;
// The target of a set (value) or change (base + value, saturating), clamped to 0..100.
std::int64_t BrightnessTarget(BrightnessMode mode, std::int64_t base, std::int64_t value) noexcept;

// The monitor's display path: its GDI device name compared, ignoring case, with each path's; empty
// texts when none matches or the handle is no longer a monitor.
app::DisplayPathNames FindDisplayPathForMonitor(IDisplaySystem& system, input::MonitorHandle monitor);
// A connected monitor by device path, else (second pass) by friendly name; nothing for an empty name.
std::optional<app::MonitorGeometry> FindMonitorByName(IDisplaySystem& system, std::u16string_view name);

// DDC/CI: the first physical monitor that answers gives the answer; on set and change the others of
// the same monitor are still set, each from its own reading.
std::optional<std::int64_t> MonitorBrightnessDdc(IDisplaySystem& system, input::MonitorHandle monitor,
                                                 BrightnessMode mode, std::int64_t value);
// WMI, for the panel whose instance matches the device path.
std::optional<std::int64_t> WmiBrightness(IDisplaySystem& system, std::u16string_view devicePath,
                                          BrightnessMode mode, std::int64_t value);

// DDC/CI, then WMI, under the brightness lock. A driver can hold a DDC/CI request for long, so the
// lock is waited for in slices that read the run's stop request: a stopped run gives up waiting and
// gets no answer. No answer (not stopped): string 864 on the System stream, naming the builtin and the
// monitor.
std::optional<std::int64_t> ChangeMonitorBrightness(IDisplaySystem& system, input::MonitorHandle monitor,
                                                    BrightnessMode mode, std::int64_t value,
                                                    std::u16string_view builtinName, const std::stop_token& stop);

// Whether a WMI instance name (DISPLAY\ABC1234\5&1a2b3c4d&0&UID4352_0) names the monitor of a device
// path (\\?\DISPLAY#ABC1234#5&1a2b3c4d&0&UID4352#{interface guid}), ignoring case.
bool MatchWmiInstanceToDevicePath(std::u16string_view instanceName, std::u16string_view devicePath) noexcept;

// Strings 864 and 865, formatted from the user's language (English when that template is refused) and
// cut to 2,048 characters.
void PrintDisplayLine(base::StringId id, std::u16string_view first, std::u16string_view second);

}  // namespace vn::scripting
