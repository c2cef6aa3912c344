/*
 * Answers display queries from containers that a test fills in beforehand, and records closes,
 * accepted writes and WMI connections in the same object for later assertions. Handles are plain
 * numbers cast to pointer types; they serve as map keys and are never dereferenced here. The WMI
 * session holds a reference to the display and reads and changes its panel, so the display must
 * outlive each session it hands out.
 */
#pragma once
// A set of monitors for the Display builtins: geometry, display paths, physical monitors with raw
// brightness readings, and a WMI panel, each recording what was asked of it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Builtins/Display/DisplaySystem.h"
#include "Builtins/Display/MonitorBrightness.h"

namespace vn::scripting::testing {

inline input::MonitorHandle MonitorNumber(std::uintptr_t n) { return reinterpret_cast<input::MonitorHandle>(n); }
inline PhysicalMonitorHandle PhysicalNumber(std::uintptr_t n) { return reinterpret_cast<PhysicalMonitorHandle>(n); }

class FakeDisplay final : public IDisplaySystem {
public:
    struct Physical {
        std::optional<RawBrightness> reading;
        bool writable = true;
        // Accepted raw values in call order; a refused write leaves no entry.
        std::vector<std::uint32_t> written;
    };
    struct Panel {
        std::u16string instanceName;
        std::optional<std::int64_t> brightness;
        bool settable = true;
    };

    std::vector<app::MonitorGeometry> monitors;            // in monitor order
    std::map<input::MonitorHandle, std::u16string> gdiNames;  // absent: a stale handle
    std::vector<app::DisplayPathNames> paths;
    std::optional<std::uint32_t> pixel;
    bool ddcAvailable = true;
    std::map<input::MonitorHandle, std::vector<std::uintptr_t>> physicalOf;
    std::map<std::uintptr_t, Physical> physical;
    std::vector<std::uintptr_t> closed;
    std::optional<Panel> panel;  // none: ROOT\WMI cannot be reached
    std::vector<std::uint8_t> wmiSets;
    int wmiConnections = 0;
    int wmiReleases = 0;

    std::optional<std::uint32_t> PixelAt(input::ScreenPoint) override { return pixel; }
    // The first monitor containing the point wins. A point outside them all gets the front one,
    // however far away it is, so the order of the list matters. Null comes back only when there
    // are no monitors.
    input::MonitorHandle MonitorOfPoint(input::ScreenPoint point) override {
        if (monitors.empty()) return nullptr;
        for (const auto& m : monitors)
            if (m.full.Contains(point)) return m.monitor;
        return monitors.front().monitor;
    }
    app::MonitorGeometry GeometryOf(input::MonitorHandle monitor) override {
        for (const auto& m : monitors)
            if (m.monitor == monitor) return m;
        // An unknown handle yields a value-initialised geometry, not an error.
        return {};
    }
    std::vector<app::MonitorGeometry> Monitors() override { return monitors; }
    std::vector<app::DisplayPathNames> DisplayPaths() override { return paths; }
    std::u16string GdiDeviceName(input::MonitorHandle monitor) override {
        const auto found = gdiNames.find(monitor);
        return found == gdiNames.end() ? std::u16string() : found->second;
    }
    bool LoadMonitorConfigurationApi() override { return ddcAvailable; }
    std::vector<PhysicalMonitorHandle> OpenPhysicalMonitors(input::MonitorHandle monitor) override {
        std::vector<PhysicalMonitorHandle> handles;
        // Indexing the map adds an empty entry for an unknown monitor, so the result is then an
        // empty list.
        for (std::uintptr_t n : physicalOf[monitor]) handles.push_back(PhysicalNumber(n));
        return handles;
    }
    // Notes each handle, then empties the caller's vector, so closing the same vector twice
    // records its handles once.
    void ClosePhysicalMonitors(std::vector<PhysicalMonitorHandle>& handles) override {
        for (PhysicalMonitorHandle h : handles) closed.push_back(reinterpret_cast<std::uintptr_t>(h));
        handles.clear();
    }
    std::optional<RawBrightness> ReadBrightness(PhysicalMonitorHandle handle) override {
        return physical[reinterpret_cast<std::uintptr_t>(handle)].reading;
    }
    bool WriteBrightness(PhysicalMonitorHandle handle, std::uint32_t raw) override {
        // A handle with no entry gets a default one here, which is writable and has no reading.
        Physical& p = physical[reinterpret_cast<std::uintptr_t>(handle)];
        if (!p.writable) return false;
        p.written.push_back(raw);
        // Later reads see the new value, but a monitor without a reading stays unreadable even
        // after a successful write.
        if (p.reading) p.reading->current = raw;
        return true;
    }
    std::unique_ptr<IWmiBrightnessSession> ConnectWmiRoot() override;
};

class FakeWmiSession final : public IWmiBrightnessSession {
public:
    explicit FakeWmiSession(FakeDisplay& display) : display_(display) { ++display_.wmiConnections; }
    ~FakeWmiSession() override { ++display_.wmiReleases; }
    std::optional<std::int64_t> Query(std::u16string_view path) override {
        if (!Matches(path)) return std::nullopt;
        return display_.panel->brightness;
    }
    bool Set(std::u16string_view path, std::uint8_t percent) override {
        if (!Matches(path) || !display_.panel->settable) return false;
        display_.wmiSets.push_back(percent);
        display_.panel->brightness = percent;
        return true;
    }

private:
    bool Matches(std::u16string_view path) const;
    FakeDisplay& display_;
};

inline bool FakeWmiSession::Matches(std::u16string_view path) const {
    // The panel is checked on every call, so Query and Set may dereference it after a match, even
    // if a test removed it after connecting.
    return display_.panel && MatchWmiInstanceToDevicePath(display_.panel->instanceName, path);
}

// Defined after FakeWmiSession because make_unique needs the complete type. Without a panel no
// session is built, so wmiConnections stays as it was.
inline std::unique_ptr<IWmiBrightnessSession> FakeDisplay::ConnectWmiRoot() {
    if (!panel) return nullptr;
    return std::make_unique<FakeWmiSession>(*this);
}

}  // namespace vn::scripting::testing
