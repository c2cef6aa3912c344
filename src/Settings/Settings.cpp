/*
 * Works out how a stroke's trail is drawn from three sources: the button's own entry, the active
 * renderer plugin and the owner of the trail. TrailModeForButton tries the button's entry first
 * and falls back to OwnerTrail, and EffectiveTrailMode merges the answers for all draw buttons
 * into one mode. The results are computed from the record on each call, so nothing has to be
 * refreshed after an edit.
 */
#include "Settings/Settings.h"

#include <algorithm>

namespace vn::config {
namespace {

bool Contains(const std::vector<ButtonNumber>& list, ButtonNumber button) {
    return std::find(list.begin(), list.end(), button) != list.end();
}

ButtonTrail OwnerTrail(const Settings& settings) {
    switch (settings.gesture_trail.draw_owner) {
        case PresentationOwner::Disabled: return {TrailMode::None, 0};
        // The style id may be 0 here, when the active renderer has no entry in renderer_styles.
        case PresentationOwner::Plugin: return {TrailMode::Style, settings.RendererStyleFor(settings.renderer_plugin)};
        case PresentationOwner::Internal: break;
    }
    return {TrailMode::Classic, 0};
}

}  // namespace

// Replaces whatever the list held; it does not add to it.
void DefaultExcludedApps(std::vector<std::string>& list) {
    list.assign({"KeePass.exe", "KeePassXC.exe", "1Password.exe", "Bitwarden.exe", "WindowsTerminal.exe",
                 "conhost.exe", "cmd.exe", "powershell.exe", "pwsh.exe", "mintty.exe", "putty.exe"});
}

Settings& Settings::operator=(Settings&& other) noexcept {
    // A self-move of a standard container may leave it empty; a record assigned to itself must not change.
    if (this != &other) detail::SettingsMembers::operator=(std::move(other));
    return *this;
}

std::uint32_t Settings::RendererStyleFor(std::string_view renderer) const {
    const auto it = renderer_styles.find(renderer);
    return it != renderer_styles.end() ? it->second : 0;
}

std::vector<ButtonNumber> Settings::EffectiveDrawButtons() const {
    std::vector<ButtonNumber> buttons;
    for (const ButtonNumber button : general.draw_buttons)
        if (!Contains(general.combination_only_buttons, button)) buttons.push_back(button);
    if (general.draw_key != 0) buttons.push_back(kButtonKey);
    return buttons;
}

bool Settings::IsSeparatelyStyledDrawButton(ButtonNumber button) const {
    if (!Contains(general.draw_buttons, button) || Contains(general.combination_only_buttons, button)) return false;
    // Two listed buttons of which one is combination-only leave a count of 1, so the remaining
    // button follows the trail owner. The draw key is not counted.
    const auto drawing = std::count_if(general.draw_buttons.begin(), general.draw_buttons.end(), [&](ButtonNumber b) {
        return !Contains(general.combination_only_buttons, b);
    });
    return drawing >= 2;
}

ButtonTrail Settings::TrailModeForButton(ButtonNumber button) const {
    const auto it = button_styles.find(button);
    if (it != button_styles.end() && IsSeparatelyStyledDrawButton(button)) {
        const ButtonStyle& style = it->second;
        switch (style.trail) {
            case TrailMode::Classic: return {TrailMode::Classic, 0};
            case TrailMode::None: return {TrailMode::None, 0};
            case TrailMode::Style:
                // A style id belongs to one renderer, so an entry for another plugin falls through
                // to the owner's trail. The empty check keeps an entry without a renderer from
                // matching when no plugin is set.
                if (!renderer_plugin.empty() && style.renderer == renderer_plugin) return {TrailMode::Style, style.style};
                break;
        }
    }
    return OwnerTrail(*this);
}

TrailMode Settings::EffectiveTrailMode() const {
    const std::vector<ButtonNumber> buttons = EffectiveDrawButtons();
    if (buttons.empty()) return OwnerTrail(*this).mode;
    bool anyClassic = false;
    for (const ButtonNumber button : buttons) {
        const TrailMode mode = TrailModeForButton(button).mode;
        // Style outranks the rest and ends the search; Classic is only remembered, since a later
        // button may still be styled.
        if (mode == TrailMode::Style) return TrailMode::Style;
        if (mode == TrailMode::Classic) anyClassic = true;
    }
    return anyClassic ? TrailMode::Classic : TrailMode::None;
}

void Settings::SetRendererPlugin(std::string_view pluginId, std::uint32_t roles) {
    renderer_plugin = pluginId;
    // Bits are tested one by one: roles = 5 gives the plugin trail and messages and leaves the
    // hint owner alone. A clear bit does not take a role back.
    if ((roles & 0x1) != 0) gesture_trail.draw_owner = PresentationOwner::Plugin;
    if ((roles & 0x2) != 0) gesture_trail.hint_owner = PresentationOwner::Plugin;
    if ((roles & 0x4) != 0) display_message.owner = PresentationOwner::Plugin;
}

}  // namespace vn::config
