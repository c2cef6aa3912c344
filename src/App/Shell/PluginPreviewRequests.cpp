/*
 * Answers preview and style requests from the values passed in; only SelectRendererStyle changes
 * anything, namely the caller's settings. The request check gives either a refusal or the plugin's
 * capability mask, the kind of mask StyleDemoRefusal tests. The samples join the trail from
 * PreviewTrailFor with a style and localized texts. SelectRendererStyle uses ChangesRendererStyle
 * as its guard, so the two agree on what counts as a change.
 */
#include "App/Shell/PluginPreviewRequests.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;

constexpr int kSampleTextMaxChars = 512;

std::u16string SampleText(base::StringId id) { return base::LoadLocalizedString(id, kSampleTextMaxChars); }

}  // namespace

PluginPreviewCheck CheckPluginPreviewRequest(const PluginPreviewBusyState& busy, const std::vector<PluginListEntry>& plugins,
                                             std::string_view pluginIdUtf8) {
    // Tested before the lookup, so during a recording or training even an unknown plugin id gets
    // Busy.
    if (busy.recording || busy.recordingPending || busy.training) return {PluginPreviewCode::Busy};
    for (const PluginListEntry& plugin : plugins) {
        if (plugin.id != pluginIdUtf8) continue;
        if (!plugin.running) return {PluginPreviewCode::NotConnected};
        return {std::nullopt, plugin.capabilities};
    }
    return {PluginPreviewCode::NoSuchPlugin};
}

PreviewTrail PreviewTrailFor(const config::Settings& settings) {
    PreviewTrail trail;
    // With an empty list the button keeps its default, and colour and width are then looked up for
    // that default.
    if (!settings.general.draw_buttons.empty()) trail.button = settings.general.draw_buttons.front();
    trail.colorArgb = config::TrailColorForButton(settings.gesture_trail, trail.button);
    trail.widthPx = config::TrailWidthForButton(settings.gesture_trail, trail.button);
    return trail;
}

PluginPreviewSamples BuildPluginPreviewSamples(const config::Settings& settings, std::string_view pluginIdUtf8,
                                               std::optional<std::uint32_t> style) {
    const PreviewTrail trail = PreviewTrailFor(settings);
    PluginPreviewSamples samples;
    samples.button = static_cast<std::uint8_t>(trail.button);
    samples.colorArgb = trail.colorArgb;
    samples.widthPx = trail.widthPx;
    // An asked style of 0 counts as asked; only an absent one falls back to the stored style.
    samples.styleValue = static_cast<std::int32_t>(style.value_or(settings.RendererStyleFor(pluginIdUtf8)));
    samples.hintFollowsCursor = settings.hint_window.position == config::HintPosition::FollowCursor;
    samples.heading = SampleText(base::StringId::PluginPreviewGroupLabel);
    samples.actionName = SampleText(base::StringId::PluginPreviewActionLabel);
    samples.detail = SampleText(base::StringId::PluginPreviewNoteLabel);
    samples.message.title = SampleText(base::StringId::PluginPreviewMessageTitle);
    samples.message.message = SampleText(base::StringId::PluginPreviewMessageText);
    return samples;
}

std::optional<PluginPreviewCode> StyleDemoRefusal(std::uint32_t capabilities, std::uint8_t roles, bool rectangleOnAMonitor) {
    if (roles < 1 || roles > 7) return PluginPreviewCode::Invalid;
    // The role bits are compared with the same bits of the capability mask. Roles 5 against a mask
    // holding only bit 1 of them leaves 1, not 5, and is refused.
    if ((capabilities & Bit(Capability::Styles)) == 0 || (capabilities & roles) != roles) return PluginPreviewCode::Invalid;
    if (!rectangleOnAMonitor) return PluginPreviewCode::Invalid;
    return std::nullopt;
}

bool ChangesRendererStyle(const config::Settings& settings, std::string_view pluginIdUtf8, std::uint32_t style) {
    return !pluginIdUtf8.empty() && style != settings.RendererStyleFor(pluginIdUtf8);
}

bool SelectRendererStyle(config::Settings& settings, std::string_view pluginIdUtf8, std::uint32_t style) {
    if (!ChangesRendererStyle(settings, pluginIdUtf8, style)) return false;
    // Style 0 is kept as the absence of an entry, so this function never stores a zero. The lookup
    // may find nothing, and erasing the end iterator would be undefined.
    if (style == 0) {
        if (const auto found = settings.renderer_styles.find(pluginIdUtf8); found != settings.renderer_styles.end())
            settings.renderer_styles.erase(found);
    } else {
        settings.renderer_styles.insert_or_assign(std::string(pluginIdUtf8), style);
    }
    return true;
}

}  // namespace vn::app
