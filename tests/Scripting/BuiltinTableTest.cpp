/*
 * Pins down the builtin table: its size, order, names, argument counts, Real masks and handlers,
 * along with the lookup by name. A row's index is also its BuiltinId, so the tests cast freely
 * between the two, and a row that moves changes the meaning of every index after it. Later tests
 * follow a call's path, promoting the arguments by the row's mask and then running the checks. The
 * last test starts a separate process to have two threads request the table at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/ExecutionContext.h"
#include "Support/SpinLatch.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

// Adding or removing a builtin means updating the count here, the index ranges in the category
// test and the arity totals further down.
TEST(BuiltinTable, Has417RowsWithDistinctNames) {
    const BuiltinTable& table = GetBuiltinTable();
    ASSERT_EQ(table.size(), 417u);
    EXPECT_EQ(table.front().name, "AutoHotkeyExecuteScript");
    EXPECT_EQ(table.back().name, "WindowWaitFor");
    std::set<std::string_view> names;
    for (const BuiltinEntry& row : table) {
        SCOPED_TRACE(row.name);
        // insert reports false in its second member when the name is already present, so a
        // duplicate fails on its own row.
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_NE(row.handler, nullptr);
        // The table stores a range, but each builtin takes a fixed number of arguments, which is
        // why later tests read only the maximum.
        EXPECT_EQ(row.minimumArgumentCount, row.maximumArgumentCount);
    }
    // Repeated calls must return the same object, not a copy, so references and row addresses
    // taken from it agree between callers.
    EXPECT_EQ(&GetBuiltinTable(), &table);
}

// Each category must fill one unbroken run of indexes. The first and last names anchor the run,
// and the prefix check covers the rows between them.
TEST(BuiltinTable, RowsStandByCategoryInTheFixedOrder) {
    const struct {
        std::string_view category;
        std::size_t first;
        std::string_view firstName;
        std::size_t last;
        std::string_view lastName;
    } kCategories[] = {
        {"AutoHotkey", 0, "AutoHotkeyExecuteScript", 1, "AutoHotkeyStartScript"},
        {"Capture", 2, "CaptureCopyRegionToClipboard", 5, "CaptureShowRegion"},
        {"Clipboard", 6, "ClipboardClear", 22, "ClipboardWaitForChange"},
        {"Context", 23, "ContextGetActionName", 52, "ContextRelayGesture"},
        {"DateTime", 53, "DateTimeFormat", 56, "DateTimeGetPart"},
        {"Display", 57, "DisplayMonitorGetDpiFromPoint", 83, "DisplayMonitorSetBrightnessFromPoint"},
        {"Engine", 84, "EngineConsumePhysicalInput", 96, "EngineStopAllActions"},
        {"File", 97, "FileAppendText", 117, "FileRename"},
        {"Folder", 118, "FolderCreate", 128, "FolderWatchGetEnumeratedNameAt"},
        {"GestureProfile", 129, "GestureProfileEnumerateAll", 134, "GestureProfileSwitch"},
        {"Keyboard", 135, "KeyboardGetKeyState", 149, "KeyboardWaitForModifiersReleased"},
        {"Macro", 150, "MacroClearTemporary", 155, "MacroRecordTemporary"},
        {"Math", 156, "MathAbs", 174, "MathTan"},
        {"Mouse", 175, "MouseButtonDown", 191, "MouseUnlock"},
        {"Multimedia", 192, "MultimediaChangeVolume", 206, "MultimediaToggleMute"},
        {"Plugin", 207, "PluginSendMessage", 207, "PluginSendMessage"},
        {"Style", 208, "StyleGetCurrent", 210, "StyleSet"},
        {"Region", 211, "RegionGetCellIndexAt", 215, "RegionGetY"},
        {"Serial", 216, "SerialPortEnumerateAll", 226, "SerialMonitorGetEnumeratedNameAt"},
        {"Shell", 227, "ShellEmptyRecycleBins", 241, "ShellTerminateProcess"},
        {"Snippet", 242, "SnippetExecuteScript", 243, "SnippetGetScript"},
        {"Storage", 244, "StorageClearAll", 255, "StorageSetValue"},
        {"String", 256, "StringBase64Decode", 288, "StringUrlEncode"},
        {"System", 289, "SystemGetBatteryPercent", 304, "SystemStartScreenSaver"},
        {"Timer", 305, "TimerCreate", 312, "TimerResume"},
        {"Tray", 313, "TrayMinimizeWindow", 314, "TrayRestoreAllWindows"},
        {"UI", 315, "UIClearPrintLog", 328, "UIUpdateDisplayMessage"},
        {"Utility", 329, "UtilityGetTickCount", 335, "UtilityWait"},
        {"Window", 336, "WindowBringToFront", 416, "WindowWaitFor"},
    };
    const BuiltinTable& table = GetBuiltinTable();
    // Holds the index at which the next category has to begin.
    std::size_t next = 0;
    for (const auto& row : kCategories) {
        SCOPED_TRACE(row.category);
        // Rules out gaps and overlaps: AutoHotkey ends at 1, so Capture must begin at 2.
        EXPECT_EQ(row.first, next);
        EXPECT_EQ(table[row.first].name, row.firstName);
        EXPECT_EQ(table[row.last].name, row.lastName);
        for (std::size_t i = row.first; i <= row.last; ++i) EXPECT_TRUE(table[i].name.starts_with(row.category));
        next = row.last + 1;
    }
    // The last run ends at 416, so next is 417 here and no row is left outside the categories.
    EXPECT_EQ(next, table.size());
    // Not alphabetical everywhere: the one listed order is kept.
    EXPECT_EQ(table[57].name, "DisplayMonitorGetDpiFromPoint");
    // By the alphabet this name would come before DisplayMonitorGetDpiFromPoint. Sorting the table
    // would renumber such rows, so a search that relies on sorted names cannot run on it directly.
    EXPECT_EQ(table[58].name, "DisplayGetPixelColorFromPoint");
    EXPECT_EQ(table[340].name, "WindowTitleContains");
}

TEST(BuiltinTable, ArgumentCountsFollowTheParameterLists) {
    // Maps an argument count to the number of rows that have it. The row counts add up to 417, so
    // a builtin that gains or loses a parameter shifts two entries.
    const std::map<unsigned, unsigned> kRowsByArity = {{0, 96}, {1, 183}, {2, 81}, {3, 35}, {4, 8}, {5, 5},
                                                       {6, 1},  {7, 4},   {8, 2},  {19, 1}, {20, 1}};
    std::map<unsigned, unsigned> counted;
    const BuiltinTable& table = GetBuiltinTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        ++counted[table[i].maximumArgumentCount];
        // Ties three sources together by index: the row, the parameter list and the name function.
        // If one of them were ordered differently, calls would be checked against another
        // builtin's types.
        EXPECT_EQ(table[i].maximumArgumentCount, BuiltinParameterTypes(static_cast<BuiltinId>(i)).size());
        EXPECT_EQ(table[i].name, BuiltinName(static_cast<BuiltinId>(i)));
    }
    EXPECT_EQ(counted, kRowsByArity);

    const struct {
        BuiltinId id;
        std::vector<TypeCode> types;
    } kSamples[] = {
        {BuiltinId::EngineGetVersion, {}},
        {BuiltinId::MathPow, {TypeCode::Real, TypeCode::Real}},
        {BuiltinId::KeyboardSetLayout, {TypeCode::Window, TypeCode::Any}},
        {BuiltinId::SerialOpenPort,
         {TypeCode::Text, TypeCode::Integer, TypeCode::Integer, TypeCode::Integer, TypeCode::Integer, TypeCode::Text}},
        {BuiltinId::WindowSetPropertyText, {TypeCode::Window, TypeCode::Text, TypeCode::Text}},
        {BuiltinId::StringFromNumber, {TypeCode::Any, TypeCode::Integer, TypeCode::Bool}},
    };
    for (const auto& row : kSamples) {
        SCOPED_TRACE(BuiltinName(row.id));
        const auto types = BuiltinParameterTypes(row.id);
        EXPECT_EQ(std::vector<TypeCode>(types.begin(), types.end()), row.types);
    }
    // Index 4 is the Real that gives this row the mask 0x10 in the next test; the Any after it
    // adds no bit.
    EXPECT_EQ(BuiltinParameterTypes(BuiltinId::UIUpdateDisplayMessage)[4], TypeCode::Real);
    EXPECT_EQ(BuiltinParameterTypes(BuiltinId::UIUpdateDisplayMessage)[5], TypeCode::Any);
}

// A row has a mask only if its parameter list contains a Real. MathPow takes two and has 0x3,
// while MultimediaSetVolume has 0x2 because only its second parameter is Real. Comparing whole
// maps also catches a row that gains a mask unexpectedly.
TEST(BuiltinTable, FourteenRowsHaveARealMask) {
    const std::map<std::size_t, std::pair<std::string_view, std::uint32_t>> kMasks = {
        {158, {"MathCeil", 0x1}},
        {160, {"MathCos", 0x1}},
        {162, {"MathFloor", 0x1}},
        {165, {"MathLog", 0x1}},
        {169, {"MathPow", 0x3}},
        {171, {"MathRound", 0x1}},
        {172, {"MathSin", 0x1}},
        {173, {"MathSqrt", 0x1}},
        {174, {"MathTan", 0x1}},
        {192, {"MultimediaChangeVolume", 0x2}},
        {201, {"MultimediaSetAppVolume", 0x2}},
        {203, {"MultimediaSetVolume", 0x2}},
        {321, {"UIShowDisplayMessage", 0x8}},
        {328, {"UIUpdateDisplayMessage", 0x10}},
    };
    std::map<std::size_t, std::pair<std::string_view, std::uint32_t>> found;
    const BuiltinTable& table = GetBuiltinTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].realParameterMask != 0) found[i] = {table[i].name, table[i].realParameterMask};
    EXPECT_EQ(found, kMasks);
}

// Parameters of type Any accept each value type and add nothing to the Real mask, so an Integer
// passed to one reaches the handler as an Integer.
TEST(BuiltinTable, SixteenRowsTakeAnyType) {
    const std::set<std::string_view> kAnyRows = {
        "KeyboardSetLayout", "MathAbs", "MathAtan2", "MathClamp", "MathMax", "MathMin", "MathMod",
        "ShellRunProgram", "StorageIncrementPersistentValue", "StorageSetPersistentValue",
        "StorageIncrementValue", "StorageSetValue", "StringFormat", "StringFromNumber",
        "UIShowDisplayMessage", "UIUpdateDisplayMessage"};
    std::set<std::string_view> found;
    for (std::size_t i = 0; i < kBuiltinCount; ++i) {
        const auto types = BuiltinParameterTypes(static_cast<BuiltinId>(i));
        // One Any anywhere in the list is enough, and the set keeps a row once however many it
        // has.
        if (std::find(types.begin(), types.end(), TypeCode::Any) != types.end())
            found.insert(BuiltinName(static_cast<BuiltinId>(i)));
    }
    EXPECT_EQ(found, kAnyRows);
}

// Case, surrounding spaces and partial names all prevent a match. The row with an explicit length
// of 12 keeps its trailing NUL inside the view, so a lookup that stopped at the NUL would wrongly
// find WindowClose.
TEST(FindBuiltin, MatchesWholeNamesExactly) {
    const struct {
        std::string_view name;
        std::optional<std::uint16_t> index;
    } kCases[] = {
        {"AutoHotkeyExecuteScript", 0},
        {"WindowClose", 339},
        {"WindowWaitFor", 416},
        {"MathPow", 169},
        {"windowclose", std::nullopt},
        {"WindowClose ", std::nullopt},
        {" WindowClose", std::nullopt},
        {"WindowClos", std::nullopt},
        {"Window", std::nullopt},
        {"", std::nullopt},
        {std::string_view("WindowClose\0", 12), std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(FindBuiltin(row.name), row.index);
        // Widening char by char is correct because the names in these rows are plain ASCII; both
        // overloads must then give the same answer.
        const std::u16string wide(row.name.begin(), row.name.end());
        EXPECT_EQ(FindBuiltin(std::u16string_view(wide)), row.index);
    }
    // Cutting each UTF-16 unit down to its low byte would turn U+0165 into 0x65 and match
    // WindowClose at index 339. The comparison has to use whole units.
    EXPECT_EQ(FindBuiltin(std::u16string_view(u"WindowClos\u0165")), std::nullopt);  // low byte 'e'
}

// What the virtual machine does before a call: promote by the row's mask, then the handler's checks.
TEST(BuiltinTable, PromotionLetsIntegersReachRealParameters) {
    // MathPow has mask 0x3, so Integers 2 and 10 become Reals and pass the exact type check, which
    // would refuse them unpromoted. MathAbs has no mask, and its Integer -3 stays an Integer.
    const BuiltinTable& table = GetBuiltinTable();
    const struct {
        BuiltinId id;
        std::vector<Value> args;
        std::vector<Value> promoted;
    } kCases[] = {
        {BuiltinId::MathPow, {Value::Integer(2), Value::Integer(10)}, {Value::Real(2), Value::Real(10)}},
        {BuiltinId::MathSqrt, {Value::Integer(2)}, {Value::Real(2)}},
        {BuiltinId::MathAbs, {Value::Integer(-3)}, {Value::Integer(-3)}},
        {BuiltinId::MultimediaSetVolume, {Value::Integer(0), Value::Integer(50)},
         {Value::Integer(0), Value::Real(50)}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(BuiltinName(row.id));
        std::vector<Value> args = row.args;
        PromoteRealArguments(args, table[static_cast<std::size_t>(row.id)].realParameterMask);
        EXPECT_EQ(args, row.promoted);
        BuiltinResult result;
        EXPECT_TRUE(CheckBuiltinArguments(row.id, args, result)) << result.error;
    }
}

// A valid argument for each parameter type (Any takes an Integer).
Value ValidArgument(TypeCode type) {
    switch (type) {
        case TypeCode::Bool: return Value::Bool(false);
        case TypeCode::Integer: return Value::Integer(0);
        case TypeCode::Real: return Value::Real(0);
        case TypeCode::Text: return Value::Text(u"");
        case TypeCode::Window: return Value::Window(WindowHandle::Null);
        case TypeCode::Any: return Value::Integer(0);
    }
    // Reached only by a value that matches none of the cases. A new TypeCode needs a case of its
    // own, or the handler test below would pass a default Value for it.
    return {};
}

// Every handler, built or interim, checks the count and then the types before doing anything.
TEST(BuiltinTable, EveryHandlerChecksItsArgumentsFirst) {
    ExecutionContext context;
    const BuiltinTable& table = GetBuiltinTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const BuiltinEntry& row = table[i];
        SCOPED_TRACE(row.name);
        const auto types = BuiltinParameterTypes(static_cast<BuiltinId>(i));

        // One argument more than declared, all Integers. Several may have the wrong type as well,
        // so getting the count message shows that the count is checked first.
        std::vector<Value> tooMany(types.size() + 1, Value::Integer(0));
        BuiltinResult result = row.handler(tooMany, context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "argument count: expected " + std::to_string(types.size()) + ", got " +
                                    std::to_string(types.size() + 1));

        // The last parameter that is not Any gets a value of another type; all before it are valid.
        const auto wrong = std::find_if(types.rbegin(), types.rend(), [](TypeCode t) { return t != TypeCode::Any; });
        // With no parameters, or only Any ones, no value can have the wrong type, so the second
        // call is skipped.
        if (wrong == types.rend()) continue;
        // Converts the reverse iterator into a forward index. For the types Window, Any it stops
        // at Window, rend() - wrong is 1, and the position is 0.
        const std::size_t position = static_cast<std::size_t>(types.rend() - wrong) - 1;
        std::vector<Value> args;
        for (const TypeCode type : types) args.push_back(ValidArgument(type));
        // Text is the wrong value for every type except Text itself, which gets an Integer. Both
        // calls in this loop are meant to be refused; with fully valid arguments the handlers
        // would do their real work.
        args[position] = *wrong == TypeCode::Text ? Value::Integer(1) : Value::Text(u"1");
        result = row.handler(args, context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "argument " + std::to_string(position + 1) + " has the wrong type");
    }
}

// Runs in a process of its own, so the table is not built yet when the two threads ask for it.
void TakeTheTableFromTwoThreadsAtOnce() {
    vn::testing::SpinLatch start(2);
    const BuiltinTable* seen[2] = {};
    auto take = [&](int slot) {
        start.ArriveAndWait();
        // Each thread writes its own slot and the slots are read only after both joins, so the
        // array needs no lock.
        seen[slot] = &GetBuiltinTable();
    };
    std::thread first(take, 0);
    std::thread second(take, 1);
    first.join();
    second.join();
    // Both threads must get the same object with all rows filled in; a half-built table would show
    // up as a wrong size, a null handler or an empty name.
    const bool complete = seen[0] == seen[1] && seen[0]->size() == 417 &&
                          std::all_of(seen[0]->begin(), seen[0]->end(), [](const BuiltinEntry& row) {
                              return row.handler != nullptr && !row.name.empty();
                          });
    // The exit code is how the verdict gets back to the parent test, since expectations recorded
    // in the child process would not reach it.
    std::exit(complete ? 0 : 1);
}

TEST(BuiltinTableDeathTest, TwoThreadsOnAFreshStartSeeOneCompleteTable) {
    // This style runs the test binary again for the child instead of just forking. A forked child
    // would inherit a table already built by earlier tests, and there would be no first use left
    // to race for.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TakeTheTableFromTwoThreadsAtOnce(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vn::scripting
