// The keep-awake request over scripted power calls: one request for every caller, rolled back whole
// when a call fails, refused once shutdown has begun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/KeepAwakeRequest.h"

namespace vn::app {
namespace {

// One run's script and its record. A call is written down before its result is decided, so a
// refused call appears in the list as well.
struct Script {
    bool createFails = false;
    // The requests use types 0 and 1, so -1 matches neither and lets both succeed.
    int failSetType = -1;  // the request type whose set fails
    std::vector<std::string> calls;
};
// The scripted calls capture nothing and reach their script through this pointer, so it must be
// set before a request makes its first call.
Script* g_script = nullptr;
// Only its address is used, as a handle that is not null.
int g_handle = 7;

// The last call supplies the reason text. "create with reason" in a record shows that this text
// was handed on to the create call.
KeepAwakePowerCalls ScriptedCalls() {
    return {
        [](std::u16string_view reason) -> void* {
            g_script->calls.push_back(reason.empty() ? "create" : "create with reason");
            return g_script->createFails ? nullptr : &g_handle;
        },
        [](void*, int type) {
            g_script->calls.push_back("set " + std::to_string(type));
            return type != g_script->failSetType;
        },
        [](void*, int type) {
            g_script->calls.push_back("clear " + std::to_string(type));
            return true;
        },
        [](void*) { g_script->calls.push_back("close"); },
        [] { return std::u16string(u"why"); },
    };
}

// The rows fix the order of the calls. Types are set as 0, 1 and cleared as 1, 0, then the handle
// is closed. A failed set is undone only as far as it got: if type 1 fails, just 0 is cleared; if
// type 0 fails, nothing is cleared, but the handle is still closed.
TEST(KeepAwakeRequest, FollowsItsScriptedPowerCalls) {
    using Calls = std::vector<std::string>;
    const struct {
        const char* name;
        Script script;
        std::vector<bool> sets;  // the Set calls in turn
        bool shutDownFirst;
        std::vector<bool> answers;
        bool activeAfter;
        Calls calls;
    } kRows[] = {
        {"on", {}, {true}, false, {true}, true, {"create with reason", "set 0", "set 1"}},
        {"on twice: one request", {}, {true, true}, false, {true, true}, true, {"create with reason", "set 0", "set 1"}},
        {"on then off", {}, {true, false}, false, {true, true}, false,
         {"create with reason", "set 0", "set 1", "clear 1", "clear 0", "close"}},
        {"off while inactive", {}, {false}, false, {true}, false, {}},
        {"create refused", {true, -1, {}}, {true}, false, {false}, false, {"create with reason"}},
        {"display request refused", {false, 0, {}}, {true}, false, {false}, false,
         {"create with reason", "set 0", "close"}},
        {"system request refused", {false, 1, {}}, {true}, false, {false}, false,
         {"create with reason", "set 0", "set 1", "clear 0", "close"}},
        {"after shutdown", {}, {true, false}, true, {false, true}, false, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The rows are const, so each run records into its own copy, which starts with an empty
        // call list.
        Script script = row.script;
        g_script = &script;
        KeepAwakeRequest request(ScriptedCalls());
        // After shutdown, turning on is refused without any call, while turning off still answers
        // true because nothing is held.
        if (row.shutDownFirst) request.ClearForShutdown();
        std::vector<bool> answers;
        for (const bool on : row.sets) answers.push_back(request.Set(on));
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(request.IsActive(), row.activeAfter);
        EXPECT_EQ(script.calls, row.calls);
    }
    // Done after the loop, when the last request is gone, because a scripted call would follow the
    // null pointer.
    g_script = nullptr;
}

TEST(KeepAwakeRequest, ShutdownDropsAHeldRequest) {
    Script script;
    g_script = &script;
    KeepAwakeRequest request(ScriptedCalls());
    ASSERT_TRUE(request.Set(true));
    request.ClearForShutdown();
    EXPECT_FALSE(request.IsActive());
    EXPECT_EQ(script.calls, (std::vector<std::string>{"create with reason", "set 0", "set 1", "clear 1", "clear 0", "close"}));
    // Refused even though the same object held a request before; shutdown cannot be taken back.
    EXPECT_FALSE(request.Set(true));
    g_script = nullptr;
}

}  // namespace
}  // namespace vn::app
