// The GestureProfile builtins over published settings and a recording shell host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Builtins/GestureProfile/GestureProfileBuiltinHost.h"
#include "Builtins/PublishedScriptSettings.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using namespace testing;

// The shell's side as the controller gives it: a switch is refused for an id no profile has, and is
// carried out "on the main thread" when the test says so.
class RecordingProfileHost final : public IGestureProfileBuiltinHost {
public:
    bool mainWindow = true;
    std::string active;
    std::vector<std::string> pending;

    std::string ActiveProfileId() override { return active; }
    bool PostSwitch(std::string id) override {
        if (!mainWindow) return false;
        if (!id.empty()) {
            bool known = false;
            for (const config::GestureProfile& profile : PublishedSettings()->gesture_profiles) known |= profile.id == id;
            if (!known) return false;
        }
        pending.push_back(std::move(id));
        return true;
    }
    void HandlePosted() {
        for (std::string& id : pending) active = std::move(id);
        pending.clear();
    }
};

struct ProfileScope {
    explicit ProfileScope(std::vector<config::GestureProfile> profiles) {
        auto settings = std::make_shared<config::Settings>();
        settings->gesture_profiles = std::move(profiles);
        PublishedSettings() = std::move(settings);
        SetScriptSettingsSource(&PublishedSettingsSource);
        SetGestureProfileBuiltinHost(&host);
    }
    ~ProfileScope() {
        SetGestureProfileBuiltinHost(nullptr);
        SetScriptSettingsSource(nullptr);
        PublishedSettings().reset();
    }
    RecordingProfileHost host;
};

TEST(GestureProfileBuiltins, NoProfilesListNothing) {
    ProfileScope scope({});
    ExecutionContext context;
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedIdAt, {I(0)}, context).value, T(u""));  // no list taken
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileEnumerateAll, {}, context).value, I(0));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedIdAt, {I(0)}, context).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedNameAt, {I(0)}, context).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveId, {}, context).value, T(u""));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveName, {}, context).value, T(u""));
}

TEST(GestureProfileBuiltins, TheListIsASnapshotInConfigurationOrder) {
    ProfileScope scope({{"work", "Work"}, {"game", "Gäming"}});
    ExecutionContext context;
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileEnumerateAll, {}, context).value, I(2));
    const struct {
        std::int64_t index;
        const char16_t* id;
        const char16_t* name;
    } rows[] = {{0, u"work", u"Work"}, {1, u"game", u"G\u00e4ming"}, {-1, u"", u""}, {2, u"", u""}, {INT64_MIN, u"", u""}};
    for (const auto& row : rows) {
        EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedIdAt, {I(row.index)}, context).value, T(row.id));
        EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedNameAt, {I(row.index)}, context).value, T(row.name));
    }
    // Later changes of the configuration do not reach a list already taken.
    auto changed = std::make_shared<config::Settings>();
    PublishedSettings() = changed;
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedIdAt, {I(1)}, context).value, T(u"game"));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetEnumeratedIdAt, {T(u"1")}, context).error, "argument 1 has the wrong type");
}

TEST(GestureProfileBuiltins, ActiveIdAndName) {
    ProfileScope scope({{"work", "Work"}, {"game", "Game"}});
    scope.host.active = "game";
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveId, {}).value, T(u"game"));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveName, {}).value, T(u"Game"));
    // An id restored from an older configuration names no profile: the id stays, the name is empty.
    scope.host.active = "gone";
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveId, {}).value, T(u"gone"));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveName, {}).value, T(u""));
}

TEST(GestureProfileBuiltins, SwitchAsksTheShellWithTheExactId) {
    ProfileScope scope({{"work", "Work"}, {"game", "Game"}});
    scope.host.active = "work";
    const struct {
        const char16_t* id;
        bool sent;
    } rows[] = {{u"nope", false}, {u"GAME", false}, {u"game", true}, {u"", true}};
    for (const auto& row : rows) {
        EXPECT_EQ(CallBuiltin(Bi_GestureProfileSwitch, {T(row.id)}).value, B(row.sent)) << base::Utf16ToUtf8(row.id);
        // The switch happens on the main thread after the call: the old id is still active.
        EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveId, {}).value, T(u"work"));
    }
    scope.host.HandlePosted();
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileGetActiveId, {}).value, T(u""));  // the empty id: no profile
    scope.host.mainWindow = false;
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileSwitch, {T(u"game")}).value, B(false));
    SetGestureProfileBuiltinHost(nullptr);
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileSwitch, {T(u"game")}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_GestureProfileSwitch, {}).error, "argument count: expected 1, got 0");
}

}  // namespace
}  // namespace vn::scripting
