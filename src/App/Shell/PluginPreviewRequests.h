#pragma once
// The decisions behind the configuration window's plugin preview and style demo, and behind a script's
// style selection: who may be previewed, what the sample shows, and how a selection changes the
// settings. The controller carries them out on the main thread.
//
// Thread: any (pure functions over copies).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Plugins/Presentation/PluginPreviewSession.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app {

// What the configuration window is told about a preview or style demo request.
enum class PluginPreviewCode : std::uint32_t {
    Started = 0,
    NoSuchPlugin = 1,
    NotConnected = 2,
    // The plugin holds none of the needed capabilities, the roles are out of range, the rectangle lies
    // on no monitor, or the plugin refused.
    Invalid = 3,
    // A macro recording is active or about to start, or training mode is active.
    Busy = 4,
};

struct PluginPreviewBusyState {
    bool recording = false;
    bool recordingPending = false;
    bool training = false;
};

struct PluginPreviewCheck {
    std::optional<PluginPreviewCode> decided;  // none: the request may go on
    std::uint32_t capabilities = 0;            // the plugin's, when not decided
};

PluginPreviewCheck CheckPluginPreviewRequest(const PluginPreviewBusyState& busy, const std::vector<PluginListEntry>& plugins,
                                             std::string_view pluginIdUtf8);

// The first draw button's trail (the right button when none is configured).
struct PreviewTrail {
    config::ButtonNumber button = config::kButtonRight;
    std::uint32_t colorArgb = 0;
    std::int32_t widthPx = 1;
};
PreviewTrail PreviewTrailFor(const config::Settings& settings);

// The sample trail, hint and message: the asked style, else the one stored for the plugin.
PluginPreviewSamples BuildPluginPreviewSamples(const config::Settings& settings, std::string_view pluginIdUtf8,
                                               std::optional<std::uint32_t> style);

// A style demo needs the Styles capability and every asked role (1 to 7) on a rectangle some monitor
// touches; none when it may start.
std::optional<PluginPreviewCode> StyleDemoRefusal(std::uint32_t capabilities, std::uint8_t roles, bool rectangleOnAMonitor);

// Whether selecting the style changes anything: the plugin id is not empty and the style is not the one
// already stored.
bool ChangesRendererStyle(const config::Settings& settings, std::string_view pluginIdUtf8, std::uint32_t style);
// Stores the selection for the plugin (0 removes the entry); false, changing nothing, when it would not
// change anything.
bool SelectRendererStyle(config::Settings& settings, std::string_view pluginIdUtf8, std::uint32_t style);

}  // namespace vn::app
