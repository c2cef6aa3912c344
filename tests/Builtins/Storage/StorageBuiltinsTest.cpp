// The twelve Storage builtins on the process's two stores: the documented edge cases in order (rows
// build on the rows before them), the capacity limit, and many runs counting one key at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/ScriptRunSupport.h"
#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Builtins/Storage/SessionScriptStorage.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;
using base::StringId;
using Row = BuiltinRow<StringId::StorageValueNotNumber>;

// Adding 1 to this must fail while adding -1 must give kMax - 1, so the rows pin a range check on
// the sum, not on the stored value alone.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

Value Win(std::uintptr_t handle) { return Value::Window(static_cast<WindowHandle>(handle)); }

// The handlers of one store, so that both stores run the same rows.
struct StoreHandlers {
    // Goes into SCOPED_TRACE, so a failure in a loop over both stores tells which one it came
    // from.
    const char* name;
    // All six have the same type, so two handlers swapped in an initializer below would still
    // compile; the order there must match this one.
    BuiltinHandler get, set, has, increment, clear, clearAll;
    // The failure for a new key in a full store has its own id in each store; the other ids in the
    // shared rows are the same for both.
    StringId full;
};

const StoreHandlers kSession{"in-memory", &Bi_StorageGetValue, &Bi_StorageSetValue, &Bi_StorageHasValue,
                             &Bi_StorageIncrementValue, &Bi_StorageClearValue, &Bi_StorageClearAll,
                             StringId::StorageFull};
const StoreHandlers kPersistent{"persistent", &Bi_StorageGetPersistentValue, &Bi_StorageSetPersistentValue,
                                &Bi_StorageHasPersistentValue, &Bi_StorageIncrementPersistentValue,
                                &Bi_StorageClearPersistentValue, &Bi_StorageClearAllPersistent,
                                StringId::PersistentStorageFull};

// Builds the calls that must answer alike in both stores. The first row empties the store, which
// outlives the fresh ExecutionContext of each call. A row with std::nullopt and no id expects the
// default of Row, StorageValueNotNumber, as when "digits" holds the Text "12". The callers' extra
// rows rely on what is left here, such as "five" at 5.5, so removing or reordering rows can break
// them.
std::vector<Row> CommonRows(const StoreHandlers& h) {
    // Both sides of the key limit. With 257 units set and increment fail, but get answers 0, has
    // answers false and clear answers true, just as for a key that was never stored.
    const std::u16string key256(256, u'k');
    const std::u16string key257(257, u'k');
    // Both sides of the text limit: 32,768 units are stored, and the refused 32,769 must leave the
    // earlier text in place.
    const std::u16string text32768(32'768, u't');
    const std::u16string text32769(32'769, u't');
    // The delta's type is checked before the key: key257 with the Text "1" breaks both rules and
    // must give StorageDeltaNotNumber. An Integer plus a Real is kept as a Real, so 5 + 0.5 reads
    // back as 5.5.
    return {
        {"clear all", h.clearAll, {}, B(true)},
        {"never stored", h.get, {T(u"none")}, I(0)},
        {"never stored: has", h.has, {T(u"none")}, B(false)},
        {"256 units", h.set, {T(key256), I(1)}, B(true)},
        {"256 units: get", h.get, {T(key256)}, I(1)},
        {"257 units", h.set, {T(key257), I(1)}, std::nullopt, StringId::StorageKeyTooLong},
        {"257 units: increment", h.increment, {T(key257), I(1)}, std::nullopt, StringId::StorageKeyTooLong},
        {"257 units: get", h.get, {T(key257)}, I(0)},
        {"257 units: has", h.has, {T(key257)}, B(false)},
        {"257 units: clear", h.clear, {T(key257)}, B(true)},
        {"32,768 units", h.set, {T(u"text"), T(text32768)}, B(true)},
        {"32,769 units", h.set, {T(u"text"), T(text32769)}, std::nullopt, StringId::StorageValueTooLong},
        {"the longest text stays", h.get, {T(u"text")}, T(text32768)},
        {"the empty key", h.set, {T(u""), B(false)}, B(true)},
        {"the empty key: get", h.get, {T(u"")}, B(false)},
        {"increment a new key", h.increment, {T(u"count"), I(1)}, I(1)},
        {"increment a new key by a Real", h.increment, {T(u"real"), R(2.5)}, R(2.5)},
        {"the largest Integer", h.set, {T(u"big"), I(kMax)}, B(true)},
        {"the largest Integer + 1", h.increment, {T(u"big"), I(1)}, std::nullopt, StringId::StorageSumOutOfRange},
        {"the largest Integer stays", h.get, {T(u"big")}, I(kMax)},
        {"the largest Integer - -1", h.increment, {T(u"big"), I(-1)}, I(kMax - 1)},
        {"1e308", h.set, {T(u"huge"), R(1e308)}, B(true)},
        {"1e308 + 1e308", h.increment, {T(u"huge"), R(1e308)}, std::nullopt, StringId::StorageSumOutOfRange},
        {"5", h.set, {T(u"five"), I(5)}, B(true)},
        {"5 + 0.5", h.increment, {T(u"five"), R(0.5)}, R(5.5)},
        {"now a Real", h.get, {T(u"five")}, R(5.5)},
        {"a Text that reads as a number", h.set, {T(u"digits"), T(u"12")}, B(true)},
        {"increment the Text", h.increment, {T(u"digits"), I(1)}, std::nullopt},
        {"a Bool", h.set, {T(u"flag"), B(true)}, B(true)},
        {"increment the Bool", h.increment, {T(u"flag"), I(1)}, std::nullopt},
        {"a Text delta comes first", h.increment, {T(key257), T(u"1")}, std::nullopt, StringId::StorageDeltaNotNumber},
        {"a Bool delta", h.increment, {T(u"count"), B(true)}, std::nullopt, StringId::StorageDeltaNotNumber},
        {"clear", h.clear, {T(u"count")}, B(true)},
        {"cleared", h.has, {T(u"count")}, B(false)},
        {"clear again", h.clear, {T(u"count")}, B(true)},
    };
}

TEST(StorageBuiltins, TheInMemoryStoreAnswersTheDocumentedCases) {
    std::vector<Row> rows = CommonRows(kSession);
    // This store takes a Window and a key with an unpaired surrogate, both of which the persistent
    // one refuses. The last row asks for "five" because the common rows left it stored; a key that
    // was never set would be absent even if clearing did nothing.
    const std::vector<Row> more{
        {"a Window", &Bi_StorageSetValue, {T(u"window"), Win(0x1234)}, B(true)},
        {"the Window back", &Bi_StorageGetValue, {T(u"window")}, Win(0x1234)},
        {"increment the Window", &Bi_StorageIncrementValue, {T(u"window"), I(1)}, std::nullopt},
        {"a key with half a pair", &Bi_StorageSetValue, {T(u"a\xD800"), I(1)}, B(true)},
        {"clear all", &Bi_StorageClearAll, {}, B(true)},
        {"all gone", &Bi_StorageHasValue, {T(u"five")}, B(false)},
    };
    // One list and one run: when a row that should answer fails instead, the ASSERT in
    // RunBuiltinRows also stops the extra rows that build on it.
    rows.insert(rows.end(), more.begin(), more.end());
    RunBuiltinRows(rows);
}

TEST(StorageBuiltins, ThePersistentStoreAnswersTheDocumentedCases) {
    std::vector<Row> rows = CommonRows(kPersistent);
    // An unpaired surrogate is refused only in a key that would be written: set and increment
    // fail, get finds nothing and answers 0, and a Text value may hold one. "five" is set to the
    // 5.5 it already has and must still answer true.
    const std::vector<Row> more{
        {"a Window", &Bi_StorageSetPersistentValue, {T(u"window"), Win(0x1234)}, std::nullopt,
         StringId::StorageWindowNotPersistable},
        {"no Window kept", &Bi_StorageHasPersistentValue, {T(u"window")}, B(false)},
        {"the same value again", &Bi_StorageSetPersistentValue, {T(u"five"), R(5.5)}, B(true)},
        // Saved as UTF-8, half a pair would become U+FFFD and merge with another key.
        {"a key with half a pair", &Bi_StorageSetPersistentValue, {T(u"a\xD800"), I(1)}, std::nullopt,
         StringId::StorageKeyNotWellFormed},
        {"a key with a lone low half", &Bi_StorageIncrementPersistentValue, {T(u"\xDC00"), I(1)}, std::nullopt,
         StringId::StorageKeyNotWellFormed},
        {"a key with a whole pair", &Bi_StorageSetPersistentValue, {T(u"a\xD83D\xDE00"), I(1)}, B(true)},
        {"half a pair finds nothing", &Bi_StorageGetPersistentValue, {T(u"a\xD800")}, I(0)},
        {"a text value with half a pair", &Bi_StorageSetPersistentValue, {T(u"lone"), T(u"\xD800")}, B(true)},
        {"clear all", &Bi_StorageClearAllPersistent, {}, B(true)},
        {"all gone", &Bi_StorageHasPersistentValue, {T(u"five")}, B(false)},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    RunBuiltinRows(rows);
}

TEST(StorageBuiltins, CheckTheirArguments) {
    for (const StoreHandlers* h : {&kSession, &kPersistent}) {
        SCOPED_TRACE(h->name);
        // These failures are compared as literal text, not through ErrorText as the storage errors
        // are. Arguments are numbered from 1.
        EXPECT_EQ(CallBuiltin(h->get, {I(1)}).error, "argument 1 has the wrong type");
        EXPECT_EQ(CallBuiltin(h->set, {T(u"x")}).error, "argument count: expected 2, got 1");
        EXPECT_EQ(CallBuiltin(h->clearAll, {T(u"x")}).error, "argument count: expected 0, got 1");
    }
}

TEST(StorageBuiltins, AFullStoreTakesNoNewKeyButReplacesValues) {
    for (const StoreHandlers* h : {&kSession, &kPersistent}) {
        SCOPED_TRACE(h->name);
        // The value is an optional, so this asserts that the call succeeded, not that it answered
        // true. The loop below needs all 1024 places, so nothing may be left from an earlier test.
        ASSERT_TRUE(CallBuiltin(h->clearAll, {}).value);
        // Fills the store exactly to its limit, from key0 = 0 to key1023 = 1023; the last of these
        // must still be accepted.
        for (int i = 0; i < 1024; ++i) {
            const CallOutcome outcome = CallBuiltin(h->set, {T(base::Utf8ToUtf16("key" + std::to_string(i))), I(i)});
            ASSERT_TRUE(outcome.value) << i << ": " << outcome.error;
        }
        // At the limit a known key can still change, even from Integer to Text as key7 does, and
        // key8 goes from 8 to 9. Clearing key0 frees one place, which "one more" then takes.
        RunBuiltinRows(std::vector<Row>{
            {"a new key", h->set, {T(u"one more"), I(1)}, std::nullopt, h->full},
            {"a new key by increment", h->increment, {T(u"one more"), I(1)}, std::nullopt, h->full},
            {"a new key not kept", h->has, {T(u"one more")}, B(false)},
            {"replacing", h->set, {T(u"key7"), T(u"seven")}, B(true)},
            {"incrementing", h->increment, {T(u"key8"), I(1)}, I(9)},
            {"after a removal", h->clear, {T(u"key0")}, B(true)},
            {"there is room", h->set, {T(u"one more"), I(1)}, B(true)},
        });
        // The store belongs to the process; left full, it would refuse the new keys of a later
        // test.
        ASSERT_TRUE(CallBuiltin(h->clearAll, {}).value);
    }
}

// Runs counting one key at the same moment all count: each increment is one step under the store's lock.
TEST(StorageBuiltins, EightRunsOfTenThousandIncrementsGiveEightyThousand) {
    // The name is pasted into script text, so the increments run through the script engine and not
    // through CallBuiltin.
    for (const char* builtin : {"StorageIncrementValue", "StorageIncrementPersistentValue"}) {
        SCOPED_TRACE(builtin);
        ASSERT_TRUE(CallBuiltin(&Bi_StorageClearAll, {}).value);
        ASSERT_TRUE(CallBuiltin(&Bi_StorageClearAllPersistent, {}).value);
        const std::string source = std::string("for (i = 0; i < 10000; i = i + 1) ") + builtin + "(\"n\", 1);\ntrue;";
        // Sized before the threads start and not resized after, so each thread's reference to its
        // own element stays valid and no two threads write the same one.
        std::vector<ExecutionResult> results(8);
        {
            // Each jthread joins when this vector is destroyed at the closing brace, so the
            // results are complete before they are read. The source and the results live outside
            // the block because the threads hold references to them.
            std::vector<std::jthread> runs;
            for (ExecutionResult& result : results) runs.emplace_back([&result, &source] { result = RunScript(source); });
        }
        for (const ExecutionResult& result : results) EXPECT_TRUE(result.ok) << result.error;
        // Wrapped in std::string because == on two const char* would compare addresses.
        const BuiltinHandler get = std::string(builtin) == "StorageIncrementValue" ? &Bi_StorageGetValue
                                                                                    : &Bi_StorageGetPersistentValue;
        // 8 runs of 10,000 make 80,000; a lost update would leave a smaller sum.
        EXPECT_EQ(*CallBuiltin(get, {T(u"n")}).value, I(80'000));
    }
    ASSERT_TRUE(CallBuiltin(&Bi_StorageClearAll, {}).value);
    ASSERT_TRUE(CallBuiltin(&Bi_StorageClearAllPersistent, {}).value);
}

}  // namespace
}  // namespace vn::scripting
