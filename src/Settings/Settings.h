#pragma once
// The whole configuration in memory: one plain value record holding every block and list of
// config.toml. A record is built default, filled by the document reader, repaired by the load-time
// checks and then published as an immutable snapshot; nobody changes a published record. A change
// copies the snapshot, edits the copy and publishes the copy.
//
// Copies are deep, except that the case forms of text-expansion triggers are shared (immutable). A
// moved-from record holds empty texts, lists and maps and is only destroyed or assigned afterwards.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/Action.h"
#include "Settings/ApplicationGroup.h"
#include "Settings/ButtonNumber.h"
#include "Settings/Enumerations.h"
#include "Settings/ExclusionZone.h"
#include "Settings/GeneralSettings.h"
#include "Settings/Gesture.h"
#include "Settings/GlobalEvent.h"
#include "Settings/InputSettings.h"
#include "Settings/PluginRegistration.h"
#include "Settings/PresentationSettings.h"

namespace vn::config {

// The trail choice of one draw button (`button_styles`).
struct ButtonStyle {
    TrailMode trail = TrailMode::Classic;
    std::string renderer;     // the renderer plugin the style belongs to
    std::uint32_t style = 0;  // style id

    bool operator==(const ButtonStyle&) const = default;
};

// How the trail of a stroke is drawn; `style` is 0 unless `mode` is Style.
struct ButtonTrail {
    TrailMode mode = TrailMode::Classic;
    std::uint32_t style = 0;

    bool operator==(const ButtonTrail&) const = default;
};

// Style id 4,294,967,295 (-1) asks the renderer to pick from its shuffle list.
inline constexpr std::uint32_t kShuffleStyleId = 0xFFFFFFFFu;

namespace detail {

// The members, in their fixed order (also the order of construction, copying and moving). Kept apart so
// that Settings can guard its move assignment against self-assignment without listing them again.
struct SettingsMembers {
    GeneralSettings general;
    HintWindowSettings hint_window;
    GestureTrailSettings gesture_trail;
    DisplayMessageSettings display_message;
    GestureMatchingSettings gesture_matching;
    TextExpansionSettings text_expansion;
    AutocorrectSettings autocorrect;
    std::vector<GestureDefinition> gestures;
    std::vector<ApplicationGroup> application_groups;
    std::vector<ActionComment> action_comments;
    std::vector<GestureProfile> gesture_profiles;
    std::vector<GlobalEvent> global_events = [] {  // always 13, entry i of kind i
        std::vector<GlobalEvent> list;
        DefaultGlobalEvents(list);
        return list;
    }();
    std::optional<ActionBody> global_before_action;
    std::optional<ActionBody> global_after_action;
    std::vector<ExclusionZone> exclusion_zones;  // the global list; groups hold their own
    std::vector<PluginRegistration> plugins;
    std::string renderer_plugin;  // id of the plugin that draws styled trails; empty: none
    std::map<std::string, std::uint32_t, std::less<>> renderer_styles;            // renderer -> style id
    std::map<ButtonNumber, ButtonStyle> button_styles;                            // button -> trail choice
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> renderer_shuffle;  // renderer -> style ids
    std::vector<Snippet> snippets;

    bool operator==(const SettingsMembers&) const = default;
};

}  // namespace detail

struct Settings : detail::SettingsMembers {
    Settings() = default;
    Settings(const Settings&) = default;
    Settings(Settings&&) noexcept = default;
    // A changed copy replaces the published pointer; copy assignment exists for tests and tools.
    Settings& operator=(const Settings&) = default;
    // Assigning a record to itself leaves it unchanged.
    Settings& operator=(Settings&& other) noexcept;
    ~Settings() = default;

    bool operator==(const Settings&) const = default;

    // The style id stored for exactly this renderer name; 0 when there is none.
    std::uint32_t RendererStyleFor(std::string_view renderer) const;
    // The buttons that draw gestures on their own: draw_buttons minus the combination-only ones (in
    // order, duplicates kept), then the draw key (5) when one is set.
    std::vector<ButtonNumber> EffectiveDrawButtons() const;
    // Whether this button's trail follows its own button_styles entry: it draws on its own and at
    // least two mouse buttons do.
    bool IsSeparatelyStyledDrawButton(ButtonNumber button) const;
    // How a stroke drawn with this button is drawn.
    ButtonTrail TrailModeForButton(ButtonNumber button) const;
    // One trail mode for all draw buttons: style when any draws styled, else classic when any draws the
    // classic trail, else none; with no draw buttons, gesture_trail.draw_owner's mode.
    TrailMode EffectiveTrailMode() const;
    // Makes the plugin the renderer and gives it the roles of the mask (1 trail, 2 hints, 4 display
    // messages); the other roles keep their owners.
    void SetRendererPlugin(std::string_view pluginId, std::uint32_t roles);
};

}  // namespace vn::config
