#pragma once
// The desktop as the Display builtins see it: one thin call per system function they use, so that the
// builtins and the brightness rules are portable and can be tested on a fake set of monitors. The
// Windows build answers with the real calls (Win32/Win32DisplaySystem.cpp); the native build has no
// monitor, no pixel and no brightness service (Native/). Tests put their own in place for the whole
// process with ScopedDisplaySystemOverride.
//
// Thread: any run thread, several at once. Implementations hold no state of a run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Input/MonitorGeometry.h"
#include "Input/ScreenGeometry.h"

namespace vn::scripting {

// A physical monitor behind a display monitor, as the monitor-configuration functions hand it out.
using PhysicalMonitorHandle = void*;

// One GetMonitorBrightness reading, in the monitor's own raw units.
struct RawBrightness {
    std::uint32_t minimum = 0;
    std::uint32_t current = 0;
    std::uint32_t maximum = 0;
};

// One connection to the WMI brightness classes of laptop panels; released when destroyed.
class IWmiBrightnessSession {
public:
    virtual ~IWmiBrightnessSession() = default;
    // CurrentBrightness of the instance that matches the device path, as the service reports it.
    virtual std::optional<std::int64_t> Query(std::u16string_view devicePath) = 0;
    // WmiSetBrightness on the matching instance; true when the method call succeeded.
    virtual bool Set(std::u16string_view devicePath, std::uint8_t percent) = 0;
};

class IDisplaySystem {
public:
    virtual ~IDisplaySystem() = default;

    // GetPixel on the screen's DC, as 0x00BBGGRR; nothing without a DC or for CLR_INVALID.
    virtual std::optional<std::uint32_t> PixelAt(input::ScreenPoint point) = 0;

    virtual input::MonitorHandle MonitorOfPoint(input::ScreenPoint point) = 0;  // nearest
    virtual app::MonitorGeometry GeometryOf(input::MonitorHandle monitor) = 0;
    virtual std::vector<app::MonitorGeometry> Monitors() = 0;  // left to right, then top to bottom
    virtual std::vector<app::DisplayPathNames> DisplayPaths() = 0;
    // GetMonitorInfoW's device name; empty for a handle that is no longer a monitor.
    virtual std::u16string GdiDeviceName(input::MonitorHandle monitor) = 0;

    // DDC/CI through the monitor-configuration functions. False when they cannot be had in this
    // process (then every other call below answers nothing).
    virtual bool LoadMonitorConfigurationApi() = 0;
    virtual std::vector<PhysicalMonitorHandle> OpenPhysicalMonitors(input::MonitorHandle monitor) = 0;
    virtual void ClosePhysicalMonitors(std::vector<PhysicalMonitorHandle>& monitors) = 0;
    virtual std::optional<RawBrightness> ReadBrightness(PhysicalMonitorHandle monitor) = 0;
    virtual bool WriteBrightness(PhysicalMonitorHandle monitor, std::uint32_t raw) = 0;

    // ROOT\WMI; null when it cannot be reached.
    virtual std::unique_ptr<IWmiBrightnessSession> ConnectWmiRoot() = 0;
};

// The display system calls go to now: a test's override, else the platform's.
IDisplaySystem& CurrentDisplaySystem();
IDisplaySystem& PlatformDisplaySystem();

class ScopedDisplaySystemOverride {
public:
    explicit ScopedDisplaySystemOverride(IDisplaySystem& system);
    ~ScopedDisplaySystemOverride();
    ScopedDisplaySystemOverride(const ScopedDisplaySystemOverride&) = delete;
    ScopedDisplaySystemOverride& operator=(const ScopedDisplaySystemOverride&) = delete;

private:
    IDisplaySystem* previous_;
};

}  // namespace vn::scripting
