/*
 * Checks a map from message id to handler. Dispatch finds the handler by id, passes it the
 * parameters by reference and returns its result only if the handler sets its handled flag.
 * Otherwise it returns an empty optional, which leaves the message to the default procedure. The
 * tests share one map of three handlers that log their calls.
 */
#include "App/Shell/MessageHandlerMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vn::app {
namespace {

// Handler 1 handles and returns 11; 2 leaves handled false; 3 rewrites its parameters and handles.
MessageHandlerMap MakeMap(std::vector<std::string>& calls) {
    // The handlers capture the log by reference, so the caller's vector must outlive the returned
    // map.
    MessageHandlerMap map;
    EXPECT_EQ(map.Add(1, [&](WindowHandle, std::uintptr_t&, std::intptr_t&, bool& handled) {
        calls.push_back("one");
        handled = true;
        return std::intptr_t{11};
    }), MessageHandlerMap::AddOutcome::Added);
    EXPECT_EQ(map.Add(2, [&](WindowHandle, std::uintptr_t&, std::intptr_t&, bool&) {
        calls.push_back("two");
        // This 22 never reaches the caller: handled stays false, so Dispatch returns nothing.
        return std::intptr_t{22};
    }), MessageHandlerMap::AddOutcome::Added);
    EXPECT_EQ(map.Add(0xC123, [&](WindowHandle window, std::uintptr_t& wParam, std::intptr_t& lParam, bool& handled) {
        calls.push_back("registered");
        wParam += 1;
        lParam = reinterpret_cast<std::intptr_t>(window);
        handled = true;
        return std::intptr_t{-1};
    }), MessageHandlerMap::AddOutcome::Added);
    return map;
}

TEST(MessageHandlerMap, DispatchesByIdWithHandledAndDefaultSemantics) {
    std::vector<std::string> calls;
    const MessageHandlerMap map = MakeMap(calls);
    int windowObject = 0;
    const struct {
        std::uint32_t id;
        // An optional keeps "not handled" apart from every possible result, -1 included.
        std::optional<std::intptr_t> expected;
        const char* call;  // the handler that ran, or null
    } kRows[] = {
        {1, 11, "one"},
        {2, std::nullopt, "two"},             // ran, but left the message to the default procedure
        {0xC123, -1, "registered"},
        {3, std::nullopt, nullptr},           // no handler: default procedure
        {0, std::nullopt, nullptr},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.id);
        calls.clear();
        // Fresh values for each row, because the handler for 0xC123 changes them in place.
        std::uintptr_t wParam = 5;
        std::intptr_t lParam = 6;
        EXPECT_EQ(map.Dispatch(row.id, &windowObject, wParam, lParam), row.expected);
        if (row.call) {
            EXPECT_EQ(calls, std::vector<std::string>{row.call});
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST(MessageHandlerMap, HandlersMayRewriteParameters) {
    std::vector<std::string> calls;
    const MessageHandlerMap map = MakeMap(calls);
    int windowObject = 0;
    std::uintptr_t wParam = 5;
    std::intptr_t lParam = 6;
    ASSERT_EQ(map.Dispatch(0xC123, &windowObject, wParam, lParam), -1);
    EXPECT_EQ(wParam, 6u);
    // The handler stored the window it was given, so this also shows that Dispatch passes the
    // window on.
    EXPECT_EQ(lParam, reinterpret_cast<std::intptr_t>(&windowObject));
}

TEST(MessageHandlerMap, KeepsOneHandlerPerId) {
    std::vector<std::string> calls;
    MessageHandlerMap map = MakeMap(calls);
    EXPECT_EQ(map.Add(1, [](WindowHandle, std::uintptr_t&, std::intptr_t&, bool& handled) {
        handled = true;
        return std::intptr_t{99};
    }), MessageHandlerMap::AddOutcome::IdTaken);
    // An empty handler is turned down when it is added, and its id is not taken.
    EXPECT_EQ(map.Add(7, MessageHandler{}), MessageHandlerMap::AddOutcome::EmptyHandler);
    EXPECT_FALSE(map.Contains(7));
    // Only the three handlers from MakeMap count; neither refused Add left an entry.
    EXPECT_EQ(map.Size(), 3u);
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // The result is 11, not the 99 of the refused handler.
    EXPECT_EQ(map.Dispatch(1, nullptr, wParam, lParam), 11);  // the first handler stays
}

}  // namespace
}  // namespace vn::app
