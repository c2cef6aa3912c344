/*
 * Checks that SetRendererPlugin stores the new renderer's name and hands to the plugin just those
 * owners whose bits are set in the mask. Each case builds the same starting settings twice, calls
 * the method on one copy, edits the other by hand and compares the two as wholes, so a side effect
 * on another compared field fails the case too.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Settings/Settings.h"

namespace vn::config {
namespace {

// The roles start with three different owners, so a role the mask leaves alone is seen to keep its own.
Settings Before() {
    Settings settings;
    settings.renderer_plugin = "old.renderer";
    settings.gesture_trail.draw_owner = PresentationOwner::Disabled;
    settings.gesture_trail.hint_owner = PresentationOwner::Internal;
    settings.display_message.owner = PresentationOwner::Internal;
    // Styles for both the old and the new renderer let the final comparison show that a switch
    // leaves the stored styles alone.
    settings.renderer_styles["old.renderer"] = 4;
    settings.renderer_styles["new.renderer"] = 9;
    return settings;
}

TEST(RendererPlugin, TheRendererIsReplacedAndOnlyTheRolesOfTheMaskMoveToPlugins) {
    // Bit 0x1 stands for the trail, 0x2 for the hints and 0x4 for the messages, so 0x6 moves the
    // last two. Higher bits, as in 0x8 and 0xFFFFFFF8, must move no owner and must not stop the
    // renderer from being replaced.
    const struct {
        std::uint32_t roles;
        bool trail, hints, messages;  // which owners become Plugin
    } kCases[] = {
        {0x0, false, false, false}, {0x1, true, false, false}, {0x2, false, true, false}, {0x3, true, true, false},
        {0x4, false, false, true},  {0x6, false, true, true},  {0x7, true, true, true},   {0x8, false, false, false},
        {0xFFFFFFF8u, false, false, false}, {0xFFFFFFFFu, true, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.roles);
        Settings settings = Before();
        settings.SetRendererPlugin("new.renderer", c.roles);
        Settings expected = Before();
        expected.renderer_plugin = "new.renderer";
        if (c.trail) expected.gesture_trail.draw_owner = PresentationOwner::Plugin;
        if (c.hints) expected.gesture_trail.hint_owner = PresentationOwner::Plugin;
        if (c.messages) expected.display_message.owner = PresentationOwner::Plugin;
        EXPECT_EQ(settings, expected);
    }
}

}  // namespace
}  // namespace vn::config
