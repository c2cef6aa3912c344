// The configuration window manages plugins end to end: Vantrel.exe with the test plugin registered
// (styles, builtins, events and settings pages) and a second one to add, and the stand-in window that
// lists, adds and removes plugins, sets the renderer, its style and owners, pages the catalogues,
// previews, demos and exchanges settings over the control channel, and commits an edit session opened
// before all of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "App/Win32/ClickTarget.h"
#include "App/Win32/ConfigWindowStandInSupport.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::testing {
namespace {

// The parts of one plugin record in reply 10 that the test checks. The record also carries an
// executable path, last known claims, a prefix and an engine key, which are read but not kept.
struct ListedPlugin {
    std::string id;
    std::string name;
    std::uint8_t flags = 0;
    std::uint32_t capabilities = 0;
    std::uint32_t roles = 0;
};

// Reply 10 in decoded form. The owners stay in wire order, and wellFormed is set only after the
// last field is read, so check it before relying on the rest.
struct PluginList {
    std::vector<ListedPlugin> plugins;
    std::string renderer;
    std::uint8_t owners[3] = {};
    bool wellFormed = false;
};

// Decodes the hex of reply 10 front to back: a 16-bit plugin count, the records, the renderer's
// id, then three owner bytes. The fields have no tags, so each must be read in order even when its
// value is dropped; skipping one would shift all those after it.
PluginList ReadPluginList(std::string_view hex) {
    ReplyFields fields(hex);
    PluginList list;
    // The count is read once, in the loop's initialiser, and counted down, so a count of 0 goes
    // straight on to the renderer's id.
    for (std::uint16_t count = fields.U16(); count > 0; --count) {
        ListedPlugin plugin;
        plugin.id = fields.Text();
        plugin.name = fields.Text();
        (void)fields.Text();  // the executable
        plugin.flags = fields.U8();
        plugin.capabilities = fields.U32();
        (void)fields.U32();  // the last known claims
        plugin.roles = fields.U32();
        (void)fields.Text();  // prefix and engine key
        (void)fields.Text();
        list.plugins.push_back(plugin);
    }
    list.renderer = fields.Text();
    for (std::uint8_t& owner : list.owners) owner = fields.U8();
    // Bytes left over mean that the layout read here and the layout sent differ, even if the
    // values look plausible.
    list.wellFormed = fields.AtEnd();
    return list;
}

// The one id shared by the written configuration, the script's requests and the expected replies;
// changing it here changes all of them together.
constexpr std::string_view kRendererId = "3f6b2d10-8e4a-4c7b-9a51-6d0e2c8b7f34";

// The process id keeps test processes running at the same time off each other's channel. The
// registration and the steered plugin both call this, so they agree on the name.
std::string RendererChannel() { return "VantrelCwRenderer" + std::to_string(::GetCurrentProcessId()); }

// The test plugin registered (not yet the renderer) with styles, builtins, events and settings pages.
std::string RegisteredRendererConfig(const std::wstring& exePath) {
    // Leaves renderer_plugin unset on purpose: request 96 has to make the plugin the renderer, and
    // the checks on the saved file would prove little if it were set from the start.
    config::Settings settings = QuietProgramSettings();
    settings.general.draw_buttons = {1};
    config::PluginRegistration plugin;
    plugin.id = kRendererId;
    plugin.display_name = u"Renderer";
    plugin.exe_path = base::ToUtf16(exePath);
    plugin.channel_name = base::Utf8ToUtf16(RendererChannel());
    // Matches the prefix the plugin is steered to announce, with which its builtins TpEcho and
    // TpSlow begin.
    plugin.builtin_prefix = "Tp";
    settings.plugins.push_back(plugin);
    return config::SerializeConfig(settings);
}

// Reads config.toml as it is on disk now. A missing file and any parse result other than Loaded
// both give nullopt, so a caller can poll this while the program may still be writing.
std::optional<config::Settings> SavedSettings(const TemporaryFolder& folder) {
    config::Settings saved;
    const std::optional<std::string> text = folder.ReadFile(L"config.toml");
    if (!text || config::ParseConfigText(*text, saved, {}).status != config::ConfigLoadStatus::Loaded) return std::nullopt;
    return saved;
}

TEST(ConfigWindowPluginProgram, TheWindowManagesPluginsTheRendererItsStylesPreviewsAndSettings) {
    DesktopLock desktop;
    TargetWindow target;
    // Only a placeholder configuration: the real one names the renderer's executable, whose copy
    // is made in this folder afterwards, so config.toml is overwritten before the program starts.
    PortableInstall install(std::string_view("[general]\n"));
    ASSERT_TRUE(install.Ready());
    PluginPeerCopy renderer(install.Folder().Path(), L"Renderer");
    PluginPeerCopy second(install.Folder().Path(), L"Second");
    ASSERT_TRUE(renderer.Ready() && second.Ready());
    // These values come back in later replies with the low byte first: style 7's flags 0x100
    // return as 0001, and style 11's id as 0b000000. Style 11 is the locked one that request 100
    // must fail to select.
    ASSERT_TRUE(renderer.Steer("channel=" + RendererChannel() +
                               "\nhandshake=1,2,0x597\nstyles=7:0x100:classic:Classic,9:0:neonglow:Neon,11:0x2:locked:Locked\n"
                               "prefix=Tp\nbuiltins=TpEcho:1:1:3:3,TpSlow:0:0::5\nevents=ping:,pong:13\nsettings=answer\n"));
    // A channel of its own keeps the second plugin apart from the renderer. It is not registered
    // in the configuration; request 12 adds it by path.
    ASSERT_TRUE(second.Steer("channel=VantrelCwSecond" + std::to_string(::GetCurrentProcessId()) + "\nhandshake=1,2,0x8\n"));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", RegisteredRendererConfig(renderer.ExePath())));

    const std::string id = StringHex(kRendererId);
    // Requests 86 and 126 take the same payload, so both catalogues are asked for with this one
    // string.
    const std::string query = id + "0000" + "0000";  // no culture, from the first entry
    const std::string secondPath = base::Utf16ToUtf8(base::AsUtf16(second.ExePath()));
    // Adding waits up to 10 s for the new plugin's handshake.
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "send 126 " + query + "\n"
                                                  "hello 1 5\n"
                                                  "timeout 15000\n"
                                                  "wait_file started.flag\n"
                                                  "send 30 0000\n"
                                                  "download 56 down.toml\n"
                                                  "upload 58 60 down.toml\n"
                                                  "send 96 " + id + "\n"
                                                  "send 100 " + id + "09000000\n"
                                                  "send 100 " + id + "0b000000\n"
                                                  "send 94 0401\n"
                                                  "send 10 00\n"
                                                  "send 98 " + id + "0000\n"
                                                  "send 86 " + query + "\n"
                                                  "send 126 " + query + "\n"
                                                  "send 106 " + id + "01\n"
                                                  "str 12 " + secondPath + "\n"
                                                  "send 34 010000\n"
                                                  "mark committed\n"
                                                  "include remove.script\n"
                                                  "wait_file primed.flag\n"
                                                  "send 78 " + id + "\n"
                                                  "mark preview\n"
                                                  "wait_file moved.flag\n"
                                                  "send 82 -\n"
                                                  "send 80 -\n"
                                                  "send 104 " + id + "09000000" + "64000000" + "64000000" + "a4000000" + "a4000000" + "01\n"
                                                  "mark demo\n"
                                                  "wait_file demo.flag\n"
                                                  "send 38 01\n"
                                                  "mark done\n"));
    StartedLink link = StartAndOpen(install, "attach ok");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    // Points into link, which therefore has to live until the final WaitForExit.
    ProgramRun* const run = &*link.run;
    HWND mainWindow = link.mainWindow;
    const auto log = [&] { return StandInLog(install.Folder()); };
    // The script is held at started.flag until the plugin has sent its event catalogue; otherwise
    // the later request 126 could be made before there were events to list.
    ASSERT_TRUE(Eventually([&] { return renderer.CountStartingWith("sent EventCatalogReply ") >= 1; }, 20s, 50ms))
        << Lines(renderer.LogLines());
    ASSERT_TRUE(install.Folder().WriteFile(L"started.flag", ""));

    // The renderer and its style: the plugin takes its roles and is told the style; a locked one is refused.
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark committed", 60s)) << Lines(log());
    // A snapshot: lines logged later are not in it, so each later phase reads the log again.
    std::vector<std::string> lines = log();
    EXPECT_TRUE(HasLine(lines, "noreply 126")) << "an event catalogue page before a version-3 hello: " << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 96), std::vector<std::string>{"01"}) << Lines(lines);
    // Replies are in request order: 01 for style 9, then 00 for the locked style 11.
    EXPECT_EQ(RepliesTo(lines, 100), (std::vector<std::string>{"01", "00"})) << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 94), std::vector<std::string>{"01"}) << Lines(lines);
    // Polled because the plugin is another process and may write its log after the window has its
    // reply. Style 9 is expected here although 11 was requested after it.
    EXPECT_TRUE(Eventually([&] { return renderer.Logged("recv SelectedStyle v2 id=9"); }, 5s, 50ms)) << Lines(renderer.LogLines());
    EXPECT_TRUE(renderer.CountStartingWith("recv Roles v2 mask=7") >= 1) << Lines(renderer.LogLines());

    // 10: the plugin with its flags (enabled, running), capabilities and roles; the renderer and the owners.
    const std::vector<std::string> listed = RepliesTo(lines, 10);
    ASSERT_EQ(listed.size(), 1u) << Lines(lines);
    const PluginList first = ReadPluginList(listed[0]);
    ASSERT_TRUE(first.wellFormed) << listed[0];
    ASSERT_EQ(first.plugins.size(), 1u);
    EXPECT_EQ(first.plugins[0].id, kRendererId);
    EXPECT_EQ(first.plugins[0].name, "Renderer");
    // Bits 0 and 2 must both be set and other bits are ignored: 0x07 would pass, 0x04 would not.
    EXPECT_EQ(first.plugins[0].flags & 0x05, 0x05) << int{first.plugins[0].flags};
    // Every capability announced in the steered handshake must be listed; extra bits would not
    // fail the check.
    EXPECT_EQ(first.plugins[0].capabilities & 0x597u, 0x597u) << first.plugins[0].capabilities;
    // Bits 0 and 1 must be set. Bit 2 was part of mask 7 but is not checked here, as request 94
    // has switched messages off by now.
    EXPECT_EQ(first.plugins[0].roles & 0x3u, 0x3u) << first.plugins[0].roles;
    EXPECT_EQ(first.renderer, kRendererId);
    EXPECT_EQ(first.owners[0], 2);
    EXPECT_EQ(first.owners[1], 2);
    EXPECT_EQ(first.owners[2], 1) << "messages switched off by 94";

    // 98: the styles with the selected one; 86 and 126: the builtin and event catalogues.
    EXPECT_EQ(RepliesTo(lines, 98),
              std::vector<std::string>{"00" "09000000" "0300" "0000" "0300" "07000000" "0001" + StringHex("classic") +
                                       StringHex("Classic") + "09000000" "0000" + StringHex("neonglow") + StringHex("Neon") +
                                       "0b000000" "0200" + StringHex("locked") + StringHex("Locked")})
        << Lines(lines);
    const std::vector<std::string> builtins = RepliesTo(lines, 86);
    ASSERT_EQ(builtins.size(), 1u) << Lines(lines);
    // 0200 is 2 with the low byte first, the number of builtins steered, and 0000 is the first
    // entry asked for. Only the start is compared, so the rest of each entry is free to vary.
    EXPECT_TRUE(builtins[0].starts_with("00" "0200" "0000" "0200" + StringHex("TpEcho"))) << builtins[0];
    EXPECT_NE(builtins[0].find(StringHex("TpSlow")), std::string::npos) << builtins[0];
    const std::vector<std::string> events = RepliesTo(lines, 126);
    // One reply although 126 was sent twice: the request before the hello was logged as noreply.
    ASSERT_EQ(events.size(), 1u) << Lines(lines);
    EXPECT_TRUE(events[0].starts_with("00" "0200" "0000" "0200" + StringHex("ping"))) << events[0];
    EXPECT_NE(events[0].find(StringHex("pong")), std::string::npos) << events[0];
    // 106: the plugin's own reply to the page list, its texts in UTF-8.
    const std::vector<std::string> settingsPages = RepliesTo(lines, 106);
    ASSERT_EQ(settingsPages.size(), 1u) << Lines(lines);
    EXPECT_TRUE(settingsPages[0].starts_with("00" "01" "00")) << settingsPages[0];
    // Plain character bytes, found anywhere in the reply. Text in UTF-16 would have a 00 after
    // each of these letters (4700 6500 and so on) and would not match.
    for (const std::string_view title : {"47656e6572616c", "436f6c6f757273"})  // General, Colours
        EXPECT_NE(settingsPages[0].find(title), std::string::npos) << settingsPages[0];

    // 12: the second plugin added by its path, with its id.
    const std::vector<std::string> added = RepliesTo(lines, 12);
    ASSERT_EQ(added.size(), 1u) << Lines(lines);
    // The reply is a status byte, the new plugin's id and a last byte that is 0 when no names
    // clash.
    ReplyFields addFields(added[0]);
    EXPECT_EQ(addFields.U8(), 0) << added[0];
    const std::string secondId = addFields.Text();
    EXPECT_EQ(addFields.U8(), 0) << "no clashing names";
    // 36 characters is the length of a hyphenated id such as kRendererId: 32 hex digits and 4
    // hyphens. The id is chosen while the program runs, so only its shape can be checked.
    EXPECT_TRUE(addFields.AtEnd() && secondId.size() == 36) << added[0];
    EXPECT_TRUE(Eventually([&] { return second.CountStartingWith("recv HandshakeReply v2 accepted=1") >= 1; }, 5s, 50ms));

    // The commit of the session opened before all this keeps the plugins, the renderer, its style and the owners.
    EXPECT_TRUE(ReplyStatusIs(lines, "reply 34 35 3 ", "00")) << Lines(lines);
    // The session's text was downloaded and uploaded before requests 96, 100, 94 and 12, so it has
    // none of their changes. Finding them in the file shows that the commit did not overwrite them
    // with the older text.
    std::optional<config::Settings> saved = SavedSettings(install.Folder());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->plugins.size(), 2u);
    // Searches by id, so the order of the plugins in the file does not matter.
    EXPECT_TRUE(std::any_of(saved->plugins.begin(), saved->plugins.end(), [&](const auto& p) { return p.id == secondId; }));
    EXPECT_EQ(saved->renderer_plugin, kRendererId);
    EXPECT_EQ(saved->RendererStyleFor(kRendererId), 9u);
    EXPECT_EQ(saved->gesture_trail.draw_owner, config::PresentationOwner::Plugin);
    EXPECT_EQ(saved->display_message.owner, config::PresentationOwner::Disabled);

    // 14: removed again, by the id 12 gave; the list shows it came and went.
    ASSERT_TRUE(install.Folder().WriteFile(L"remove.script", "send 10 00\nsend 14 " + StringHex(secondId) + "\nsend 14 " +
                                                                 StringHex(secondId) + "\nsend 10 00\n"));
    // One list came before the commit and two come from remove.script. The third is that script's
    // last request, so once it is logged both replies to 14 are there too.
    ASSERT_TRUE(Eventually([&] { return RepliesTo(log(), 10).size() == 3; }, 30s, 50ms)) << Lines(log());
    lines = log();
    EXPECT_EQ(RepliesTo(lines, 14), (std::vector<std::string>{"01", "00"})) << "the second time no plugin has the id";
    const std::vector<std::string> lists = RepliesTo(lines, 10);
    ASSERT_EQ(lists.size(), 3u);
    // Index 1 is the list taken before the removal and index 2 the one after it.
    EXPECT_EQ(ReadPluginList(lists[1]).plugins.size(), 2u);
    EXPECT_EQ(ReadPluginList(lists[2]).plugins.size(), 1u);
    // Each try reads the file anew into saved, until only the renderer is left in it.
    EXPECT_TRUE(Eventually([&] {
        saved = SavedSettings(install.Folder());
        return saved && saved->plugins.size() == 1 && saved->plugins[0].id == kRendererId;
    }, 10s, 50ms));

    // 78: the preview's sample trail; moves the primed hooks see are its points. 82 names it, 80 ends it.
    target.Focus();
    // Sent before primed.flag lets the script start the preview, so this move primes the hooks and
    // is not one of the sample trail's points.
    SendPumping({Mouse(0, POINT{300, 300})});
    TargetWindow::Pump(500ms);
    ASSERT_TRUE(install.Folder().WriteFile(L"primed.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark preview", 20s));
    EXPECT_EQ(RepliesTo(log(), 78), std::vector<std::string>{"00"}) << Lines(log());
    EXPECT_TRUE(Eventually([&] { return renderer.CountStartingWith("recv TrailBegin v2 id=0x8") >= 1; }, 5s, 20ms))
        << Lines(renderer.LogLines());
    // Counting from here keeps points that the trail already has from passing for the three moves
    // below. The prefix 0x8 fits the preview's trail id, 0x80000000.
    const std::size_t pointsBefore = renderer.CountStartingWith("recv TrailPoint v2 id=0x8");
    SendPumping({Mouse(0, POINT{320, 310}), Mouse(0, POINT{340, 320}), Mouse(0, POINT{360, 330})});
    EXPECT_TRUE(Eventually([&] { return renderer.CountStartingWith("recv TrailPoint v2 id=0x8") >= pointsBefore + 3; }, 5s, 20ms))
        << Lines(renderer.LogLines());
    // Written only after the points have arrived, because the script goes on to request 80, which
    // ends the preview.
    ASSERT_TRUE(install.Folder().WriteFile(L"moved.flag", ""));

    // 104: a 64 x 64 demo in the selected style; ending the committed session (38) ends it too.
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark demo", 20s));
    lines = log();
    // Reply 82 is the plugin's id alone, with no status byte before it.
    EXPECT_EQ(RepliesTo(lines, 82), std::vector<std::string>{id}) << Lines(lines);
    EXPECT_EQ(RepliesTo(lines, 80), std::vector<std::string>{"00"}) << Lines(lines);
    EXPECT_TRUE(Eventually([&] { return renderer.Logged("recv TrailEnd v2 id=0x80000000 completed=0"); }, 5s, 20ms))
        << Lines(renderer.LogLines());
    EXPECT_EQ(RepliesTo(lines, 104), std::vector<std::string>{"00"}) << Lines(lines);
    EXPECT_TRUE(Eventually([&] { return renderer.CountStartingWith("recv StyleDemo v2 style=9 ") == 1; }, 5s, 20ms))
        << Lines(renderer.LogLines());
    const std::optional<std::string> demo = renderer.LoggedAfter("recv StyleDemo v2 style=9 ");
    ASSERT_TRUE(demo);
    // The script's 64000000 is 0x64, or 100, and a4000000 is 0xa4, or 164, so each side is 164 -
    // 100 = 64 pixels.
    EXPECT_TRUE(demo->ends_with(" rect=100,100,164,164 roles=1")) << *demo;
    // Held back until the demo has been checked, since the script's next request, 38, ends it.
    ASSERT_TRUE(install.Folder().WriteFile(L"demo.flag", ""));
    ASSERT_TRUE(WaitForLine(install.Folder(), "mark done", 20s));
    EXPECT_EQ(RepliesTo(log(), 38), std::vector<std::string>{"00000000"}) << Lines(log());
    EXPECT_TRUE(Eventually([&] { return renderer.Logged("recv StyleDemo v2 end"); }, 5s, 20ms)) << Lines(renderer.LogLines());

    // Read once more after the session has ended, to show that the preview, the demo and request
    // 38 left the renderer and its style as committed.
    saved = SavedSettings(install.Folder());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->renderer_plugin, kRendererId);
    EXPECT_EQ(saved->RendererStyleFor(kRendererId), 9u);
    // No working files of the edit session may stay in the folder once it has ended.
    EXPECT_EQ(LeftoverFiles(install.Folder()), std::vector<std::wstring>{});

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
