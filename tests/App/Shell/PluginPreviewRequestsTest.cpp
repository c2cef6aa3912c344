// Who may be previewed, what the sample shows and how a style selection changes the settings.
#include <gtest/gtest.h>

#include "App/Shell/PluginPreviewRequests.h"

namespace vn::app {
namespace {

// Fills in id, running and capabilities and leaves the other fields of the entry at their
// defaults.
PluginListEntry Listed(std::string id, bool running, std::uint32_t capabilities) {
    PluginListEntry entry;
    entry.id = std::move(id);
    entry.running = running;
    entry.capabilities = capabilities;
    return entry;
}

TEST(PluginPreviewRequests, TheCheckDecidesBusyUnknownAndNotConnectedFirst) {
    // The stopped plugin has capabilities of its own (0x87) and its row still expects 0, so a
    // value that leaked into a decided answer would show up.
    const std::vector<PluginListEntry> plugins = {Listed("idle", false, 0x87), Listed("draws", true, 0x83),
                                                  Listed("builtins", true, 0x10)};
    const struct {
        // Each busy row sets a different one of the three flags and names a running plugin, so any
        // single flag must be enough to answer Busy.
        PluginPreviewBusyState busy;
        const char* id;
        // An empty value means the check has no objection and leaves the answer to the caller.
        std::optional<PluginPreviewCode> decided;
        // The plugin's capabilities come back when nothing was decided; a decided row expects 0.
        std::uint32_t capabilities;
    } rows[] = {
        {{true, false, false}, "draws", PluginPreviewCode::Busy, 0},
        {{false, true, false}, "draws", PluginPreviewCode::Busy, 0},
        {{false, false, true}, "draws", PluginPreviewCode::Busy, 0},
        {{}, "nobody", PluginPreviewCode::NoSuchPlugin, 0},
        {{}, "Draws", PluginPreviewCode::NoSuchPlugin, 0},  // ids are compared byte by byte
        {{}, "draw", PluginPreviewCode::NoSuchPlugin, 0},
        {{}, "idle", PluginPreviewCode::NotConnected, 0},
        {{}, "draws", std::nullopt, 0x83},
        {{}, "builtins", std::nullopt, 0x10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const PluginPreviewCheck check = CheckPluginPreviewRequest(row.busy, plugins, row.id);
        EXPECT_EQ(check.decided, row.decided);
        EXPECT_EQ(check.capabilities, row.capabilities);
    }
}

TEST(PluginPreviewRequests, AStyleDemoNeedsStylesEveryAskedRoleAndAMonitor) {
    // Roles are a bit mask that the low capability bits must cover. 7 asks for bits 1, 2 and 4,
    // which 0x87 holds. 3 asks for 1 and 2, but 0x81 holds just 1, so one absent role refuses the
    // whole demo. Asking for no role (0) or for a bit beyond the three (8) is refused as well.
    const struct {
        std::uint32_t capabilities;
        std::uint8_t roles;
        bool onMonitor;
        bool refused;
    } rows[] = {
        {0x87, 1, true, false}, {0x87, 7, true, false}, {0x87, 0, true, true}, {0x87, 8, true, true},
        {0x07, 1, true, true},  // no Styles
        {0x81, 3, true, true},  // hints not held
        {0x87, 1, false, true},
    };
    // The role byte is widened to int for the failure text because a stream would print a uint8_t
    // as a character.
    for (const auto& row : rows)
        EXPECT_EQ(StyleDemoRefusal(row.capabilities, row.roles, row.onMonitor).has_value(), row.refused)
            << row.capabilities << " " << int{row.roles};
}

TEST(PluginPreviewRequests, TheSampleUsesTheFirstDrawButtonsFirstColourAndWidth) {
    config::Settings settings;
    settings.general.draw_buttons = {2, 0};
    // Button 0 comes first in this table but second in draw_buttons, so taking the table's first
    // entry would give 0xFF000001. The lookup goes by button 2 and stops at its first match,
    // 0xFF000002; the widths work the same way and give 9, not 12.
    settings.gesture_trail.colors_by_button = {{0, 0xFF000001}, {2, 0xFF000002}, {2, 0xFF000003}};
    settings.gesture_trail.widths_by_button = {{2, 9}, {2, 12}};
    settings.renderer_styles["p"] = 0xFFFFFFFFu;
    PluginPreviewSamples samples = BuildPluginPreviewSamples(settings, "p", std::nullopt);
    EXPECT_EQ(samples.button, 2);
    EXPECT_EQ(samples.colorArgb, 0xFF000002u);
    EXPECT_EQ(samples.widthPx, 9);
    // The stored style has all 32 bits set and must compare equal to -1 in the sample.
    EXPECT_EQ(samples.styleValue, -1);
    EXPECT_TRUE(samples.hintFollowsCursor);
    EXPECT_EQ(samples.heading, u"Plugin preview");
    EXPECT_EQ(samples.message.message,
              u"This is how a script's message looks. Press Esc or Stop on the Plugins page to end the preview.");
    EXPECT_EQ(samples.message.titleFontFamily, u"Segoe UI");

    // No draw buttons: the right button with the defaults; an asked style wins over the stored one.
    settings.general.draw_buttons.clear();
    settings.hint_window.position = config::HintPosition::BottomRight;
    samples = BuildPluginPreviewSamples(settings, "p", 5);
    EXPECT_EQ(samples.button, 1);
    // The tables still hold entries for buttons 0 and 2 but none for button 1, so colour and width
    // fall back to the general defaults.
    EXPECT_EQ(samples.colorArgb, settings.gesture_trail.default_color_argb);
    EXPECT_EQ(samples.widthPx, settings.gesture_trail.line_width_px);
    EXPECT_EQ(samples.styleValue, 5);
    EXPECT_FALSE(samples.hintFollowsCursor);
}

TEST(PluginPreviewRequests, ASelectionChangesTheSettingsOnlyWhenItDiffers) {
    config::Settings settings;
    settings.renderer_styles["p"] = 4;
    const config::Settings before = settings;
    EXPECT_FALSE(SelectRendererStyle(settings, "p", 4));
    // 9 differs from the 0 of an unset style, so the empty id alone is the reason for the refusal.
    EXPECT_FALSE(SelectRendererStyle(settings, "", 9));
    EXPECT_FALSE(SelectRendererStyle(settings, "q", 0));  // nothing stored is 0 already
    EXPECT_EQ(settings, before);
    EXPECT_TRUE(SelectRendererStyle(settings, "p", 0xFFFFFFFFu));
    EXPECT_EQ(settings.RendererStyleFor("p"), 0xFFFFFFFFu);
    EXPECT_TRUE(SelectRendererStyle(settings, "p", 0));
    // Choosing 0 erases the entry instead of storing a 0, so an unset style has one form in the
    // settings and comparing two settings stays meaningful.
    EXPECT_FALSE(settings.renderer_styles.contains("p"));
    EXPECT_TRUE(SelectRendererStyle(settings, "q", 7));
    EXPECT_EQ(settings.renderer_styles, (std::map<std::string, std::uint32_t, std::less<>>{{"q", 7}}));
}

}  // namespace
}  // namespace vn::app
