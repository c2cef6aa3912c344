/*
 * Tests which presenter the router hands out for trails, hints and display messages. A fake plugin
 * link names the owner of each role, and the router answers with the built-in presenter, a
 * plugin's forwarder or a null object that does nothing. The tests change the owners between
 * requests and compare the returned object by type or address, while captured diagnostic lines
 * show when a fallback was reported. Initialize has to come before the router can give out
 * anything but null objects, and Reset returns it to that state.
 */
#include "Presentation/Presenters/PresentationRouter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"

namespace vn::app {
namespace {

// Keeps the system stream alone, so output on other streams cannot upset the exact comparisons of
// lines. The views are copied because they need not outlive the call.
class LinesPrinter final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        if (stream == base::kSystemStream) lines.emplace_back(line);
    }
    std::vector<std::u16string> lines;
};

// One class serves all three roles, so a test can recognise a forwarder by a cast from whichever
// interface the router returned. Its message ids come from the shared counter, like those of the
// built-in fake.
class FakeForwarder final : public IPresentationForwarder {
public:
    void BeginTrail(std::int32_t, std::uint8_t, input::ScreenPoint, std::uint32_t, std::int32_t, std::int32_t) override {}
    void AddSegment(input::ScreenPoint, input::ScreenPoint) override {}
    void ClearTrail() override {}
    void EndTrail(bool) override {}
    void ShowHint(std::int32_t, bool, std::u16string_view, std::u16string_view, std::u16string_view, input::ScreenPoint,
                  input::WindowHandle, std::int32_t) override {}
    void HideHint(std::int32_t) override {}
    void FadeOutHint(std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t ShowMessage(const DisplayMessageOptions&) override { return TakeDisplayMessageId(); }
    void UpdateMessage(std::int32_t, const DisplayMessageOptions&) override {}
    void CloseMessage(std::int32_t) override {}
};

class FakePluginLink final : public IPresentationPluginLink {
public:
    RoleOwner GetRoleOwner(PresentationRole role) const override {
        // A role without an entry gets a default RoleOwner, which the router treats as owned by
        // the built-in presenter. Clearing the map therefore brings the built-in presenters back.
        const auto found = owners.find(role);
        return found == owners.end() ? RoleOwner{} : found->second;
    }
    std::shared_ptr<IPresentationForwarder> MakeForwarder(const std::string& pluginId) override {
        // Logs each creation in order. As every call also makes a new object, a repeated address
        // in a test proves that the router kept the forwarder.
        made.push_back(pluginId);
        return std::make_shared<FakeForwarder>();
    }
    std::map<PresentationRole, RoleOwner> owners;
    std::vector<std::string> made;
};

class BuiltInTrail final : public IGestureRenderer {
public:
    void BeginTrail(std::int32_t, std::uint8_t, input::ScreenPoint, std::uint32_t, std::int32_t, std::int32_t) override {}
    void AddSegment(input::ScreenPoint, input::ScreenPoint) override {}
    void ClearTrail() override {}
    void EndTrail(bool) override {}
};
class BuiltInHints final : public IHintPresenter {
public:
    void ShowHint(std::int32_t, bool, std::u16string_view, std::u16string_view, std::u16string_view, input::ScreenPoint,
                  input::WindowHandle, std::int32_t) override {}
    void HideHint(std::int32_t) override {}
    void FadeOutHint(std::int32_t, std::int32_t, std::int32_t) override {}
};
class BuiltInMessages final : public IDisplayMessagePresenter {
public:
    std::int32_t ShowMessage(const DisplayMessageOptions&) override { return TakeDisplayMessageId(); }
    void UpdateMessage(std::int32_t, const DisplayMessageOptions&) override {}
    void CloseMessage(std::int32_t) override {}
};

// The options are never read by the presenters under test; any object serves as the reference.
const DisplayMessageOptions& AnyOptions() {
    static const int storage = 0;
    return reinterpret_cast<const DisplayMessageOptions&>(storage);
}

// An empty pointer does not count as a null presenter: callers use the result without checking it,
// so the router has to return a real object that does nothing.
template <typename Null, typename Presenter>
bool IsNull(const std::shared_ptr<Presenter>& presenter) {
    return presenter && dynamic_cast<Null*>(presenter.get()) != nullptr;
}

class PresentationRouterTest : public ::testing::Test {
protected:
    // The trail is passed as a shared pointer, while hints and messages are plain addresses of
    // fixture members. What the router returns for those two must not delete them.
    void Connect() { router.Initialize(trail, &hints, &messages, link); }
    RoleOwner Plugin(std::string id) { return {RoleOwnerMode::Plugin, std::move(id), false}; }
    // The last field marks a role that the built-in presenter fills as a fallback, which is what
    // calls for a warning. A default owner is built in as well, but without that mark.
    static RoleOwner FallBack() { return {RoleOwnerMode::BuiltIn, "", true}; }

    PresentationRouter router;
    FakePluginLink link;
    std::shared_ptr<BuiltInTrail> trail = std::make_shared<BuiltInTrail>();
    BuiltInHints hints;
    BuiltInMessages messages;
    LinesPrinter printer;
    // Has to follow printer, which it refers to: members are built in this order and destroyed in
    // reverse, so the capture ends while the printer still exists.
    base::ScopedDiagnosticPrinter capture{printer};
};

TEST_F(PresentationRouterTest, DisconnectedRouterHandsOutNullPresentersWithRisingMessageIds) {
    // The second pass connects and resets first, to show that Reset leaves the router as it was
    // before Initialize.
    for (const bool afterReset : {false, true}) {
        SCOPED_TRACE(afterReset ? "after Reset" : "before Initialize");
        if (afterReset) {
            Connect();
            router.Reset();
        }
        for (const config::TrailMode mode : {config::TrailMode::Classic, config::TrailMode::None, config::TrailMode::Style})
            EXPECT_TRUE(IsNull<NullGestureRenderer>(router.GetGestureRenderer(mode)));
        EXPECT_TRUE(IsNull<NullHintPresenter>(router.GetHintPresenter()));
        const auto presenter = router.GetDisplayMessagePresenter();
        ASSERT_TRUE(IsNull<NullDisplayMessagePresenter>(presenter));
        const std::int32_t first = presenter->ShowMessage(AnyOptions());
        EXPECT_GE(first, 1);
        EXPECT_EQ(presenter->ShowMessage(AnyOptions()), first + 1);
        // The two messages above took first and first + 1, so a direct draw gives first + 2 only
        // if the null presenter uses the same counter.
        EXPECT_EQ(TakeDisplayMessageId(), first + 2) << "one counter for every presenter";
    }
    EXPECT_TRUE(printer.lines.empty());
}

TEST_F(PresentationRouterTest, TrailModesChooseBetweenNothingBuiltInAndTheRoleOwner) {
    Connect();
    enum class Expected { Null, BuiltIn, Forwarder };
    using enum Expected;
    // Mode None gives a null renderer and Classic the built-in one, whoever owns the role. Style
    // is the mode that follows the owner, so it alone can lead to a forwarder.
    const struct {
        const char* name;
        config::TrailMode mode;
        RoleOwner owner;
        Expected expected;
    } kRows[] = {
        {"none, plugin owns the trail", config::TrailMode::None, Plugin("p"), Null},
        {"classic, plugin owns the trail", config::TrailMode::Classic, Plugin("p"), BuiltIn},
        {"classic, falling back", config::TrailMode::Classic, FallBack(), BuiltIn},
        {"style, plugin owns the trail", config::TrailMode::Style, Plugin("p"), Forwarder},
        {"style, built-in owner", config::TrailMode::Style, RoleOwner{}, BuiltIn},
        {"style, nobody owns the trail", config::TrailMode::Style, RoleOwner{RoleOwnerMode::None, "", false}, Null},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Set on a connected router without a new Initialize, so the owner has to be looked up at
        // each request.
        link.owners[PresentationRole::Trail] = row.owner;
        const auto renderer = router.GetGestureRenderer(row.mode);
        ASSERT_TRUE(renderer);
        switch (row.expected) {
            case Null: EXPECT_TRUE(IsNull<NullGestureRenderer>(renderer)); break;
            case BuiltIn: EXPECT_EQ(renderer.get(), trail.get()); break;
            case Forwarder: EXPECT_NE(dynamic_cast<FakeForwarder*>(renderer.get()), nullptr); break;
        }
    }
    EXPECT_TRUE(printer.lines.empty()) << "the classic trail never consults the owners, so never warns";
}

TEST_F(PresentationRouterTest, EachFallBackEpisodeWarnsOnce) {
    Connect();
    const struct {
        PresentationRole role;
        base::StringId warning;
    } kRoles[] = {{PresentationRole::Trail, base::StringId::RendererTrailFallbackWarning},
                  {PresentationRole::Hints, base::StringId::RendererHintsFallbackWarning},
                  {PresentationRole::DisplayMessages, base::StringId::RendererMessagesFallbackWarning}};
    // Reduces the three getters to a bare address, so that one loop can cover all roles. The trail
    // is asked for in Style mode because Classic would bypass the owner and never warn.
    const auto ask = [this](PresentationRole role) -> void* {
        switch (role) {
            case PresentationRole::Trail: return router.GetGestureRenderer(config::TrailMode::Style).get();
            case PresentationRole::Hints: return router.GetHintPresenter().get();
            case PresentationRole::DisplayMessages: return router.GetDisplayMessagePresenter().get();
        }
        return nullptr;
    };
    // Addresses compared as void pointers must come from the same type. Hints and messages are
    // therefore cast to the interface the router returns, since a base part may lie at another
    // address than its object.
    const void* builtIn[] = {trail.get(), static_cast<IHintPresenter*>(&hints), static_cast<IDisplayMessagePresenter*>(&messages)};
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
        SCOPED_TRACE(static_cast<int>(kRoles[i].role));
        printer.lines.clear();
        // Loaded through the string table instead of being spelled out, so the test does not
        // depend on the language in use.
        const std::u16string warning = base::LoadLocalizedString(kRoles[i].warning);
        link.owners[kRoles[i].role] = FallBack();
        EXPECT_EQ(ask(kRoles[i].role), builtIn[i]);
        // The second request falls in the same episode, so it must add no line.
        EXPECT_EQ(ask(kRoles[i].role), builtIn[i]);
        ASSERT_EQ(printer.lines, std::vector<std::u16string>{warning}) << "once for the episode";
        link.owners[kRoles[i].role] = Plugin("renderer");
        // This request does more than check the forwarder: it lets the router see the plugin as
        // owner, which ends the episode. Without it the next fallback would look like a
        // continuation and print nothing.
        EXPECT_NE(ask(kRoles[i].role), builtIn[i]);
        link.owners[kRoles[i].role] = FallBack();
        EXPECT_EQ(ask(kRoles[i].role), builtIn[i]);
        EXPECT_EQ(printer.lines, (std::vector<std::u16string>{warning, warning})) << "a new episode warns again";
    }
}

TEST_F(PresentationRouterTest, OwnerNoneGivesNullHintsAndMessages) {
    Connect();
    link.owners[PresentationRole::Hints] = {RoleOwnerMode::None, "", false};
    link.owners[PresentationRole::DisplayMessages] = {RoleOwnerMode::None, "", false};
    EXPECT_TRUE(IsNull<NullHintPresenter>(router.GetHintPresenter()));
    EXPECT_TRUE(IsNull<NullDisplayMessagePresenter>(router.GetDisplayMessagePresenter()));
    // With no entries left both roles have the default owner, so the null objects above must not
    // have been kept.
    link.owners.clear();
    EXPECT_EQ(router.GetHintPresenter().get(), &hints);
    EXPECT_EQ(router.GetDisplayMessagePresenter().get(), &messages);
}

TEST_F(PresentationRouterTest, MissingBuiltInPresentersAreNullOnes) {
    router.Initialize(nullptr, nullptr, nullptr, link);
    // Classic always wants the built-in trail, so this reaches the missing one without depending
    // on an owner.
    EXPECT_TRUE(IsNull<NullGestureRenderer>(router.GetGestureRenderer(config::TrailMode::Classic)));
    EXPECT_TRUE(IsNull<NullHintPresenter>(router.GetHintPresenter()));
    EXPECT_TRUE(IsNull<NullDisplayMessagePresenter>(router.GetDisplayMessagePresenter()));
}

TEST_F(PresentationRouterTest, ForwardersAreMadeOncePerPluginUntilTheNextInitialize) {
    Connect();
    link.owners[PresentationRole::Hints] = Plugin("alpha");
    link.owners[PresentationRole::DisplayMessages] = Plugin("beta");
    // Hint and message interfaces are different bases of the fake, so their addresses could differ
    // even within one object. Casting to the full class makes the comparison one between whole
    // objects.
    const void* alpha = dynamic_cast<FakeForwarder*>(router.GetHintPresenter().get());
    const void* beta = dynamic_cast<FakeForwarder*>(router.GetDisplayMessagePresenter().get());
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_NE(alpha, beta);
    EXPECT_EQ(dynamic_cast<FakeForwarder*>(router.GetHintPresenter().get()), alpha);
    // The second request for hints added no entry, so alpha was made once.
    EXPECT_EQ(link.made, (std::vector<std::string>{"alpha", "beta"}));
    // Initializing again drops the kept forwarders. Only hints are asked for afterwards, so alpha
    // is made anew and beta is not: forwarders are created on request.
    Connect();
    (void)router.GetHintPresenter();
    EXPECT_EQ(link.made, (std::vector<std::string>{"alpha", "beta", "alpha"}));
}

TEST_F(PresentationRouterTest, AStrokeKeepsItsRendererAfterReset) {
    Connect();
    // A weak pointer observes the trail without holding it. The fixture, the router and the held
    // renderer each have a share; after the first two let go, the last one must keep the object
    // alive until the stroke ends.
    std::weak_ptr<BuiltInTrail> watch = trail;
    auto held = router.GetGestureRenderer(config::TrailMode::Classic);
    trail.reset();
    router.Reset();
    EXPECT_FALSE(watch.expired()) << "the stroke's share keeps it";
    held.reset();
    // Would fail if the router still kept a share after Reset.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vn::app
