// The text and access builtins over the in-memory clipboard: retries, placing and reading, the format
// test, the change wait on a scripted clock, and the save/restore rules.
#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "../String/BuiltinCallSupport.h"
#include "Builtins/Clipboard/ClipboardAccess.h"
#include "ClipboardTestSupport.h"

namespace vn::scripting::testing {
namespace {

using namespace std::chrono_literals;

// Calls the clipboard builtins against an in-memory clipboard and a clock that moves only when
// waited on, then compares the returned value with the clipboard's contents, its open count and
// the recorded waits. Rows that need clean counters install a fresh clipboard or clock through a
// scoped override, which stands in for the fixture's until the row ends. Save keeps its snapshot
// in the ExecutionContext and restore takes it from there, so calls that belong to one run must be
// given the same context. The two last tests go further: one races two threads on the platform's
// waiter, the other swaps in a clipboard that numbers its registered formats differently.
TEST_F(ClipboardTest, OpenTriesFiveTimesWithFourPausesOfFiveMilliseconds) {
    const struct {
        int busyOpens;
        bool placed;
    } kRows[] = {{0, true}, {4, true}, {5, false}, {9, false}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.busyOpens);
        InMemoryClipboard fresh;
        ScriptedClock freshClock;
        const ScopedClipboardSystemOverride useClipboard(fresh);
        const ScopedWaiterOverride useClock(freshClock);
        fresh.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"before")}});
        // Staged after the old text is in place, so the failures are spent on the builtin's own
        // opens.
        fresh.FailNextOpens(row.busyOpens);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"after")}).value, B(row.placed));
        // Open is tried once more than it fails, up to five tries. With 4 busy opens the fifth
        // succeeds after four pauses; with 5 or 9 the builtin gives up after the same five tries
        // and four pauses, and with 0 it never pauses.
        const int attempts = std::min(row.busyOpens + 1, 5);
        EXPECT_EQ(fresh.OpenCalls(), attempts);
        EXPECT_EQ(freshClock.waits, std::vector<std::chrono::milliseconds>(attempts - 1, 5ms));
        // A run that never got the clipboard open must leave the old text whole, so "before" has
        // to survive the failing rows.
        EXPECT_EQ(fresh.Contents(), (FormatList{{kCfUnicodeText, TextBlock(row.placed ? u"after" : u"before")}}));
        EXPECT_FALSE(fresh.IsOpen());
    }
}

// Storing and reading treat an inner NUL differently: the whole text goes onto the clipboard, but
// reading stops at the first NUL.
TEST_F(ClipboardTest, TextIsPlacedWithItsNulAndReadUpToTheFirstNul) {
    const struct {
        std::u16string text;
        std::u16string readBack;
    } kRows[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"caf\u00e9 \U0001F600", u"caf\u00e9 \U0001F600"},
        {std::u16string(u"before\0after", 12), u"before"},
    };
    // The last row needs its explicit length of 12 (6 + NUL + 5), because a plain literal would
    // end at the NUL. All 12 units must be in the stored block, while only the 6 of "before" come
    // back.
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.readBack));
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(row.text)}).value, B(true));
        EXPECT_EQ(clipboard.Contents(), (FormatList{{kCfUnicodeText, TextBlock(row.text)}}));
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(row.readBack));
    }
    // A busy clipboard reads as empty text; the builtin does not fail.
    clipboard.SetHeldByOther(true);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u""));
}

// Checks both the bytes and the order of what is placed: the text first, then the markers, each
// holding four zero bytes.
TEST_F(ClipboardTest, PrivateTextCarriesTheThreeMarkersAndARefusedFormatMakesItFalse) {
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetTextPrivate, {T(u"secret")}).value, B(true));
    const std::vector<std::uint8_t> zero{0, 0, 0, 0};
    EXPECT_EQ(clipboard.Contents(), (FormatList{{kCfUnicodeText, TextBlock(u"secret")},
                                                {ExcludeFromMonitorsClipboardFormat(), zero},
                                                {CanIncludeInHistoryClipboardFormat(), zero},
                                                {CanUploadToCloudClipboardFormat(), zero}}));
    // The expected list asks the same function for the number, so it would still match if
    // registration gave 0; this line rules that out.
    EXPECT_NE(ExcludeFromMonitorsClipboardFormat(), 0u);

    // The other formats of the call are still placed.
    clipboard.RefusePlacing(CanIncludeInHistoryClipboardFormat());
    // One refused format of four turns the answer to false, but the text and the two other markers
    // stay on the clipboard. A false answer therefore does not mean that nothing was placed.
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetTextPrivate, {T(u"again")}).value, B(false));
    EXPECT_EQ(clipboard.Contents().size(), 3u);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"again"));
}

TEST_F(ClipboardTest, ClearAndSequenceNumber) {
    clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"x")}});
    // Taken after the outside change, so the later comparison measures the clear alone.
    const std::uint32_t before = clipboard.SequenceNumber();
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetSequenceNumber, {}).value, I(before));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardClear, {}).value, B(true));
    EXPECT_TRUE(clipboard.Contents().empty());
    // Clearing counts as a change, so a script that compares sequence numbers notices it.
    EXPECT_GT(CallBuiltin(Bi_ClipboardGetSequenceNumber, {}).value->AsInteger(), before);
    clipboard.SetHeldByOther(true);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardClear, {}).value, B(false));
}

TEST_F(ClipboardTest, HasFormatTestsEveryFormatOfTheKindAndRefusesOtherKinds) {
    const struct {
        const char* name;
        std::uint32_t present;
        std::int64_t kind;
        bool has;
    } kRows[] = {
        {"ANSI text is text", kCfText, 0, true},
        {"Unicode text is text", kCfUnicodeText, 0, true},
        {"a DIB is an image", kCfDib, 1, true},
        {"a DIBV5 is an image", kCfDibV5, 1, true},
        {"a bitmap is an image", kCfBitmap, 1, true},
        {"text is no image", kCfUnicodeText, 1, false},
        {"HTML", HtmlClipboardFormat(), 2, true},
        {"RTF", RtfClipboardFormat(), 3, true},
        {"HTML is no RTF", HtmlClipboardFormat(), 3, false},
        {"files", kCfHdrop, 4, true},
    };
    // Replacing drops the format of the row before, so exactly one format is present and a true
    // answer can come only from it.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        clipboard.ReplaceFromOutside({{row.present, Bytes("x")}});
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardHasFormat, {I(row.kind)}).value, B(row.has));
    }
    // Kinds run from 0 to 4. 4294967296 is 2^32, whose low 32 bits are 0: if the value were
    // narrowed before the range check, it would pass as kind 0, text.
    for (const std::int64_t kind : {5LL, -1LL, 4294967296LL}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CallBuiltin(Bi_ClipboardHasFormat, {I(kind)}).error, ErrorText(base::StringId::ClipboardFormatInvalid));
    }
    // A text holding a digit is not converted to a number; it is refused as the wrong type.
    EXPECT_EQ(CallBuiltin(Bi_ClipboardHasFormat, {T(u"0")}).error, "argument 1 has the wrong type");
    EXPECT_EQ(CallBuiltin(Bi_ClipboardHasFormat, {}).error, "argument count: expected 1, got 0");
}

TEST_F(ClipboardTest, WaitForChangeClampsItsBudgetAndPollsEveryTenMilliseconds) {
    const struct {
        std::int64_t timeoutMs;
        std::chrono::milliseconds waited;
    } kRows[] = {{-5, 0ms}, {0, 0ms}, {25, 25ms}, {100000, 60000ms}};
    // Budgets are held between 0 and 60000 ms: -5 becomes 0 and ends without time passing, and
    // 100000 is cut to 60000. Nothing changes the clipboard here, so each row runs its full budget
    // and answers false.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.timeoutMs);
        ScriptedClock freshClock;
        const ScopedWaiterOverride useClock(freshClock);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardWaitForChange, {I(row.timeoutMs)}).value, B(false));
        EXPECT_EQ(freshClock.Elapsed(), row.waited);
        // With the total checked above, this also covers the last poll: 25 ms must be split into
        // at least three waits, such as 10, 10 and 5, without running past the budget.
        for (const auto wait : freshClock.waits) EXPECT_LE(wait, 10ms);
    }
}

TEST_F(ClipboardTest, WaitForChangeSeesAChangeWithinOnePollAndEndsOnAStop) {
    // The change falls between two polls. Waits end at 10, 20, 30 and 40 ms, and the clock runs
    // the event in the wait that ends at 40, so that is when the builtin sees it.
    clock.At(35ms, [this] { clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"same")}}); });
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardWaitForChange, {I(1000)}).value, B(true));
    EXPECT_EQ(clock.Elapsed(), 40ms);

    std::stop_source stop;
    ExecutionContext context;
    context.stopToken = stop.get_token();
    // At counts from the clock's start and not from now, so the 40 ms already gone are added: the
    // stop comes at 70 ms.
    clock.At(clock.Elapsed() + 30ms, [&] { stop.request_stop(); });
    const auto started = clock.Elapsed();
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardWaitForChange, {I(60000)}, context).value, B(false));
    // The stop ends the wait at the next poll, 30 ms in, instead of after the 60000 ms budget, and
    // counts as no change.
    EXPECT_EQ(clock.Elapsed() - started, 30ms);
}

// One save/restore scenario: steps applied to the same run, and what the clipboard holds at the end.
TEST_F(ClipboardTest, RestoreWithoutASnapshotAnswersFalseAndTouchesNothing) {
    clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"user's")}});
    ExecutionContext context;
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(false));
    EXPECT_EQ(clipboard.Contents(), (FormatList{{kCfUnicodeText, TextBlock(u"user's")}}));

    // Save, borrow, restore: back; a second restore has nothing left and leaves the clipboard alone.
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"borrowed")}, context).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(true));
    EXPECT_EQ(clipboard.Contents(), (FormatList{{kCfUnicodeText, TextBlock(u"user's")}}));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"later")}, context).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}, context).value, T(u"later"));
}

// A failed save also drops the snapshot taken before it. Otherwise a later restore would bring
// back content older than the save the script last asked for.
TEST_F(ClipboardTest, AFailedSaveLeavesNoSnapshot) {
    const struct {
        const char* name;
        std::function<void(InMemoryClipboard&)> stage;
    } kRows[] = {
        {"busy", [](InMemoryClipboard& c) { c.SetHeldByOther(true); }},
        {"out of memory", [](InMemoryClipboard& c) { c.FailReadingWithOutOfMemory(kCfDib); }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        InMemoryClipboard fresh;
        const ScopedClipboardSystemOverride useClipboard(fresh);
        fresh.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"first")}});
        ExecutionContext context;
        // There must be a good snapshot first, or the test could not tell a dropped snapshot from
        // one that never existed.
        ASSERT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
        // The text stands before the DIB, so in the out-of-memory row the save fails on its second
        // format and must not keep the part already copied.
        fresh.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"second")}, {kCfDib, Bytes("dib")}});
        row.stage(fresh);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(false));
        EXPECT_TRUE(context.savedClipboard.empty());
        // Lets the clipboard go before restoring, so that the false answer comes from the missing
        // snapshot and not from a busy clipboard.
        fresh.SetHeldByOther(false);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(false));
        EXPECT_EQ(fresh.Contents()[0], (std::pair{kCfUnicodeText, TextBlock(u"second")}));
    }
}

// An empty clipboard is a valid snapshot: restoring it answers true and removes the borrowed text,
// whereas a run that never saved gets false and no change.
TEST_F(ClipboardTest, ASavedEmptyClipboardRestoresEmpty) {
    ExecutionContext context;
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"borrowed")}, context).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(true));
    EXPECT_TRUE(clipboard.Contents().empty());
}

// The snapshot is given up only once every format is back, so a script can try the restore again
// after a failure.
TEST_F(ClipboardTest, ARestoreThatCouldNotPlaceEverythingKeepsTheSnapshot) {
    clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"kept")}, {RtfClipboardFormat(), Bytes("{\\rtf1 kept}")}});
    ExecutionContext context;
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));

    clipboard.SetHeldByOther(true);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(false));
    EXPECT_EQ(context.savedClipboard.size(), 2u);
    clipboard.SetHeldByOther(false);

    // A second clipboard plays the partial failure: it takes the text and refuses the RTF. The
    // fixture's clipboard returns when the inner scope ends, and the retry then goes to it.
    InMemoryClipboard refusing;
    refusing.RefusePlacing(RtfClipboardFormat());
    {
        const ScopedClipboardSystemOverride useRefusing(refusing);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(false));
    }
    EXPECT_EQ(context.savedClipboard.size(), 2u);

    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(true));
    EXPECT_EQ(clipboard.Contents(), (FormatList{{kCfUnicodeText, TextBlock(u"kept")},
                                                {RtfClipboardFormat(), Bytes("{\\rtf1 kept}")}}));
    EXPECT_TRUE(context.savedClipboard.empty());
}

TEST_F(ClipboardTest, SaveLeavesOutHandleFormatsWithoutReadingThemAndASecondSaveReplaces) {
    const std::uint32_t kHandleFormats[] = {2, 3, 9, 14, 0x82, 0x83, 0x8E, 0x300, 0x3FF};
    clipboard.ReplaceFromOutside({{kCfDib, Bytes("dib")}, {kCfUnicodeText, TextBlock(u"t")}});
    for (const std::uint32_t format : kHandleFormats) clipboard.PutHandleFormat(format);
    clipboard.PutHandleFormat(0x2FF);  // a private format whose data is no memory block
    ExecutionContext context;
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
    // The handle formats are skipped by number, without being read. 0x2FF is not among those
    // numbers, so it is read, yields no bytes and is left out, and the save still succeeds: three
    // formats read, two kept.
    EXPECT_EQ(clipboard.FormatsRead(), (std::vector<std::uint32_t>{kCfDib, kCfUnicodeText, 0x2FF}));
    ASSERT_EQ(context.savedClipboard.size(), 2u);
    EXPECT_EQ(context.savedClipboard[0].format, kCfDib);

    clipboard.ReplaceFromOutside({{kCfUnicodeText, TextBlock(u"newer")}});
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
    // The second save starts a new snapshot; adding to the old one would give three entries here.
    ASSERT_EQ(context.savedClipboard.size(), 1u);
    EXPECT_EQ(context.savedClipboard[0].data, TextBlock(u"newer"));
}

// The platform's waiter replaces the scripted clock because that clock records its waits in a
// plain vector, which two threads must not write at once.
TEST_F(ClipboardTest, TwoRunsSettingAtOnceNeverHoldTheClipboardTogether) {
    // The stand-in lets two openers in at once, as Wine does; the process lock must keep them apart.
    const ScopedWaiterOverride realClock(PlatformWaiter());
    // Each call gets its own context, as separate runs would have, so the only things the two
    // threads share are the clipboard and the lock around it.
    auto setInALoop = [](std::u16string text) {
        for (int i = 0; i < 300; ++i) {
            ExecutionContext context;
            (void)Bi_ClipboardSetTextPrivate(std::vector<Value>{Value::Text(text)}, context);
        }
    };
    std::thread first(setInALoop, u"first");
    std::thread second(setInALoop, u"second");
    // Both threads must have ended before the clipboard's counters and contents are read.
    first.join();
    second.join();
    EXPECT_EQ(clipboard.MostOpenAtOnce(), 1);
    // Text plus three markers from one call. Which thread wrote last is left open, so only the
    // count is checked.
    EXPECT_EQ(clipboard.Contents().size(), 4u);
}

// The in-memory clipboard with its registered formats numbered apart, as the real clipboard numbers them.
class RenumberingClipboard final : public IClipboardSystem {
public:
    static constexpr std::uint32_t kOffset = 0x100;
    bool Open() override { return inner_.Open(); }
    void Close() override { inner_.Close(); }
    bool Empty() override { return inner_.Empty(); }
    bool Place(std::uint32_t format, std::span<const std::uint8_t> bytes) override { return inner_.Place(format, bytes); }
    ClipboardReadOutcome Read(std::uint32_t format, ClipboardReadExtent extent, std::vector<std::uint8_t>& bytes) override {
        return inner_.Read(format, extent, bytes);
    }
    std::uint32_t NextFormat(std::uint32_t format) override { return inner_.NextFormat(format); }
    bool IsFormatAvailable(std::uint32_t format) override { return inner_.IsFormatAvailable(format); }
    std::uint32_t SequenceNumber() override { return inner_.SequenceNumber(); }
    // The only place where numbers are shifted. The other calls pass a format through unchanged,
    // so a block placed under the shifted number is found again under that same number.
    std::uint32_t RegisterFormat(std::u16string_view name) override { return inner_.RegisterFormat(name) + kOffset; }

private:
    InMemoryClipboard inner_;
};

TEST_F(ClipboardTest, RegisteredFormatsAreThoseOfTheClipboardInUse) {
    // Asked before the swap on purpose: a number remembered for the whole process would already be
    // fixed here, and the comparison inside the block would then fail.
    const std::uint32_t html = HtmlClipboardFormat();
    {
        RenumberingClipboard other;
        const ScopedClipboardSystemOverride use(other);
        EXPECT_EQ(HtmlClipboardFormat(), html + RenumberingClipboard::kOffset);
        ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetHtml, {T(u"<b>x</b>")}).value, B(true));
        // Looks at the clipboard directly, since set and get would agree with each other even if
        // both used the wrong number.
        EXPECT_TRUE(other.IsFormatAvailable(html + RenumberingClipboard::kOffset));
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetHtml, {}).value, T(u"<b>x</b>"));
    }
    EXPECT_EQ(HtmlClipboardFormat(), html);
}

}  // namespace
}  // namespace vn::scripting::testing
