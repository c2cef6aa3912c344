// The property store and its builtins on the fake desktop: tokens, tampering, the 512-text limit,
// exact names, removal while another run stores, and the shutdown clean-up.
#include <gtest/gtest.h>

#include <thread>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Window/FakeDesktop.h"
#include "Builtins/Window/WindowPropertyStore.h"

namespace vn::scripting::testing {
namespace {

Value W(WindowHandle window) { return Value::Window(window); }

// The desktop is new for each test, but the property store belongs to the whole process. Records
// left behind would count against the text limit and break the RecordCount checks of a later test,
// so the fixture empties the store at its end.
class WindowPropertyTest : public ::testing::Test {
protected:
    WindowPropertyTest() : scope_(desktop) {}
    // The destructor body runs before the members are destroyed, so the desktop still exists while
    // the store removes its properties from it.
    ~WindowPropertyTest() override { ProcessWindowPropertyStore().RemoveScriptWindowProperties(desktop); }

    // Only for calls that must succeed. A failure is reported with its error text and gives a
    // default Value instead of reading an empty optional; tests that expect an error use
    // CallBuiltin directly. The calls share one context, so a later call can read what
    // GetAllProperties enumerated.
    Value Call(BuiltinHandler handler, std::vector<Value> args) {
        const CallOutcome outcome = CallBuiltin(handler, std::move(args), context);
        EXPECT_TRUE(outcome.value) << outcome.error;
        return outcome.value ? *outcome.value : Value();
    }

    FakeDesktop desktop;
    ExecutionContext context;

private:
    // Must stay declared after the desktop: members are built in order and destroyed in reverse,
    // so the desktop exists for as long as the override refers to it.
    ScopedWindowSystemOverride scope_;
};

TEST_F(WindowPropertyTest, TextsLiveBehindTokens) {
    const WindowHandle w = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"Mark"), T(u"abc")}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(w), T(u"Mark")}), T(u"abc"));
    // The window property holds only a positive number, the token, while the text is kept in the
    // store's record. Reading the property as an integer therefore gives the token.
    const Value token = Call(Bi_WindowGetPropertyInteger, {W(w), T(u"Mark")});
    EXPECT_GT(token.AsInteger(), 0);
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(w), T(u"mark")}), T(u""));  // names are exact in the store

    // The integer replaces the token under the same name, so the old text can no longer be
    // reached.
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(w), T(u"Mark"), I(7)}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(w), T(u"Mark")}), T(u""));
    EXPECT_EQ(Call(Bi_WindowGetPropertyInteger, {W(w), T(u"Mark")}), I(7));
}

// A text is given only while the property still holds the token of its record. The read that finds
// 12345 instead also drops the record, which frees its place under the limit.
TEST_F(WindowPropertyTest, ATamperedPropertyReadsEmptyAndDropsItsRecord) {
    const WindowHandle w = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"Mark"), T(u"abc")}), B(true));
    desktop[w].properties[u"Mark"] = 12345;  // another program wrote the property
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(w), T(u"Mark")}), T(u""));
    EXPECT_EQ(ProcessWindowPropertyStore().RecordCount(), 0u);
}

TEST_F(WindowPropertyTest, LengthLimitAndNullWindows) {
    const WindowHandle w = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"n"), T(std::u16string(1024, u'x'))}), B(true));
    // The window is null, yet the result is an error and not false: the length is checked before
    // the window. 1024 characters are the most that is accepted.
    const CallOutcome tooLong = CallBuiltin(Bi_WindowSetPropertyText, {W(WindowHandle::Null), T(u"n"), T(std::u16string(1025, u'x'))});
    EXPECT_EQ(tooLong.error, ErrorText(base::StringId::WindowPropertyValueTooLong));
    const WindowHandle none = WindowHandle::Null;
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(none), T(u"n"), T(u"v")}), B(false));
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(none), T(u"n"), I(1)}), B(false));
    EXPECT_EQ(Call(Bi_WindowGetPropertyInteger, {W(none), T(u"n")}), I(0));
    EXPECT_EQ(Call(Bi_WindowRemoveProperty, {W(none), T(u"n")}), I(0));
    EXPECT_EQ(Call(Bi_WindowGetAllProperties, {W(none)}), I(0));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedPropertyNameAt, {I(0)}), T(u""));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedPropertyNameAt, {I(-1)}), T(u""));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedPropertyValueAt, {I(-1)}), I(0));
    desktop.Remove(w);
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"n"), T(u"v")}), B(false));  // a stale window
}

// The limit counts text records over all windows together, one per window and name. A new text for
// a known pair reuses its record, so it succeeds even when the store is full. Records of windows
// that are gone are dropped when a new text needs room.
TEST_F(WindowPropertyTest, AtMost512TextsOnLiveWindows) {
    std::vector<WindowHandle> windows;
    for (int i = 0; i < 512; ++i) {
        windows.push_back(desktop.Add({}));
        ASSERT_EQ(Call(Bi_WindowSetPropertyText, {W(windows.back()), T(u"n"), T(u"v")}), B(true));
    }
    const WindowHandle extra = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(extra), T(u"n"), T(u"v")}), B(false));
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(windows[3]), T(u"n"), T(u"new")}), B(true));  // a replacement
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(extra), T(u"i"), I(1)}), B(true));         // integers are not counted
    desktop.Remove(windows[0]);
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(extra), T(u"n"), T(u"v")}), B(true));  // pruned, then room
}

TEST_F(WindowPropertyTest, RemoveAndEnumerate) {
    const WindowHandle w = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowRemoveProperty, {W(w), T(u"none")}), I(0));
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"t"), T(u"abc")}), B(true));
    const Value token = Call(Bi_WindowGetPropertyInteger, {W(w), T(u"t")});
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(w), T(u"i"), I(42)}), B(true));
    EXPECT_EQ(Call(Bi_WindowGetAllProperties, {W(w)}), I(2));
    // The text was stored first, yet "i" comes first: the fake keeps its properties in a std::map
    // ordered by name.
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedPropertyNameAt, {I(0)}), T(u"i"));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedPropertyValueAt, {I(0)}), I(42));
    EXPECT_EQ(Call(Bi_WindowGetEnumeratedPropertyValueAt, {I(2)}), I(0));
    // Removing gives back the value that the property held, which for a text is its token. A
    // property that does not exist gives 0, as at the start of the test.
    EXPECT_EQ(Call(Bi_WindowRemoveProperty, {W(w), T(u"t")}), token);
    EXPECT_EQ(Call(Bi_WindowGetPropertyText, {W(w), T(u"t")}), T(u""));
}

TEST_F(WindowPropertyTest, ATextStoredDuringARemoveIsKept) {
    const WindowHandle w = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"n"), T(u"old")}), B(true));
    // Another run stores a new text while this one is inside RemovePropW: it waits for the remove to
    // finish, and its text is there afterwards.
    std::thread other;
    // Starts as a failure, so the check below holds only if the other thread really stored its
    // text.
    PropertyStoreOutcome otherOutcome = PropertyStoreOutcome::SetFailed;
    bool started = false;
    // The hook runs inside the remove call, at the moment when a store from another thread could
    // be lost. The flag lets it start one thread only, since assigning to a std::thread that is
    // still joinable ends the process.
    desktop.duringRemove = [&] {
        if (std::exchange(started, true)) return;
        other = std::thread([&] {
            otherOutcome = ProcessWindowPropertyStore().SetWindowPropertyValue(desktop, w, u"n", u"new");
        });
        // Gives the other thread time to reach the store while the remove is still under way. The
        // hook must not join it here: the thread waits for this remove to finish, so both would
        // wait forever.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    (void)ProcessWindowPropertyStore().RemoveProperty(desktop, w, u"n");
    // The join has to come before otherOutcome is read, and before the locals that the thread uses
    // by reference go away.
    other.join();
    // The hook refers to locals of this test, while the desktop outlives them and the fixture's
    // destructor removes properties once more.
    desktop.duringRemove = nullptr;
    EXPECT_EQ(otherOutcome, PropertyStoreOutcome::Stored);
    EXPECT_EQ(ProcessWindowPropertyStore().GetWindowPropertyValue(desktop, w, u"n"), std::u16string(u"new"));
}

// A property is removed only if it still holds the value that a script stored. So "text" and "int"
// go, the two changed ones stay with 999 and 998, and "foreign" stays because no script set it.
// The records are dropped in either case, so the count ends at 0.
TEST_F(WindowPropertyTest, ShutdownRemovesOnlyWhatScriptsStillOwn) {
    const WindowHandle w = desktop.Add({});
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"text"), T(u"abc")}), B(true));
    EXPECT_EQ(Call(Bi_WindowSetPropertyText, {W(w), T(u"textChanged"), T(u"abc")}), B(true));
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(w), T(u"int"), I(5)}), B(true));
    EXPECT_EQ(Call(Bi_WindowSetPropertyInteger, {W(w), T(u"intChanged"), I(6)}), B(true));
    desktop[w].properties[u"textChanged"] = 999;
    desktop[w].properties[u"intChanged"] = 998;
    desktop[w].properties[u"foreign"] = 1;
    ProcessWindowPropertyStore().RemoveScriptWindowProperties(desktop);
    EXPECT_EQ(desktop[w].properties, (std::map<std::u16string, std::uintptr_t>{
                                         {u"foreign", 1}, {u"intChanged", 998}, {u"textChanged", 999}}));
    EXPECT_EQ(ProcessWindowPropertyStore().RecordCount(), 0u);
}

}  // namespace
}  // namespace vn::scripting::testing
