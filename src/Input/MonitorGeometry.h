#pragma once
// Monitor and DPI facts as plain values, and the arithmetic on them that needs no system call: the
// stable order of monitors and the conversion between two DPI values. The queries that fill them are
// in Input/Win32/MonitorQueries.h.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Input/ScreenGeometry.h"
#include "Input/WindowHandle.h"

namespace vn::app {

struct MonitorGeometry {
    input::MonitorHandle monitor = nullptr;
    input::ScreenRect full;
    input::ScreenRect work;
    std::uint32_t dpi = 96;

    bool operator==(const MonitorGeometry&) const = default;
};

// One active display path: the source's GDI device name (as the monitor information reports it), the
// monitor's device path (stable across restarts, fit to be saved) and its friendly (model) name.
struct DisplayPathNames {
    std::u16string gdiDeviceName;
    std::u16string devicePath;
    std::u16string friendlyName;

    bool operator==(const DisplayPathNames&) const = default;
};

struct ClientOrigin {
    input::ScreenPoint origin;  // the client area's top-left corner on the screen
    std::uint32_t windowDpi = 96;
    std::uint32_t monitorDpi = 96;
    int direction = 1;  // -1 for a right-to-left layout

    bool operator==(const ClientOrigin&) const = default;
};

// Left to right by the full rectangle's left edge, then top to bottom; stable among equals.
void SortMonitorsByPosition(std::vector<MonitorGeometry>& monitors);

// A point or size packed as x (width) in the low 32 bits and y (height) in the high 32 bits.
std::uint64_t PackPoint(std::int32_t x, std::int32_t y);
input::ScreenPoint UnpackPoint(std::uint64_t packed);

// Each half converted from `fromDpi` to `toDpi`; the value unchanged when either DPI is 0 or both are
// equal.
std::uint64_t ScaleByDpi(std::uint64_t packed, std::uint32_t fromDpi, std::uint32_t toDpi);

// The monitor names a display path table gives, as FindMonitorForDisplayName searches them: for each
// monitor's GDI device name (empty: skipped), in order, the first path with that device name (ordinal,
// ignoring case) whose device path (or friendly name) equals `wanted` ignoring case. The index of the
// monitor, or nothing. An empty path field never matches.
std::optional<std::size_t> MatchDisplayName(std::span<const std::u16string> monitorDeviceNames,
                                            std::span<const DisplayPathNames> paths, std::u16string_view wanted,
                                            bool byDevicePath);

}  // namespace vn::app
