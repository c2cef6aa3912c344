// The native build's display: no monitor, no pixel and no brightness service.
#include "Builtins/Display/DisplaySystem.h"

namespace vn::scripting {
namespace {

// With no monitor to hand out, ChangeMonitorBrightness gets a null handle from MonitorOfPoint and
// returns before it takes the lock or prints.
class NoDisplay final : public IDisplaySystem {
public:
    std::optional<std::uint32_t> PixelAt(input::ScreenPoint) override { return std::nullopt; }
    input::MonitorHandle MonitorOfPoint(input::ScreenPoint) override { return nullptr; }
    app::MonitorGeometry GeometryOf(input::MonitorHandle) override { return {}; }
    std::vector<app::MonitorGeometry> Monitors() override { return {}; }
    std::vector<app::DisplayPathNames> DisplayPaths() override { return {}; }
    std::u16string GdiDeviceName(input::MonitorHandle) override { return {}; }
    // MonitorBrightnessDdc stops at this answer and never asks for handles.
    bool LoadMonitorConfigurationApi() override { return false; }
    std::vector<PhysicalMonitorHandle> OpenPhysicalMonitors(input::MonitorHandle) override { return {}; }
    // Leaves the caller's list empty, as the Windows implementation does.
    void ClosePhysicalMonitors(std::vector<PhysicalMonitorHandle>& monitors) override { monitors.clear(); }
    std::optional<RawBrightness> ReadBrightness(PhysicalMonitorHandle) override { return std::nullopt; }
    bool WriteBrightness(PhysicalMonitorHandle, std::uint32_t) override { return false; }
    // WmiBrightness takes null as no answer.
    std::unique_ptr<IWmiBrightnessSession> ConnectWmiRoot() override { return nullptr; }
};

}  // namespace

// One object for the process; it has no data members, so concurrent runs share nothing that
// changes.
IDisplaySystem& PlatformDisplaySystem() {
    static NoDisplay display;
    return display;
}

}  // namespace vn::scripting
