// The Style builtins over published settings and a recording host standing for the plugin host and the
// shell.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Builtins/PublishedScriptSettings.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Style/StyleBuiltinHost.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Acts as plugin host and shell at once. Both answers come from plain fields, so a test can change
// the catalogue or refuse requests between two calls without building a new scope.
class RecordingStyleHost final : public IStyleBuiltinHost {
public:
    std::string cataloguedPlugin = "render";
    std::vector<RendererStyleEntry> catalogue;
    // When false, a request is turned down before it is recorded, so requests holds accepted ones
    // only.
    bool posts = true;
    std::vector<std::pair<std::string, std::int32_t>> requests;

    std::optional<std::vector<RendererStyleEntry>> StyleCatalog(std::string_view plugin) override {
        // No catalogue at all is a different answer from an empty one; the first test below covers
        // both and expects the same results from them.
        if (plugin != cataloguedPlugin) return std::nullopt;
        return catalogue;
    }
    bool RequestSelectStyle(std::string plugin, std::int32_t style) override {
        if (!posts) return false;
        requests.emplace_back(std::move(plugin), style);
        return true;
    }
};

constexpr std::uint16_t kLocked = kRendererStyleLocked;
constexpr std::uint16_t kDefault = kRendererStyleDefault;

// Sets up what the builtins read through process-wide pointers: the published settings, the
// settings source and the host. Only one scope can be in force at a time, because a second one
// would replace the first one's host and its destructor would clear the pointers for both.
struct StyleScope {
    StyleScope(std::vector<RendererStyleEntry> catalogue, std::optional<std::uint32_t> selected,
               std::string renderer = "render") {
        host.catalogue = std::move(catalogue);
        Select(selected, std::move(renderer));
        SetScriptSettingsSource(&PublishedSettingsSource);
        SetStyleBuiltinHost(&host);
    }
    ~StyleScope() {
        // The destructor body runs before the members are destroyed, so the pointer to host is
        // gone before host is.
        SetStyleBuiltinHost(nullptr);
        SetScriptSettingsSource(nullptr);
        PublishedSettings().reset();
    }
    // Publishes a whole new Settings object instead of editing the old one, so an earlier
    // selection does not linger. With no selection the renderer gets no entry in renderer_styles,
    // which is not the same as an entry of 0.
    static void Select(std::optional<std::uint32_t> selected, std::string renderer = "render") {
        auto settings = std::make_shared<config::Settings>();
        settings->renderer_plugin = renderer;
        if (selected) settings->renderer_styles[renderer] = *selected;
        PublishedSettings() = std::move(settings);
    }
    // The one request made since the last call, or none.
    std::optional<std::int32_t> TakeRequest() {
        if (host.requests.empty()) return std::nullopt;
        // A second request fails the test here but does not stop it; the last request is still
        // returned.
        EXPECT_EQ(host.requests.size(), 1u);
        EXPECT_EQ(host.requests.back().first, "render");
        const std::int32_t style = host.requests.back().second;
        // Emptied so that the next call is judged by its own request alone.
        host.requests.clear();
        return style;
    }
    RecordingStyleHost host;
};

// Style 2 is locked and no entry is flagged as default, so tests can reach the case where both the
// selection and the default fail.
std::vector<RendererStyleEntry> ABLockedC() { return {{1, 0, "a"}, {2, kLocked, "b"}, {3, 0, "c"}}; }

TEST(StyleBuiltins, WithoutACatalogueNothingIsCurrentAndNothingIsRequested) {
    for (const char* renderer : {"", "other"}) {
        SCOPED_TRACE(renderer);
        // Neither name equals "render", so the host answers nullopt. Selection 1 is stored under
        // the row's own renderer name, which shows that a stored selection alone does not make a
        // style current.
        StyleScope scope(ABLockedC(), 1, renderer);
        EXPECT_EQ(CallBuiltin(Bi_StyleGetCurrent, {}).value, T(u""));
        EXPECT_EQ(CallBuiltin(Bi_StyleSet, {T(u"a")}).value, B(false));
        EXPECT_EQ(CallBuiltin(Bi_StyleSet, {T(u"shuffle")}).value, B(false));
        EXPECT_EQ(CallBuiltin(Bi_StyleNext, {}).value, B(false));
        EXPECT_FALSE(scope.TakeRequest());
    }
    // Here the renderer name does match, but the catalogue has no entries.
    StyleScope scope({}, std::nullopt);
    EXPECT_EQ(CallBuiltin(Bi_StyleGetCurrent, {}).value, T(u""));  // an empty catalogue
    EXPECT_EQ(CallBuiltin(Bi_StyleNext, {}).value, B(false));
}

TEST(StyleBuiltins, CurrentIsShuffleTheSelectionOrTheDefault) {
    // Only style 3 is flagged as default, so "c" appears both for its own selection and for each
    // fallback. 0xFFFFFFFF is -1 as a signed 32-bit number, the same value that setting "Shuffle"
    // requests in the next test.
    const std::vector<RendererStyleEntry> styles = {{1, 0, "a"}, {2, kLocked, "b"}, {3, kDefault, "c"}};
    const struct {
        std::optional<std::uint32_t> selected;
        const char16_t* current;
    } rows[] = {
        {0xFFFFFFFFu, u"shuffle"}, {1, u"a"}, {3, u"c"},
        {2, u"c"},  // locked: the default
        {9, u"c"},  // not in the catalogue
        {std::nullopt, u"c"},
    };
    StyleScope scope(styles, std::nullopt);
    for (const auto& row : rows) {
        // Only the settings are published again; the host and its catalogue stay in place from row
        // to row.
        StyleScope::Select(row.selected);
        EXPECT_EQ(CallBuiltin(Bi_StyleGetCurrent, {}).value, T(row.current));
    }
    scope.host.catalogue = ABLockedC();  // no default
    // Style 9 is not in the catalogue and there is no default to fall back on, so the answer is
    // empty text.
    StyleScope::Select(9);
    EXPECT_EQ(CallBuiltin(Bi_StyleGetCurrent, {}).value, T(u""));
}

TEST(StyleBuiltins, SetFindsTheKeyWithoutCaseAndRefusesLockedStyles) {
    // Style -7 shows that a negative id reaches the host unchanged and that flag 0x4 does not keep
    // a style from being chosen, unlike kLocked.
    StyleScope scope({{4, 0, "neonglow"}, {2, kLocked, "b"}, {-7, 0x4, "dark"}}, 4);
    const struct {
        const char16_t* key;
        std::optional<std::int32_t> requested;
    } rows[] = {
        {u"NeonGlow", 4}, {u"Shuffle", -1}, {u"dark", -7}, {u"b", std::nullopt}, {u"missing", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& row : rows) {
        // The builtin must answer true exactly when a request was recorded, so one optional per
        // row states both expectations.
        EXPECT_EQ(CallBuiltin(Bi_StyleSet, {T(row.key)}).value, B(row.requested.has_value()));
        EXPECT_EQ(scope.TakeRequest(), row.requested);
    }
    // The key exists and is unlocked, so false can come only from the refused post.
    scope.host.posts = false;
    EXPECT_EQ(CallBuiltin(Bi_StyleSet, {T(u"neonglow")}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_StyleSet, {}).error, "argument count: expected 1, got 0");
    EXPECT_EQ(CallBuiltin(Bi_StyleSet, {I(1)}).error, "argument 1 has the wrong type");
}

// The search starts one position after the anchor and wraps. In a, locked b, c with 1 selected it
// passes position 1 and requests 3; with 3 selected it wraps to position 0 and requests 1. Coming
// back to the anchor itself counts as finding nothing, so no request is made.
TEST(StyleBuiltins, NextSkipsLockedStylesAndWrapsAround) {
    const struct {
        std::vector<RendererStyleEntry> styles;
        std::optional<std::uint32_t> selected;
        std::optional<std::int32_t> requested;
    } rows[] = {
        {ABLockedC(), 1, 3},
        {ABLockedC(), 3, 1},
        // Shuffle, a locked or a missing selection count from the default style.
        {{{1, 0, "a"}, {2, kDefault, "b"}, {3, 0, "c"}}, 0xFFFFFFFFu, 3},
        {{{1, 0, "a"}, {2, kLocked, "b"}, {3, kDefault, "c"}}, 2, 1},
        // With neither, the search starts at position 1 and reaches position 0 last.
        {ABLockedC(), 9, 3},
        {{{1, 0, "a"}, {2, kLocked, "b"}}, 9, 1},
        // A single unlocked style that already is the anchor.
        {{{1, 0, "a"}, {2, kLocked, "b"}}, 1, std::nullopt},
        {{{2, kLocked, "b"}}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        StyleScope scope(row.styles, row.selected);
        EXPECT_EQ(CallBuiltin(Bi_StyleNext, {}).value, B(row.requested.has_value()));
        EXPECT_EQ(scope.TakeRequest(), row.requested);
    }
}

}  // namespace
}  // namespace vn::scripting
