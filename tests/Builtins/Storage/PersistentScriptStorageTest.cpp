// The persistent store over an in-memory storage.toml: when it asks for a save, what its load keeps,
// saving off, and values that go through the real file text and back unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <limits>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/Storage/MemoryStorageFile.h"
#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Builtins/Storage/SessionScriptStorage.h"
#include "Builtins/Storage/StoredNumber.h"

namespace vn::scripting {
namespace {

using testing::MemoryStorageFile;
using config::ScriptStorageLoadStatus;

// A loaded store whose change callback counts the save requests.
struct CountingStore {
    // The order of the members matters: the store is built from callbacks that point to the file,
    // so the file must come first and outlive it. The change callback holds the address of this
    // struct, which therefore must stay where it is.
    MemoryStorageFile file;
    PersistentScriptStorage store{file.Access()};
    std::atomic<int> requests{0};

    ScriptStorageLoadStatus Load() { return store.Load(u"C:\\Config\\storage.toml", [this] { ++requests; }); }
};

TEST(PersistentScriptStorage, EveryRealChangeAndNothingElseAsksForASave) {
    CountingStore s;
    ASSERT_EQ(s.Load(), ScriptStorageLoadStatus::NoFile);
    Value sum;
    // The steps share one store and run in order, and requestsAfter is the running total. Integer
    // 1 and Real 1.0 differ in type, so the total goes from 1 to 2. Setting -0.0 and then 0.0
    // makes two changes, 2 to 4, though the two compare equal. 1e308 * 10 is infinity and is
    // refused, and a key of 257 units is one over the limit; neither adds a request.
    const struct {
        const char* step;
        std::function<void()> act;
        int requestsAfter;
    } kSteps[] = {
        {"clear a key not stored", [&] { s.store.Clear(u"a"); }, 0},
        {"clear all of nothing", [&] { s.store.ClearAll(); }, 0},
        {"add", [&] { EXPECT_EQ(s.store.Set(u"a", Value::Integer(1)), StorageStatus::Ok); }, 1},
        {"the same value", [&] { EXPECT_EQ(s.store.Set(u"a", Value::Integer(1)), StorageStatus::Ok); }, 1},
        {"the same number as a Real", [&] { EXPECT_EQ(s.store.Set(u"a", Value::Real(1.0)), StorageStatus::Ok); }, 2},
        {"0.0 over -0.0 is a change", [&] { (void)s.store.Set(u"z", Value::Real(-0.0)); (void)s.store.Set(u"z", Value::Real(0.0)); }, 4},
        {"increment by 0", [&] { EXPECT_EQ(s.store.Increment(u"a", Value::Real(0.0), sum), StorageStatus::Ok); }, 4},
        {"increment", [&] { EXPECT_EQ(s.store.Increment(u"a", Value::Integer(2), sum), StorageStatus::Ok); }, 5},
        {"a refused increment", [&] { EXPECT_EQ(s.store.Increment(u"a", Value::Real(1e308 * 10), sum), StorageStatus::OutOfRange); }, 5},
        {"a refused set", [&] { EXPECT_EQ(s.store.Set(std::u16string(257, u'k'), Value::Integer(1)), StorageStatus::KeyTooLong); }, 5},
        {"clear", [&] { s.store.Clear(u"a"); }, 6},
        {"clear all", [&] { s.store.ClearAll(); }, 7},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_EQ(s.requests.load(), step.requestsAfter);
    }
}

TEST(PersistentScriptStorage, BeforeItsLoadTheStoreKeepsValuesInMemoryOnly) {
    MemoryStorageFile file;
    PersistentScriptStorage store(file.Access());
    EXPECT_EQ(store.Set(u"early", Value::Integer(1)), StorageStatus::Ok);
    // Without a load the store has no file to write to, so the flush gives false and the value
    // stays in memory.
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(file.Saves(), 0);
    EXPECT_EQ(store.Get(u"early"), Value::Integer(1));
}

TEST(PersistentScriptStorage, LoadReadsOnceAndKeepsWhatWasStoredBefore) {
    CountingStore s;
    s.file.SetText("[values]\nearly = 'from the file'\nkept = 7\n");
    // Stored before the load on purpose: the load fills in keys that are missing and does not
    // replace one that was set already.
    EXPECT_EQ(s.store.Set(u"early", Value::Text(u"set first")), StorageStatus::Ok);
    ASSERT_EQ(s.Load(), ScriptStorageLoadStatus::Loaded);
    EXPECT_EQ(s.store.Get(u"early"), Value::Text(u"set first"));
    EXPECT_EQ(s.store.Get(u"kept"), Value::Integer(7));
    // A second load is ignored: the first status, the file not read again, no value changed.
    s.file.SetText(std::nullopt);
    // The file was removed just above, so a second read would report NoFile. Loaded shows that the
    // first status is remembered.
    EXPECT_EQ(s.Load(), ScriptStorageLoadStatus::Loaded);
    EXPECT_EQ(s.file.Loads(), 1);
    EXPECT_EQ(s.store.Get(u"kept"), Value::Integer(7));
}

// In the third row the table header lacks its closing bracket, so the text cannot be parsed; once
// that file is moved aside its place is free and saving goes on. The last row has text that would
// parse, because there the file and not its content is the trouble.
TEST(PersistentScriptStorage, EachLoadStatusSetsSaving) {
    const struct {
        const char* name;
        std::optional<std::string> text;
        bool unusable;
        ScriptStorageLoadStatus status;
        bool saves;
    } kRows[] = {
        {"read", "[values]\nx = 1\n", false, ScriptStorageLoadStatus::Loaded, true},
        {"no file", std::nullopt, false, ScriptStorageLoadStatus::NoFile, true},
        {"moved aside", "[values\n", false, ScriptStorageLoadStatus::MovedAside, true},
        {"neither read nor moved", "[values]\nx = 1\n", true, ScriptStorageLoadStatus::Unusable, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CountingStore s;
        s.file.SetText(row.text);
        if (row.unusable) s.file.MakeUnusable();
        ASSERT_EQ(s.Load(), row.status);
        EXPECT_EQ(s.store.MovedAsidePath().empty(), row.status != ScriptStorageLoadStatus::MovedAside);
        Value sum;
        // NotSaved is no refusal: the value is still changed in memory, which is why 2 + 3 must
        // give 5 in every row.
        const StorageStatus expected = row.saves ? StorageStatus::Ok : StorageStatus::NotSaved;
        EXPECT_EQ(s.store.Set(u"y", Value::Integer(2)), expected);
        EXPECT_EQ(s.store.Increment(u"y", Value::Integer(3), sum), expected);
        EXPECT_EQ(sum, Value::Integer(5));
        EXPECT_EQ(s.store.Get(u"y"), Value::Integer(5));
        s.store.Clear(u"y");
        // Three requests: the set, the increment and the clear. With saving off none is made, as
        // no save could follow.
        EXPECT_EQ(s.requests.load(), row.saves ? 3 : 0);
        EXPECT_EQ(s.store.Flush(), row.saves);
        if (!row.saves) {
            EXPECT_EQ(s.file.Saves(), 0);
            EXPECT_EQ(s.file.Text(), row.text);  // the file that could not be read is never written
        }
    }
}

// Comparing with == would take -0.0 for 0.0 and would find a NaN unequal to itself, so the 64 bits
// are compared instead.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// What a flush writes, a fresh store loads back as it was: the kinds, the bits of every Real, and keys
// that need quoting or escapes in TOML.
TEST(PersistentScriptStorage, AFlushedStoreLoadsBackUnchanged) {
    // The length is given because a string built from the pointer alone would end at the NUL,
    // after three units.
    const std::u16string nulKey(u"nul\0key", 7);
    // Each row guards one way to lose something: Real 5.0 must not come back as an Integer,
    // 4.94e-324 is the smallest double above zero, 1/3 needs all its digits, and the texts hold
    // quotes, line breaks and control characters that need escapes.
    const struct {
        std::u16string key;
        Value value;
    } kValues[] = {
        {u"smallest", Value::Integer(std::numeric_limits<std::int64_t>::min())},
        {u"largest", Value::Integer(std::numeric_limits<std::int64_t>::max())},
        {u"negative zero", Value::Real(-0.0)},
        {u"five", Value::Real(5.0)},
        {u"nan", Value::Real(std::numeric_limits<double>::quiet_NaN())},
        {u"infinity", Value::Real(-std::numeric_limits<double>::infinity())},
        {u"tiny", Value::Real(4.9406564584124654e-324)},
        {u"third", Value::Real(1.0 / 3.0)},
        {u"", Value::Bool(true)},
        {u"quote \" in", Value::Bool(false)},
        {u"tab\there", Value::Text(u"tab\tand\nline\r\nbreaks")},
        {u"'''", Value::Text(u"'''\"\"\"\\")},
        {nulKey, Value::Text(std::u16string(u"nul\0value", 9))},
        {u"astral \xD83D\xDE00", Value::Text(u"\xD83D\xDE00 \xD800 lone")},
        {u"control \x0001\x001F\x007F", Value::Text(u"\x0001\x001F\x007F")},
    };
    MemoryStorageFile file;
    {
        PersistentScriptStorage writer(file.Access());
        ASSERT_EQ(writer.Load(u"storage.toml", [] {}), ScriptStorageLoadStatus::NoFile);
        for (const auto& entry : kValues) ASSERT_EQ(writer.Set(entry.key, entry.value), StorageStatus::Ok);
        ASSERT_TRUE(writer.Flush());
    }
    // A second store over the same text, so what it returns can come only from the file and not
    // from the writer's memory.
    PersistentScriptStorage reader(file.Access());
    ASSERT_EQ(reader.Load(u"storage.toml", [] {}), ScriptStorageLoadStatus::Loaded) << *file.Text();
    // Checks that no two keys fell together on the way and that none was added; the loop alone
    // would miss an extra one.
    EXPECT_EQ(reader.Count(), std::size(kValues));
    for (const auto& entry : kValues) {
        SCOPED_TRACE(std::string(entry.key.begin(), entry.key.end()));
        ASSERT_TRUE(reader.Has(entry.key));
        const Value back = reader.Get(entry.key);
        // The type is asserted first, as the branches below read the value by the type that was
        // stored.
        ASSERT_EQ(back.Type(), entry.value.Type());
        if (entry.value.IsReal()) {
            EXPECT_TRUE(SameBits(back.AsReal(), entry.value.AsReal()) ||
                        (std::isnan(back.AsReal()) && std::isnan(entry.value.AsReal())));
        } else if (entry.value.IsText()) {
            // A lone surrogate in a Text value is written as U+FFFD.
            std::u16string expected = entry.value.AsText();
            // A lone surrogate has no UTF-8 form. Only the unit 0xD800 is replaced, so the valid
            // pair D83D DE00 in the same text must come back whole.
            for (char16_t& unit : expected)
                if (unit == 0xD800) unit = 0xFFFD;
            EXPECT_EQ(back.AsText(), expected);
        } else {
            EXPECT_EQ(back, entry.value);
        }
    }
}

// 1,024 values of 32,768 units under keys of 256 units, every unit one that the writer escapes in six
// bytes: the largest file a store within its limits writes is still read at the next start.
TEST(PersistentScriptStorage, TheLargestStoreWithinItsLimitsFitsTheFileCap) {
    // The map is filled directly and formatted, with no store and no file between, since only the
    // size of the text matters here.
    config::PersistentValueMap values;
    const std::u16string text(kMaxStorageTextLength, u'\x0001');
    for (std::size_t i = 0; i < kMaxStoredValues; ++i) {
        std::u16string key(kMaxStorageKeyLength, u'\x0001');
        // Ten bits tell 1,024 keys apart. For i = 5, bits 0 and 2 are set, so units 0 and 2 become
        // 2 and the rest stay 1; both are control characters and take the same room in the file.
        for (std::size_t bit = 0; bit < 10; ++bit)
            if ((i >> bit) & 1) key[bit] = u'\x0002';
        values.emplace(std::move(key), text);
    }
    ASSERT_EQ(values.size(), kMaxStoredValues);
    const std::string written = config::FormatScriptStorage(values);
    // The escapes alone come to 1,024 × (32,768 + 256) × 6 = 202,899,456 bytes, above the
    // 199,229,440 tested here. A writer with shorter escapes would fall below it, and the check
    // against the cap would no longer try the worst case.
    EXPECT_GT(written.size(), 190u * 1024 * 1024);  // the escapes really take six bytes
    EXPECT_LE(written.size(), config::kMaxScriptStorageBytes);
}

TEST(AddToStoredNumber, AddsExactlyOrRefuses) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The two ends of the range add up to -1, which fits, so being near a limit is no reason to
    // refuse. An Integer with a Real gives a Real, 5 + 0.5 = 5.5. 1e308 twice exceeds the largest
    // double, about 1.8e308, and a NaN is refused as well. A Text "1" and a Bool do not count as
    // numbers.
    const struct {
        Value stored, delta;
        StoredNumberOutcome outcome;
        Value sum;
    } kRows[] = {
        {Value::Integer(kMax), Value::Integer(1), StoredNumberOutcome::OutOfRange, {}},
        {Value::Integer(kMin), Value::Integer(-1), StoredNumberOutcome::OutOfRange, {}},
        {Value::Integer(kMin), Value::Integer(kMax), StoredNumberOutcome::Done, Value::Integer(-1)},
        {Value::Integer(kMax), Value::Integer(kMin), StoredNumberOutcome::Done, Value::Integer(-1)},
        {Value::Integer(5), Value::Real(0.5), StoredNumberOutcome::Done, Value::Real(5.5)},
        {Value::Real(1e308), Value::Real(1e308), StoredNumberOutcome::OutOfRange, {}},
        {Value::Real(std::nan("")), Value::Integer(1), StoredNumberOutcome::OutOfRange, {}},
        {Value::Text(u"1"), Value::Integer(1), StoredNumberOutcome::NotANumber, {}},
        {Value::Integer(1), Value::Bool(true), StoredNumberOutcome::NotANumber, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(ValueToText(row.stored)) + " + " + base::Utf16ToUtf8(ValueToText(row.delta)));
        // A marker that no addition could give, so the last check can tell that a refused addition
        // leaves sum as it was.
        Value sum = Value::Text(u"untouched");
        EXPECT_EQ(AddToStoredNumber(row.stored, row.delta, sum), row.outcome);
        EXPECT_EQ(sum, row.outcome == StoredNumberOutcome::Done ? row.sum : Value::Text(u"untouched"));
    }
}

}  // namespace
}  // namespace vn::scripting
