/*
 * Tests a table that fetches a plugin's event catalogue page by page, holds the installed entries
 * and checks fired events against them. The fake plugin passes a request and the count of requests
 * before it to a responder, and hands the resulting pages back through OnEventPage. Fetch tests
 * pick a responder, fetch with the plugin's sender and a deadline, then look at the result and the
 * recorded requests. State tests need no plugin. Fire tests build payloads byte by byte and pass
 * their own ticks, so the rate window is tested without waiting.
 */
#include "Plugins/Extension/PluginEventTable.h"
#include "Plugins/Extension/CataloguePeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/Eventually.h"

namespace vn::app::extension {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = PluginEventTable::Clock;
using testing::Event;
using testing::ReadRequest;
using testing::Request;
using testing::EventPage;

// Payloads as a plugin writes them, so a row can break one field at a time.
using Payload = testing::ByteBuilder;

// Keys e<first>..e<first + count - 1>, each without values.
std::vector<PluginEventEntry> Events(std::size_t first, std::size_t count) {
    std::vector<PluginEventEntry> entries;
    // The number in the key is the entry's index in the catalogue, so Events(2, 2) gives e2 and e3
    // and a key shows which page it came from.
    for (std::size_t i = first; i < first + count; ++i) entries.push_back(Event("e" + std::to_string(i)));
    return entries;
}

// Order and duplicates are kept, so comparing two key lists also catches an entry that was
// collected twice or out of turn.
std::vector<std::string> Keys(const std::vector<PluginEventEntry>& entries) {
    std::vector<std::string> keys;
    for (const PluginEventEntry& entry : entries) keys.push_back(entry.key);
    return keys;
}

// The plugin's end of the channel, handing its pages to the table.
class FakePlugin : public testing::CataloguePeer {
public:
    // The page callback holds the table by reference, so a test declares the table before the
    // plugin; locals go in reverse order and the plugin is gone first.
    FakePlugin(PluginEventTable& table, Responder responder)
        : CataloguePeer(0x64, std::move(responder), [&table](const Bytes& page) { table.OnEventPage(page); }) {}
};

// A plugin with `total` events e0.. that answers every request with up to `perPage` of them.
FakePlugin::Responder Catalogue(std::uint16_t total, std::size_t perPage) {
    // Total and perPage are captured by value because the responder is called after this function
    // has returned.
    return [=](const Request& request, std::size_t) {
        // The inner min keeps the unsigned subtraction from wrapping when a request starts past
        // the end. With total 5 and perPage 2, first 4 gives min(2, 1) = 1 entry, and first 6
        // gives 5 - 5 = 0.
        const std::size_t count = std::min<std::size_t>(perPage, total - std::min<std::size_t>(total, request.first));
        return std::vector<Bytes>{EventPage(request.sequence, total, request.first, Events(request.first, count))};
    };
}

// Requests are still recorded, only no page comes back, so a fetch that has sent its request can
// end only by its deadline or by a reset.
FakePlugin::Responder Silent() {
    return [](const Request&, std::size_t) { return std::vector<Bytes>{}; };
}

// For fetches that may have to run into their deadline; it is short so that such a test does not
// take long.
Clock::time_point Soon() { return Clock::now() + 150ms; }
// For fetches that must end by themselves. It is twice the 5 s that the tests of early endings
// allow, so a fetch that waits out this deadline fails them.
Clock::time_point Later() { return Clock::now() + 10s; }

// An empty page counts as the whole catalogue only because its total is 0 too; the table of
// failures below has an empty page with a total of 3.
TEST(PluginEventTableFetch, AnEmptyCatalogueIsCompleteAfterOnePage) {
    PluginEventTable table;
    FakePlugin plugin(table, Catalogue(0, 8));
    const PluginEventCatalog catalog = table.FetchWholeEventCatalog("en-US", Later(), plugin.Sender());
    EXPECT_TRUE(catalog.complete);
    EXPECT_TRUE(catalog.entries.empty());
    const std::vector<Request> requests = plugin.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].documentation);
    EXPECT_EQ(requests[0].first, 0);
    EXPECT_EQ(requests[0].language, "en-US");
    // Even the first sequence given to a request is not 0.
    EXPECT_NE(requests[0].sequence, 0u);
}

TEST(PluginEventTableFetch, PagesAreCollectedFromWhereTheLastEnded) {
    PluginEventTable table;
    FakePlugin plugin(table, Catalogue(5, 2));
    const PluginEventCatalog catalog = table.FetchWholeEventCatalog("", Later(), plugin.Sender());
    ASSERT_TRUE(catalog.complete);
    EXPECT_EQ(Keys(catalog.entries), Keys(Events(0, 5)));
    std::vector<std::uint16_t> firsts;
    std::vector<std::uint32_t> sequences;
    for (const Request& request : plugin.Requests()) {
        firsts.push_back(request.first);
        sequences.push_back(request.sequence);
    }
    // A request starts at the previous first plus the entries received: 0 + 2 = 2, 2 + 2 = 4, and
    // 4 + 1 = 5 reaches the total, so no fourth request is sent.
    EXPECT_EQ(firsts, (std::vector<std::uint16_t>{0, 2, 4}));
    EXPECT_TRUE(sequences[0] != sequences[1] && sequences[1] != sequences[2]);
}

// In several rows the first page is good and holds two entries, so the empty result also shows
// that a fetch does not hand out the part it had collected.
TEST(PluginEventTableFetch, AWholeFetchFailsOnAMissingOrDisagreeingPage) {
    using Pages = std::vector<Bytes>;
    const struct {
        const char* what;
        FakePlugin::Responder responder;
    } kRows[] = {
        {"the second page reports another total",
         [](const Request& r, std::size_t n) { return Pages{EventPage(r.sequence, n == 0 ? 4 : 5, r.first, Events(r.first, 2))}; }},
        {"a later page holds no entries",
         [](const Request& r, std::size_t n) { return Pages{EventPage(r.sequence, 4, r.first, Events(r.first, n == 0 ? 2 : 0))}; }},
        {"the first page holds none of a total of 3",
         [](const Request& r, std::size_t) { return Pages{EventPage(r.sequence, 3, 0, {})}; }},
        {"a page that starts elsewhere than asked",
         [](const Request& r, std::size_t n) {
             // The second request asks for index 2 but gets the page at 1, whose e1 would repeat
             // an entry already collected.
             return Pages{EventPage(r.sequence, 4, n == 0 ? 0 : 1, Events(n == 0 ? 0 : 1, 2))};
         }},
        {"a documented page for an undocumented request",
         [](const Request& r, std::size_t) { return Pages{EventPage(r.sequence, 1, 0, Events(0, 1), true)}; }},
        {"only a page of another sequence",
         [](const Request& r, std::size_t) { return Pages{EventPage(r.sequence + 1, 1, 0, Events(0, 1))}; }},
        {"a page with a trailing byte",
         [](const Request& r, std::size_t) {
             // The page is valid until the extra byte is added, so that byte alone makes it fail.
             Bytes page = EventPage(r.sequence, 1, 0, Events(0, 1));
             page.push_back(0);
             return Pages{page};
         }},
        {"no answer", Silent()},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // A new table and plugin per row start the responder's count at 0 again, which the rows
        // rely on to tell the first page from later ones.
        PluginEventTable table;
        FakePlugin plugin(table, row.responder);
        // The deadline is short because in rows such as the silent one nothing acceptable ever
        // arrives, and the fetch has to time out.
        const PluginEventCatalog catalog = table.FetchWholeEventCatalog("", Soon(), plugin.Sender());
        EXPECT_FALSE(catalog.complete);
        EXPECT_TRUE(catalog.entries.empty());
    }
}

// Only the page of the awaited request is taken: one for an earlier request, one for a request never
// made and a second copy are all dropped.
TEST(PluginEventTableFetch, LateRepeatedAndForeignPagesAreDropped) {
    PluginEventTable table;
    FakePlugin plugin(table, [](const Request& r, std::size_t n) {
        // The first request goes unanswered; the second gets only the first's page, late; the third its own,
        // twice; the fourth nothing.
        std::vector<Bytes> pages;
        if (n == 0 || n > 2) return pages;
        // This names the request before the current one, which counts on sequences rising by one
        // from request to request.
        pages.push_back(EventPage(r.sequence - 1, 1, 0, {Event("late")}));
        pages.push_back(EventPage(r.sequence + 1000, 1, 0, {Event("foreign")}));
        if (n == 2) pages.push_back(EventPage(r.sequence, 1, 0, {Event("wanted")}));
        if (n == 2) pages.push_back(EventPage(r.sequence, 1, 0, {Event("again")}));
        return pages;
    });
    // Read once for all four fetches, since nothing in this test installs or resets and so changes
    // the generation.
    const std::uint32_t generation = table.Generation();
    EXPECT_FALSE(table.FetchEventPage(false, "", 0, generation, Soon(), plugin.Sender()));
    EXPECT_FALSE(table.FetchEventPage(false, "", 0, generation, Soon(), plugin.Sender()));
    const std::optional<PluginEventPage> page = table.FetchEventPage(false, "", 0, generation, Later(), plugin.Sender());
    ASSERT_TRUE(page);
    // The repeated copy may have replaced the first in the slot before the fetch woke; both are the
    // awaited request's.
    ASSERT_EQ(page->entries.size(), 1u);
    EXPECT_TRUE(page->entries[0].key == "wanted" || page->entries[0].key == "again") << page->entries[0].key;
    // With nothing awaited, a page of any sequence is dropped.
    table.OnEventPage(EventPage(plugin.Requests().back().sequence, 1, 0, {Event("after")}));
    // The deadline is now and the plugin would not answer a fourth request, so this could succeed
    // only if the page handed in above had been kept.
    EXPECT_FALSE(table.FetchEventPage(false, "", 0, generation, Clock::now(), plugin.Sender()));
}

TEST(PluginEventTableFetch, ADocumentedPageKeepsItsTextsAndALongLanguageGoesOutEmpty) {
    PluginEventTable table;
    // The numbers are type codes: 1 is Integer, 2 is Real and 3 is Text, as the fire tests below
    // show.
    PluginEventEntry entry = Event("note_on", {1, 2});
    entry.label = "Note on";
    entry.description = "A key went down";
    entry.valueNames = {"note", "velocity"};
    // The entry is captured by reference and so is declared before the plugin. Echoing the
    // documentation flag matters, because a page whose flag differs from the request is refused.
    FakePlugin plugin(table, [&](const Request& r, std::size_t) {
        return std::vector<Bytes>{EventPage(r.sequence, 9, r.first, {entry}, r.documentation)};
    });
    const std::optional<PluginEventPage> page =
        table.FetchEventPage(true, std::string(90, 'x'), 8, table.Generation(), Later(), plugin.Sender());
    ASSERT_TRUE(page);
    // The whole entry is compared, so a fetched page still has the texts that Install later drops.
    EXPECT_EQ(page->entries, std::vector<PluginEventEntry>{entry});
    EXPECT_EQ(page->first, 8);
    EXPECT_EQ(page->total, 9);
    ASSERT_EQ(plugin.Requests().size(), 1u);
    EXPECT_TRUE(plugin.Requests()[0].documentation);
    // The 90 characters are too long for a request, which then goes out with no language instead
    // of a cut one, and the fetch still succeeds.
    EXPECT_EQ(plugin.Requests()[0].language, "");
}

TEST(PluginEventTableFetch, AResetEndsAFetchInProgress) {
    PluginEventTable table;
    FakePlugin plugin(table, Silent());
    std::thread stopper([&] {
        // Waiting for the recorded request makes the reset fall into a running fetch and not
        // before it. A failed assertion leaves only this lambda; the fetch then runs to its
        // deadline and the time check fails.
        ASSERT_TRUE(vn::testing::Eventually([&] { return !plugin.Requests().empty(); }));
        table.Reset();
    });
    const auto started = Clock::now();
    const PluginEventCatalog catalog = table.FetchWholeEventCatalog("", Later(), plugin.Sender());
    // Joined before the checks, because destroying a thread that is still joinable terminates the
    // program.
    stopper.join();
    EXPECT_FALSE(catalog.complete);
    EXPECT_LT(Clock::now() - started, 5s);
}

TEST(PluginEventTableFetch, AFetchThatCannotWaitEndsAtOnce) {
    PluginEventTable table;
    FakePlugin plugin(table, Silent());
    // A sender reports by its result whether the message was queued; this one drops it and says
    // no.
    const auto refuse = [](Bytes) { return false; };
    // The last row uses this minus 1, which differs from the current generation even at 0, as
    // unsigned subtraction wraps.
    const std::uint32_t generation = table.Generation();
    const struct {
        const char* what;
        std::uint32_t generation;
        Clock::time_point deadline;
        PluginEventTable::Sender sender;
    } kRows[] = {
        {"the request is not queued", generation, Later(), refuse},
        {"the deadline has passed", generation, Clock::now() - 1s, plugin.Sender()},
        {"an older generation", generation - 1, Later(), plugin.Sender()},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const auto started = Clock::now();
        // Each row takes away one condition for waiting. The plugin is silent, so a row with the
        // 10 s deadline that waited all the same would break the 5 s limit.
        EXPECT_FALSE(table.FetchEventPage(false, "", 0, row.generation, row.deadline, row.sender));
        EXPECT_LT(Clock::now() - started, 5s);
    }
}

// The fetch mutex keeps two whole fetches from taking each other's pages.
TEST(PluginEventTableFetch, ConcurrentWholeFetchesBothComplete) {
    PluginEventTable table;
    FakePlugin plugin(table, Catalogue(7, 2));
    // Written by the second thread and read only after the join, so it needs no lock.
    PluginEventCatalog other;
    std::thread second([&] { other = table.FetchWholeEventCatalog("", Later(), plugin.Sender()); });
    const PluginEventCatalog catalog = table.FetchWholeEventCatalog("", Later(), plugin.Sender());
    second.join();
    EXPECT_TRUE(catalog.complete);
    EXPECT_TRUE(other.complete);
    // With 7 events and 2 to a page, one fetch takes four pages, at 0, 2, 4 and 6; a page lost to
    // the other fetch would leave a gap here.
    EXPECT_EQ(Keys(catalog.entries), Keys(Events(0, 7)));
    EXPECT_EQ(Keys(other.entries), Keys(Events(0, 7)));
}

// Install and Reset both raise the generation by one, so a fetch that names the generation from
// before either of them is refused.
TEST(PluginEventTableState, InstallDropsTheTextsAndResetEmpties) {
    PluginEventTable table;
    EXPECT_FALSE(table.IsLoaded());
    const std::uint32_t start = table.Generation();
    PluginEventEntry entry = Event("note_on", {1});
    entry.label = "Note on";
    entry.description = "A key went down";
    entry.valueNames = {"note"};
    table.Install("Midi", {entry});
    EXPECT_TRUE(table.IsLoaded());
    EXPECT_EQ(table.Generation(), start + 1);
    EXPECT_EQ(table.SourcePrefix(), "Midi");
    // The expected entry has the key and value types but no label, description or value names.
    EXPECT_EQ(table.Entries(), std::vector<PluginEventEntry>{Event("note_on", {1})});
    table.Reset();
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.Generation(), start + 2);
    EXPECT_EQ(table.SourcePrefix(), "");
    EXPECT_TRUE(table.Entries().empty());
}

// This and the two helpers below set the type and the one field that goes with it, which is also
// the only field Fire writes.
WireValue Integer(std::int64_t value) {
    WireValue wire;
    wire.type = scripting::TypeCode::Integer;
    wire.integerValue = value;
    return wire;
}

WireValue Real(double value) {
    WireValue wire;
    wire.type = scripting::TypeCode::Real;
    wire.realValue = value;
    return wire;
}

WireValue Text(std::string value) {
    WireValue wire;
    wire.type = scripting::TypeCode::Text;
    wire.text = std::move(value);
    return wire;
}

// An EventFire payload; only the three types above are sent here.
Bytes Fire(std::uint16_t index, const std::vector<WireValue>& values) {
    Payload out;
    // The count takes a single byte, so 256 values would be written as 0; the tests send two at
    // most.
    out.U16(index).U8(static_cast<std::uint8_t>(values.size()));
    for (const WireValue& value : values) {
        out.U8(static_cast<std::uint8_t>(value.type));
        // The cast keeps the bit pattern, so a negative number travels as its two's complement.
        if (value.type == scripting::TypeCode::Integer) out.U64(static_cast<std::uint64_t>(value.integerValue));
        // The bits of the double are sent, not its rounded value: 0.5 goes out as
        // 0x3FE0000000000000, where a plain cast would give 0.
        if (value.type == scripting::TypeCode::Real) out.U64(std::bit_cast<std::uint64_t>(value.realValue));
        if (value.type == scripting::TypeCode::Text) out.Text(value.text);
    }
    return out.Take();
}

void InstallMidi(PluginEventTable& table) {
    // A fired event names its entry by position in this list: note_on is 0, cc_7 is 1 and name is
    // 2.
    table.Install("Midi", {Event("note_on", {1, 2}), Event("cc_7"), Event("name", {3})});
}

TEST(PluginEventTableFire, AnEventIsTakenOnlyAsDeclared) {
    // Types must match exactly, so an Integer is not converted for a Real. The undecodable payload
    // has the two index bytes but no count.
    const struct {
        const char* what;
        Bytes payload;
        std::optional<PluginFiredEvent> expected;
    } kRows[] = {
        {"note_on with Integer and Real", Fire(0, {Integer(60), Real(0.5)}),
         PluginFiredEvent{"Midi", "note_on", {Integer(60), Real(0.5)}}},
        {"cc_7 without values", Fire(1, {}), PluginFiredEvent{"Midi", "cc_7", {}}},
        {"name with Text", Fire(2, {Text("Piano \xE2\x99\xAA")}), PluginFiredEvent{"Midi", "name", {Text("Piano \xE2\x99\xAA")}}},
        {"an Integer where a Real is declared", Fire(0, {Integer(60), Integer(1)}), std::nullopt},
        {"one value too few", Fire(0, {Integer(60)}), std::nullopt},
        {"one value too many", Fire(1, {Integer(1)}), std::nullopt},
        {"index 3 of 3", Fire(3, {}), std::nullopt},
        {"an undecodable payload", Bytes{0, 0}, std::nullopt},
    };
    PluginEventTable table;
    InstallMidi(table);
    // One table serves all eight rows; their ticks 1 to 8 lie in one window and stay far below its
    // limit of 50.
    std::uint64_t tick = 1;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(table.TakeFiredEvent(row.payload, tick++), row.expected);
    }
}

TEST(PluginEventTableFire, NothingIsTakenWhileTheTableIsNotLoaded) {
    PluginEventTable table;
    // The same payload is tried before the install, after it and after the reset, so only the
    // state of the table decides.
    EXPECT_FALSE(table.TakeFiredEvent(Fire(0, {}), 1));
    table.Install("Midi", {Event("cc_7")});
    EXPECT_TRUE(table.TakeFiredEvent(Fire(0, {}), 2));
    table.Reset();
    EXPECT_FALSE(table.TakeFiredEvent(Fire(0, {}), 3));
}

TEST(PluginEventTableFire, AtMost50EventsAreTakenPer1000Ms) {
    PluginEventTable table;
    InstallMidi(table);
    const Bytes good = Fire(1, {});
    // cc_7 declares no values, so one Integer is enough to have the event dropped.
    const Bytes wrong = Fire(1, {Integer(1)});
    for (int i = 0; i < 50; ++i) {
        // The first event taken opens the window at 10,000; the ticks run up to 10,490, so all 50
        // fall inside it.
        ASSERT_TRUE(table.TakeFiredEvent(good, 10'000 + i * 10)) << i;
        EXPECT_FALSE(table.TakeFiredEvent(wrong, 10'000 + i * 10));  // a dropped event does not count
    }
    EXPECT_FALSE(table.TakeFiredEvent(good, 10'999));  // the 51st in the window
    // A Reset keeps the window: the plugin's next connection cannot flood either.
    table.Reset();
    // Installed again so that the refusal below comes from the full window and not from an empty
    // table.
    InstallMidi(table);
    EXPECT_FALSE(table.TakeFiredEvent(good, 10'999));
    // 11,000 - 10,000 is exactly 1000, which is outside the old window, while 10,999 was still
    // inside at 999.
    EXPECT_TRUE(table.TakeFiredEvent(good, 11'000));  // the first of the next window
    // These 49 and the one at 11,000 fill the new window, so 11,999, which is 999 after its start,
    // is refused.
    for (int i = 1; i < 50; ++i) ASSERT_TRUE(table.TakeFiredEvent(good, 11'500)) << i;
    EXPECT_FALSE(table.TakeFiredEvent(good, 11'999));
    // A tick below the window's start begins a new window.
    EXPECT_TRUE(table.TakeFiredEvent(good, 5'000));
}

}  // namespace
}  // namespace vn::app::extension
