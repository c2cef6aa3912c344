// The presentation requests over a recording host: each "no reply" form, the refusals, the settings each
// accepted change leaves, the preview's results and its mark, and the style page's budget.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "ConfigWindow/PresentationRequests.h"
#include "ConfigWindow/WireBytes.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;
using wire::Concat;
using wire::Text;
using wire::U32;

// Plays the running program for the handler. A test sets the answers beforehand (settings,
// catalog, roles, previewResult, mainThreadAnswers), and the remaining fields record what the
// handler asked for. Every call runs at once on the test's own thread, so a result can be checked
// as soon as Ask returns.
class FakePresentationHost final : public IPresentationRequestsHost {
public:
    bool mainThreadAnswers = true;
    std::shared_ptr<config::Settings> settings = std::make_shared<config::Settings>();
    // No value means the plugin has no catalogue, which is a different answer from a catalogue
    // without entries.
    std::optional<std::vector<PluginStyleEntry>> catalog;
    std::optional<std::uint32_t> roles;  // of the asked plugin; none: not registered or disabled
    std::uint32_t previewResult = 0;
    std::string previewed;
    std::vector<std::string> readied;
    std::vector<std::string> marks;
    std::optional<DemoRectangle> demo;
    std::vector<std::pair<std::string, std::int32_t>> selected;

    bool InvokeOnMainThread(const std::function<void()>& call) override {
        // The call is dropped, not queued, so whatever it would have filled in keeps its initial
        // value and the handler has only the false to go by.
        if (!mainThreadAnswers) return false;
        call();
        return true;
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings; }
    void EnsurePluginReady(std::string_view id) override { readied.emplace_back(id); }
    std::uint32_t StartPluginPreview(const std::string& id) override {
        // The id is kept even when previewResult reports a failure, so a later stop still finds
        // something to stop.
        previewed = id;
        return previewResult;
    }
    std::uint32_t StartPluginStyleDemo(const std::string& id, std::int32_t, DemoRectangle rectangle, std::uint8_t) override {
        previewed = id;
        demo = rectangle;
        return previewResult;
    }
    // Emptying the id while testing it makes a second stop in a row return false, which request 80
    // answers with 1 instead of 0.
    bool StopPluginPreview() override { return !std::exchange(previewed, {}).empty(); }
    std::string PreviewedPluginId() override { return previewed; }
    void SetPreviewPlugin(std::string_view id) override { marks.emplace_back(id); }
    std::optional<std::uint32_t> RendererRoles(std::string_view) override { return roles; }
    std::optional<std::vector<PluginStyleEntry>> StyleCatalog(std::string_view) override { return catalog; }
    // Changes the same object that CurrentSettings hands out, so tests read accepted changes
    // straight from settings.
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) override { change(*settings); }
    void ApplySelectedStyle(const std::string& id, std::int32_t style) override { selected.emplace_back(id, style); }
};

// Separates silence from refusal: no value means that no reply was built (reply type 0), while a
// refusal is a real reply such as {0}. The handler must return true in both cases, because it
// recognises the request type even when the payload is malformed. A reply carries the request's
// type plus one, so 94 is answered by 95.
std::optional<Bytes> Ask(FakePresentationHost& host, std::uint16_t type, const Bytes& payload) {
    Bytes reply;
    std::uint16_t replyType = 0;
    EXPECT_TRUE(HandlePresentationRequest(host, {payload, type, 1}, reply, replyType));
    if (replyType == 0) return std::nullopt;
    EXPECT_EQ(replyType, type + 1);
    return reply;
}

// Signed values travel as their two's complement bits: -1 is sent as 0xFFFFFFFF.
Bytes I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }

// A complete payload for request 104: plugin id, style 3, the four edges and one closing byte.
// Only the edges vary, so a row built with it can fail only because of its rectangle.
Bytes Demo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return Concat({Text(u"peer"), U32(3), I32(left), I32(top), I32(right), I32(bottom), {1}});
}

TEST(PresentationRequests, MalformedPayloadsGetNoReply) {
    // Most rows sit just past a limit. The shuffle count {1, 1} is 1 + 256 = 257 and all 257 ids
    // follow, so the count alone is at fault. In the wrapping demo, right minus left is
    // -4,294,967,232, which 32-bit arithmetic would turn into 64, the width accepted further down;
    // the subtraction therefore has to be done in a wider type.
    const struct {
        const char* name;
        std::uint16_t type;
        Bytes payload;
    } kRows[] = {
        {"a 41-unit id", 96, Text(std::u16string(41, u'p'))},
        {"a trailing byte", 96, Concat({Text(u"peer"), {0}})},
        {"owner with three bytes", 94, {1, 0, 0}},
        {"button 5", 110, Concat({{5, 1}, Text(u"peer"), I32(1)})},
        {"operation 4", 110, Concat({{1, 4}, Text(u"peer"), I32(1)})},
        {"a shuffle of 257", 112, Concat({Text(u"peer"), {1, 1}, Bytes(257 * 4, 1)})},
        {"a shuffle cut short", 112, Concat({Text(u"peer"), {2, 0}, I32(7)})},
        {"a demo 63 wide", 104, Demo(0, 0, 63, 100)},
        {"a demo 8,193 high", 104, Demo(0, 0, 100, 8193)},
        {"a demo whose width wraps in 32 bits", 104, Demo(INT32_MAX - 10, 0, INT32_MIN + 53, 100)},
        {"a stop with a payload", 80, {0}},
        {"a preview mark with a payload", 82, {0}},
        {"a styled preview without its value", 102, Text(u"peer")},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        FakePresentationHost host;
        // With a role present, a well-formed request 96 would be accepted and would change the
        // settings, so the comparison below can really fail.
        host.roles = 1;
        // Tests for a missing reply, not for a zero byte: a refusal of {0} would fail here.
        EXPECT_FALSE(Ask(host, row.type, row.payload));
        EXPECT_EQ(*host.settings, config::Settings{}) << "nothing changed";
        EXPECT_FALSE(host.demo);
    }
}

// Request 94 carries a role and then an owner, where 2 stands for the plugin. Values that are well
// formed but not allowed get the reply {0}, unlike the malformed payloads above, which get none.
TEST(PresentationRequests, OwnersAndTheRendererChangeOnlyWhenAllowed) {
    FakePresentationHost host;
    EXPECT_EQ(Ask(host, 94, {2, 1}), Bytes{0}) << "hints are not disabled here";
    EXPECT_EQ(Ask(host, 94, {3, 2}), Bytes{0}) << "no such role";
    EXPECT_EQ(Ask(host, 94, {1, 3}), Bytes{0}) << "no such owner";
    EXPECT_EQ(*host.settings, config::Settings{});
    EXPECT_EQ(Ask(host, 94, {4, 2}), Bytes{1});
    EXPECT_EQ(host.settings->display_message.owner, config::PresentationOwner::Plugin);
    // An unreachable main thread is answered with {0} as well, so the client is not left waiting
    // for a reply.
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(host, 94, {1, 1}), Bytes{0});
    host.mainThreadAnswers = true;

    EXPECT_EQ(Ask(host, 96, Text(u"peer")), Bytes{0}) << "not registered or disabled";
    host.roles = 0x8;  // a capability that presents nothing
    EXPECT_EQ(Ask(host, 96, Text(u"peer")), Bytes{0});
    host.roles = 0x3;
    EXPECT_EQ(Ask(host, 96, Text(u"peer")), Bytes{1});
    EXPECT_EQ(host.settings->renderer_plugin, "peer");
    // No request 94 for the hints was accepted in this test, yet their owner must be the plugin
    // once the renderer has been chosen.
    EXPECT_EQ(host.settings->gesture_trail.hint_owner, config::PresentationOwner::Plugin);
    EXPECT_EQ(Ask(host, 96, Text(u"")), Bytes{1}) << "no renderer";
    EXPECT_EQ(host.settings->renderer_plugin, "");
}

TEST(PresentationRequests, StylesAreChosenFromTheCatalogueAndItsPageFitsOneReply) {
    FakePresentationHost host;
    // Style 0 is refused while there is no catalogue at all, yet accepted two lines later although
    // neither entry has the id 0. The catalogue has to exist, but 0 is not searched for in it.
    EXPECT_EQ(Ask(host, 100, Concat({Text(u"peer"), I32(0)})), Bytes{0}) << "no catalogue";
    host.catalog = std::vector<PluginStyleEntry>{{5, 0, "glow", "Glow"}, {6, kStyleLocked, "soon", "Soon"}};
    EXPECT_EQ(Ask(host, 100, Concat({Text(u"peer"), I32(0)})), Bytes{1}) << "no style, without a lookup";
    EXPECT_EQ(Ask(host, 100, Concat({Text(u"peer"), I32(6)})), Bytes{0}) << "locked";
    EXPECT_EQ(Ask(host, 100, Concat({Text(u"peer"), I32(9)})), Bytes{0}) << "not in the catalogue";
    EXPECT_EQ(Ask(host, 100, Concat({Text(u"peer"), I32(5)})), Bytes{1});
    // The refused styles 6 and 9 must not have reached the host; only the two accepted choices
    // did, in the order they were asked.
    EXPECT_EQ(host.selected, (std::vector<std::pair<std::string, std::int32_t>>{{"peer", 0}, {"peer", 5}}));

    // Entries of 6 + 2 + 64 + 2 + 192 bytes: 123 fit the page's 32,729, the 124th would pass them.
    host.catalog->clear();
    // Characters take two bytes on the wire, so the 32-character key and the 96-character name
    // become the 64 and 192 bytes counted above.
    for (int i = 1; i <= 200; ++i) host.catalog->push_back({i, 0, std::string(32, 'k'), std::string(96, 'n')});
    host.settings->renderer_styles["peer"] = 7;
    const Bytes page = *Ask(host, 98, Concat({Text(u"peer"), {0, 0}}));
    // The page's 11-byte header, low bytes first: status 0, chosen style 7 in four bytes, 200
    // entries in the whole catalogue in four, and 123 entries on this page in two. With 123
    // entries of 266 bytes the reply comes to 11 + 32,718 = 32,729 bytes.
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 11), (Bytes{0, 7, 0, 0, 0, 200, 0, 0, 0, 123, 0}));
    EXPECT_EQ(page.size(), 11u + 123u * 266u);
    // The chosen style is still reported with status 1, but the total is 0 too, so a client cannot
    // learn the catalogue's size from this reply.
    EXPECT_EQ(Ask(host, 98, Concat({Text(u"peer"), {201, 0}})), (Bytes{1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "a first index past the end";
}

// Request 110 carries a button, an operation, a plugin id and a style. Operation 3 needs the
// current renderer's id and an unlocked style; operation 0 removes the button's entry.
TEST(PresentationRequests, ButtonTrailsAndTheShuffleListKeepToTheirRules) {
    FakePresentationHost host;
    host.settings->general.draw_buttons = {config::kButtonRight, config::kButtonMiddle};
    host.settings->renderer_plugin = "peer";
    host.catalog = std::vector<PluginStyleEntry>{{5, 0, "glow", "Glow"}, {6, kStyleLocked, "soon", "Soon"}};
    EXPECT_EQ(Ask(host, 110, Concat({{config::kButtonRight, 3}, Text(u"other"), I32(5)})), Bytes{0}) << "not the renderer";
    EXPECT_EQ(Ask(host, 110, Concat({{config::kButtonRight, 3}, Text(u"peer"), I32(6)})), Bytes{0}) << "locked";
    EXPECT_EQ(Ask(host, 110, Concat({{config::kButtonLeft, 1}, Text(u""), I32(0)})), Bytes{0}) << "not a draw button";
    EXPECT_EQ(Ask(host, 110, Concat({{config::kButtonRight, 3}, Text(u"peer"), I32(5)})), Bytes{1});
    // Written directly into the settings, because request 110 has just refused to set anything for
    // a button that does not draw. Removal must still work, or an entry left over from an earlier
    // draw button could not be cleared.
    host.settings->button_styles[config::kButtonLeft] = {config::TrailMode::None, {}, 0};
    EXPECT_EQ(Ask(host, 110, Concat({{config::kButtonLeft, 0}, Text(u""), I32(0)})), Bytes{1}) << "removed though not drawing";
    EXPECT_EQ(host.settings->button_styles.size(), 1u);

    // One bad id refuses the whole list; nothing of it is stored.
    EXPECT_EQ(Ask(host, 112, Concat({Text(u"peer"), {2, 0}, I32(5), I32(5)})), Bytes{0}) << "repeated";
    EXPECT_EQ(Ask(host, 112, Concat({Text(u"peer"), {1, 0}, I32(-1)})), Bytes{0});
    EXPECT_EQ(Ask(host, 112, Concat({Text(u"peer"), {1, 0}, I32(9)})), Bytes{0}) << "not in the catalogue";
    // Style 6 is locked and was refused for a button above, but a shuffle list may hold it. The
    // order is kept as sent, 6 before 5.
    EXPECT_EQ(Ask(host, 112, Concat({Text(u"peer"), {2, 0}, I32(6), I32(5)})), Bytes{1});
    EXPECT_EQ(host.settings->renderer_shuffle["peer"], (std::vector<std::uint32_t>{6, 5}));
    EXPECT_EQ(*Ask(host, 108, Text(u"peer")),
              Concat({{1, config::kButtonRight, 3}, Text(u"peer"), I32(5), {2, 0}, U32(6), U32(5)}));
    // An empty list removes the plugin's key instead of storing an empty list. The check uses
    // contains because operator[] would insert the key it looks for.
    EXPECT_EQ(Ask(host, 112, Concat({Text(u"peer"), {0, 0}})), Bytes{1});
    EXPECT_FALSE(host.settings->renderer_shuffle.contains("peer"));
}

TEST(PresentationRequests, PreviewsAnswerTheirResultAndRefreshTheMark) {
    FakePresentationHost host;
    EXPECT_EQ(Ask(host, 78, Text(u"peer")), Bytes{0});
    EXPECT_EQ(Ask(host, 82, {}), Text(u"peer"));
    EXPECT_EQ(host.readied, std::vector<std::string>{"peer"});
    EXPECT_EQ(Ask(host, 80, {}), Bytes{0});
    EXPECT_EQ(Ask(host, 80, {}), Bytes{1}) << "nothing ran";
    host.previewResult = 9;
    // The host's 9 is not passed on. It becomes 5, the same answer as for a main thread that does
    // not respond.
    EXPECT_EQ(Ask(host, 78, Text(u"peer")), Bytes{5}) << "a result out of range";
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(host, 78, Text(u"peer")), Bytes{5});
    // The fake still holds the id from the earlier preview, so 2 means that the main thread could
    // not be asked, as distinct from 1 for nothing to stop.
    EXPECT_EQ(Ask(host, 80, {}), Bytes{2});
    host.mainThreadAnswers = true;
    host.previewResult = 0;
    // The fake would report 0 here, so the 3 is the handler's own answer.
    EXPECT_EQ(Ask(host, 102, Concat({Text(u"peer"), U32(4)})), Bytes{3}) << "nothing starts";
    // From -100 to -36 is 64, the smallest width accepted, as 63 is refused above. Negative edges
    // are valid.
    EXPECT_EQ(Ask(host, 104, Demo(-100, 10, -36, 74)), Bytes{0}) << "64 by 64";
    ASSERT_TRUE(host.demo);
    EXPECT_EQ(host.demo->left, -100);
    // The five are the three requests 78, the 102 and the 104. The 78 sent while the main thread
    // did not answer counts too, so the mark is refreshed after failures as well; the stops and
    // the 82 add none.
    EXPECT_EQ(host.marks.size(), 5u) << "after every 78, 102 and 104";
}

}  // namespace
}  // namespace vn::app::control
