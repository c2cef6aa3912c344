/*
 * Checks the decisions taken around starting a plugin, without a process or a channel: whether a
 * registered plugin should run, whether the settings need a renderer, which channel names are
 * usable, and which subsystem an executable declares. Each test walks a table, sets a trace for
 * the row, builds the input and compares the outcome. ReadPresentationDemand produces the
 * PresentationDemand that WantsToRun takes, but the two are tested apart, so the first table fills
 * the demand by hand. The executables are byte images built in memory, which PeImage hands to
 * ReadPeSubsystem through a read callback.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Plugins/Supervisor/PluginStartRules.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

using config::PresentationOwner;
using config::TrailMode;

TEST(PluginStartRules, WhichPluginsRun) {
    const struct {
        const char* what;
        std::string id;
        std::string builtinPrefix;
        std::string engineKey;
        // A bit mask. In this table 0x1 alone does not get "dots" started, while 0x401 does
        // because of its extra bit, and 0 does because nothing has been learnt about the plugin
        // yet.
        std::uint32_t claims;
        std::string renderer;
        bool rendererNeeded;
        // The last row has the claims of a trail plugin that is refused above; this flag alone
        // makes it run.
        bool demanded;
        bool runs;
    } kCases[] = {
        {"the renderer while one is needed", "ink", "", "", 0x1, "ink", true, false, true},
        {"the renderer while none is needed", "ink", "", "", 0x7, "ink", false, false, false},
        {"a trail plugin that is not the renderer", "dots", "", "", 0x1, "ink", true, false, false},
        {"no renderer chosen matches no plugin", "", "", "", 0x1, "", true, false, false},
        {"script builtins", "dots", "Dots", "", 0x1, "ink", false, false, true},
        {"a script engine", "dots", "", "lua", 0x1, "ink", false, false, true},
        {"events and action runs", "dots", "", "", 0xC00, "ink", false, false, true},
        {"events beside the trail", "dots", "", "", 0x401, "ink", false, false, true},
        {"action runs beside hints", "dots", "", "", 0x802, "ink", false, false, true},
        {"never connected", "dots", "", "", 0, "ink", false, false, true},
        {"only capabilities other than presentation", "dots", "", "", 0x1F8, "ink", false, false, true},
        {"asked for", "dots", "", "", 0x1, "ink", false, true, true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        config::PluginRegistration registration;
        registration.id = row.id;
        registration.builtin_prefix = row.builtinPrefix;
        registration.engine_key = row.engineKey;
        registration.last_known_claims = row.claims;
        const PresentationDemand demand{row.renderer, row.rendererNeeded};
        EXPECT_EQ(WantsToRun(registration, demand, row.demanded), row.runs);
    }
}

TEST(PluginStartRules, TheSettingsNeedARendererForPluginDrawnPresentation) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; a row whose
        // lambda captures would not compile.
        void (*change)(config::Settings&);
        bool needed;
    } kCases[] = {
        {"the defaults", [](config::Settings&) {}, false},
        {"a plugin draws the trail", [](config::Settings& s) { s.gesture_trail.draw_owner = PresentationOwner::Plugin; }, true},
        {"no trail at all", [](config::Settings& s) { s.gesture_trail.draw_owner = PresentationOwner::Disabled; }, false},
        {"a plugin shows the hints", [](config::Settings& s) { s.gesture_trail.hint_owner = PresentationOwner::Plugin; }, true},
        {"plugin hints with the hint window off",
         [](config::Settings& s) {
             // Both lines matter: the same owner with the window left at its default needs the
             // renderer, as the row before shows.
             s.gesture_trail.hint_owner = PresentationOwner::Plugin;
             s.hint_window.enabled = false;
         },
         false},
        {"a plugin shows the messages", [](config::Settings& s) { s.display_message.owner = PresentationOwner::Plugin; }, true},
        {"one of two draw buttons styled by the renderer",
         [](config::Settings& s) {
             // Only the left button gets a style, so one matching draw button out of two is enough
             // to need the renderer.
             s.general.draw_buttons = {config::kButtonLeft, config::kButtonRight};
             s.button_styles[config::kButtonLeft] = {TrailMode::Style, "ink", 4};
         },
         true},
        {"a draw button styled by another renderer",
         [](config::Settings& s) {
             // The same set-up as the row before except for the plugin id, which no longer matches
             // the renderer "ink".
             s.general.draw_buttons = {config::kButtonLeft, config::kButtonRight};
             s.button_styles[config::kButtonLeft] = {TrailMode::Style, "dots", 4};
         },
         false},
        {"a style on the only draw button is not its own",
         [](config::Settings& s) { s.button_styles[config::kButtonRight] = {TrailMode::Style, "ink", 4}; }, false},
        {"classic draw buttons under a plugin owner",
         [](config::Settings& s) {
             // The owner alone would need the renderer, but both draw buttons carry a mode of
             // their own that draws without it. Removing either entry would change what the row
             // tests.
             s.gesture_trail.draw_owner = PresentationOwner::Plugin;
             s.general.draw_buttons = {config::kButtonLeft, config::kButtonRight};
             s.button_styles[config::kButtonLeft] = {TrailMode::Classic, "", 0};
             s.button_styles[config::kButtonRight] = {TrailMode::None, "", 0};
         },
         false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        config::Settings settings;
        // Set before the row's change, so that styles naming "ink" match the chosen renderer and
        // those naming "dots" do not.
        settings.renderer_plugin = "ink";
        row.change(settings);
        const PresentationDemand demand = ReadPresentationDemand(settings);
        // The id is reported even when no renderer is needed; only the flag tells the two
        // situations apart.
        EXPECT_EQ(demand.rendererPluginId, "ink");
        EXPECT_EQ(demand.rendererNeeded, row.needed);
    }
}

TEST(PluginStartRules, ChannelNames) {
    // The rows sit on the limits: 200 characters pass and 201 fail. The reserved name is refused
    // in either case, but only as a whole, so the same name with a 2 after it is usable.
    const struct {
        std::u16string name;
        bool usable;
    } kCases[] = {
        {u"", false},
        {u"a", true},
        {std::u16string(200, u'n'), true},
        {std::u16string(201, u'n'), false},
        {u"Ink.Channel-2 \u00E9", true},
        {u"ink\u001Fchannel", false},
        {u"ink\tchannel", false},
        {u"ink/channel", false},
        {u"ink\\channel", false},
        {u"vantrel.configcontrol", false},
        {u"VANTREL.CONFIGCONTROL", false},
        {u"Vantrel.ConfigControl2", true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name.size());
        EXPECT_EQ(IsUsableChannelName(row.name), row.usable);
    }
    // The explicit length 5 keeps the embedded null and the x after it. Without it the string
    // would end at the null and the test would check plain "ink".
    EXPECT_FALSE(IsUsableChannelName(std::u16string(u"ink\0x", 5)));
}

// A PE image as far as the subsystem: the DOS header with its pointer, the signature, the file header
// with the optional header's size, and the optional header up to its Subsystem field.
struct PeImage {
    std::vector<std::uint8_t> bytes;

    // The image ends right after the Subsystem field: 4 bytes of signature, 20 of file header and
    // 70 of optional header. At the default offset that is 128 + 94 = 222 bytes. An offset of 0
    // would write the signature over "MZ", so the row for it patches the pointer afterwards.
    explicit PeImage(std::uint32_t headerOffset = 0x80, std::uint16_t subsystem = 2, std::uint16_t optionalSize = 0xF0) {
        bytes.assign(headerOffset + 24 + 70, 0);
        bytes[0] = 'M';
        bytes[1] = 'Z';
        Put32(60, headerOffset);
        Put32(headerOffset, 0x00004550);      // "PE\0\0"
        Put16(headerOffset + 4, 0x8664);      // machine
        // Only the declared size changes; the bytes present stay at 70. The 69 and 70 rows
        // therefore test the declaration, and the default of 240 shows that the rest of the
        // optional header need not be readable.
        Put16(headerOffset + 20, optionalSize);
        Put16(headerOffset + 24, 0x20B);      // PE32+
        // The optional header starts at 24 and Subsystem lies 68 bytes into it, at byte 220 of a
        // default image.
        Put16(headerOffset + 24 + 68, subsystem);
    }
    void Put16(std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // Lowest byte first, as PE files store numbers: 0x00004550 becomes 50 45 00 00, which reads
    // "PE" and two nulls.
    void Put32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::uint16_t Subsystem() const {
        return ReadPeSubsystem([this](std::uint64_t offset, std::span<std::uint8_t> into) {
            // Comparing the offset first keeps the subtraction from wrapping. With 221 bytes left
            // after pop_back, a read of 2 bytes at 220 finds only 1 and fails without copying.
            if (offset > bytes.size() || into.size() > bytes.size() - offset) return false;
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
            return true;
        });
    }
};

TEST(PluginStartRules, TheSubsystemOfAnExecutable) {
    // Takes the image by value and returns the altered copy, so a row can damage a valid image in
    // one expression.
    auto changed = [](PeImage image, auto change) {
        change(image);
        return image;
    };
    // The damaged images still had 2 written as their subsystem, so a result of 3 can only be the
    // console fallback and not a value read from the file.
    const struct {
        const char* what;
        PeImage image;
        std::uint16_t subsystem;
    } kCases[] = {
        {"a window program", PeImage(0x80, 2), 2},
        {"a console program", PeImage(0x80, 3), 3},
        {"the header at the last offset allowed", PeImage(8191, 2), 2},
        {"the header at 8192", PeImage(8192, 2), 3},
        {"the header at 0", changed(PeImage(0x80, 2), [](PeImage& i) { i.Put32(60, 0); }), 3},
        {"the header pointer negative", changed(PeImage(0x80, 2), [](PeImage& i) { i.Put32(60, 0xFFFFFF80u); }), 3},
        {"no MZ", changed(PeImage(0x80, 2), [](PeImage& i) { i.bytes[1] = 'X'; }), 3},
        {"no PE signature", changed(PeImage(0x80, 2), [](PeImage& i) { i.bytes[0x80 + 2] = 'X'; }), 3},
        {"an optional header of 69 bytes", PeImage(0x80, 2, 69), 3},
        {"an optional header of 70 bytes", PeImage(0x80, 2, 70), 2},
        {"the file ends inside the Subsystem field", changed(PeImage(0x80, 2), [](PeImage& i) { i.bytes.pop_back(); }), 3},
        {"the file ends after the signature", changed(PeImage(0x80, 2), [](PeImage& i) { i.bytes.resize(0x84); }), 3},
        {"shorter than a DOS header", changed(PeImage(0x80, 2), [](PeImage& i) { i.bytes.resize(63); }), 3},
        {"an empty file", changed(PeImage(0x80, 2), [](PeImage& i) { i.bytes.clear(); }), 3},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.image.Subsystem(), row.subsystem);
    }
}

}  // namespace
}  // namespace vn::app
