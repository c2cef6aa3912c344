/*
 * Tests how a plugin session fetches a catalogue of builtins page by page, and how an installed
 * catalogue makes them callable. The fake plugin answers both kinds of message: catalogue requests
 * through a responder whose pages go to OnCatalogPage, and builtin calls with a fixed result
 * through OnCallResult. It records requests and call ids for the checks. Fetch tests cover paging,
 * refused pages, deadlines, a disconnect and two fetches at once; install tests cover the
 * catalogue generation a call must name. The plugin's callbacks refer to the session, so a test
 * declares the session first.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"
#include "Plugins/Extension/CataloguePeer.h"
#include "Plugins/Extension/ExtensionWireBytes.h"
#include "Plugins/Extension/PluginExtensionSession.h"
#include "Support/Eventually.h"

namespace vn::app::extension {
namespace {

using namespace std::chrono_literals;
using base::StringId;
using scripting::BuiltinResult;
using scripting::TypeCode;
using scripting::Value;
using testing::ByteBuilder;
using testing::Bytes;
using testing::MessageU32;
using testing::Entry;
using testing::Page;
using testing::PageHead;
using testing::ReadRequest;
using testing::Request;
using SteadyClock = std::chrono::steady_clock;

// Tells the peer which messages are catalogue requests for the responder; the others go to the
// callback given last to its constructor.
constexpr std::uint8_t kCatalogRequest = 0x3C;
constexpr std::uint8_t kBuiltinCall = 0x3E;
// The result does not depend on the arguments, so a test can tell only that the call went to the
// plugin and back.
constexpr std::int64_t kCallAnswer = 42;

// Names ExB<first>..ExB<first + count - 1>, none taking arguments, all returning an Integer.
std::vector<PluginBuiltinCatalogEntry> Entries(std::size_t first, std::size_t count) {
    std::vector<PluginBuiltinCatalogEntry> entries;
    // The number in the name is the entry's index in the catalogue, so Entries(2, 2) gives ExB2
    // and ExB3.
    for (std::size_t i = first; i < first + count; ++i) entries.push_back(Entry("ExB" + std::to_string(i), 0, {}, 1));
    return entries;
}

// Keeps order and duplicates, so a comparison also notices pages joined in the wrong order or
// taken twice.
std::vector<std::string> Names(const std::vector<PluginBuiltinCatalogEntry>& entries) {
    std::vector<std::string> names;
    for (const PluginBuiltinCatalogEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// The plugin's end of the channel: its catalogue pages go to the session, and every builtin call is
// answered with the Integer 42.
class FakePlugin {
public:
    using Responder = testing::CataloguePeer::Responder;

    // Both callbacks hold the session by reference and the second also holds this object, so
    // neither may go away while the peer can still deliver a message.
    FakePlugin(PluginExtensionSession& session, Responder responder)
        : peer_(kCatalogRequest, std::move(responder), [&session](const Bytes& page) { session.OnCatalogPage(page); },
                [this, &session](const Bytes& message) {
                    if (message.size() < 8 || message[2] != kBuiltinCall) {
                        ADD_FAILURE() << "unexpected kind " << int(message[2]);
                        return;
                    }
                    // The answer has to carry the id of the call, since that is how the session
                    // finds the Invoke that waits for it.
                    const std::uint32_t callId = MessageU32(message, 0);
                    {
                        // The id is recorded before the answer is sent, so it is in the list by
                        // the time Invoke returns. The block ends the lock before the session is
                        // called, so the mutex is not held while the session handles the result.
                        std::lock_guard lock(mutex_);
                        callIds_.push_back(callId);
                    }
                    session.OnCallResult(testing::CallResultInteger(callId, kCallAnswer));
                }) {}

    PluginExtensionSession::Sender Sender() { return peer_.Sender(); }
    std::vector<Request> Requests() const { return peer_.Requests(); }
    // Returns a copy made under the lock, because the peer's thread may add an id while a test
    // reads.
    std::vector<std::uint32_t> CallIds() const {
        std::lock_guard lock(mutex_);
        return callIds_;
    }

private:
    // Mutable so that the const CallIds can lock it. It and the ids come before the peer, which is
    // therefore built after them and destroyed before them.
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> callIds_;
    testing::CataloguePeer peer_;  // last: its thread reaches the ids
};

// A plugin with `total` builtins ExB0.. under prefix Ex and engine key exe that answers every request with
// up to `perPage` of them, documented when asked.
FakePlugin::Responder Catalogue(std::uint16_t total, std::size_t perPage) {
    // Captures by value, as the responder outlives this call.
    return [=](const Request& request, std::size_t) {
        // The inner min stops the unsigned subtraction from wrapping for a first past the end.
        // With total 7 and perPage 2, first 6 gives min(2, 1) = 1 entry, and first 8 gives 0.
        const std::size_t count = std::min<std::size_t>(perPage, total - std::min<std::size_t>(total, request.first));
        std::vector<PluginBuiltinCatalogEntry> entries = Entries(request.first, count);
        if (request.documentation) {
            for (PluginBuiltinCatalogEntry& entry : entries) {
                entry.documentationFlag = 1;
                entry.description = "About " + entry.name;
                entry.returnDescription = "a count";
            }
        }
        // Only total and first are given; the prefix Ex and the engine key exe are the defaults of
        // the head.
        PageHead head{total, request.first};
        // Follows the request, because the session refuses a page whose flag differs from what it
        // asked for.
        head.documented = request.documentation;
        return std::vector<Bytes>{Page(request.sequence, head, entries)};
    };
}

// Only catalogue requests go unanswered; builtin calls still get their result, which the install
// test below depends on.
FakePlugin::Responder Silent() {
    return [](const Request&, std::size_t) { return std::vector<Bytes>{}; };
}

// For fetches that may have to wait out their deadline, kept short so the test ends soon.
SteadyClock::time_point Soon() { return SteadyClock::now() + 150ms; }
// For fetches that should end long before it; tests of an early ending allow 5 s, so waiting this
// long would fail them.
SteadyClock::time_point Later() { return SteadyClock::now() + 10s; }

// Takes the expected message from the application's own texts, converted to UTF-8 as the session
// reports it, so a new wording does not break a test.
std::string English(StringId id) { return base::Utf16ToUtf8(base::EnglishText(id)); }

TEST(PluginExtensionCatalogFetch, ThreePagesAreCollectedFromWhereTheLastEnded) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Catalogue(5, 2));
    const PluginExtensionCatalog catalog = session.FetchWholeCatalog(true, "de-DE", Later(), plugin.Sender());
    ASSERT_TRUE(catalog.complete);
    EXPECT_EQ(catalog.prefix, "Ex");
    EXPECT_EQ(catalog.engineKey, "exe");
    // Pages of 2, 2 and 1 entries must join to ExB0 to ExB4 without a gap or repeat.
    EXPECT_EQ(Names(catalog.entries), Names(Entries(0, 5)));
    ASSERT_EQ(catalog.entries.size(), 5u);
    // Index 4 is alone on the last page, so this shows that documentation is asked for and kept
    // beyond the first page.
    EXPECT_EQ(catalog.entries[4].description, "About ExB4");
    EXPECT_EQ(catalog.entries[4].documentationFlag, 1);

    const std::vector<Request> requests = plugin.Requests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::uint16_t> firsts;
    for (const Request& request : requests) {
        // Documentation flag and language are repeated in every request of the fetch; only the
        // first index and the sequence move on.
        firsts.push_back(request.first);
        EXPECT_TRUE(request.documentation);
        EXPECT_EQ(request.language, "de-DE");
        EXPECT_NE(request.sequence, 0u);
    }
    EXPECT_EQ(firsts, (std::vector<std::uint16_t>{0, 2, 4}));
    EXPECT_TRUE(requests[0].sequence != requests[1].sequence && requests[1].sequence != requests[2].sequence);
}

TEST(PluginExtensionCatalogFetch, AnEmptyCatalogueIsCompleteAfterOnePage) {
    PluginExtensionSession session;
    FakePlugin plugin(session, [](const Request& r, std::size_t) {
        // The head still carries a prefix and an engine key although there are no entries, and the
        // empty prefix is accepted.
        return std::vector<Bytes>{Page(r.sequence, PageHead{0, 0, "", "lua"}, {})};
    });
    const PluginExtensionCatalog catalog = session.FetchWholeCatalog(false, "", Later(), plugin.Sender());
    EXPECT_TRUE(catalog.complete);
    EXPECT_TRUE(catalog.entries.empty());
    // The head of the only page is kept even though it brought no entries.
    EXPECT_EQ(catalog.prefix, "");
    EXPECT_EQ(catalog.engineKey, "lua");
    const std::vector<Request> requests = plugin.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].documentation);
    EXPECT_EQ(requests[0].first, 0);
    EXPECT_EQ(requests[0].language, "");
}

TEST(PluginExtensionCatalogFetch, AWholeFetchFailsOnAMissingOrDisagreeingPage) {
    using Pages = std::vector<Bytes>;
    // The first page of each row is the start of a catalogue of 4; the second is what the row breaks.
    const auto secondPage = [](PageHead later) {
        // The altered head is captured by value, because the responder is used long after
        // secondPage has returned.
        return [later](const Request& r, std::size_t n) {
            PageHead head = n == 0 ? PageHead{4, 0} : later;
            // Set to the index asked for, so the second page differs from the first only in the
            // field that the row changes.
            head.first = r.first;
            // The pages hold ExB0, ExB1 and then ExB2, ExB3, which makes the 4 announced first.
            // Without the changed field the fetch would be complete.
            return Pages{Page(r.sequence, head, Entries(r.first, 2))};
        };
    };
    const struct {
        const char* what;
        FakePlugin::Responder responder;
    } kRows[] = {
        {"a later page reports another total", secondPage(PageHead{5})},
        {"a later page reports another prefix", secondPage(PageHead{4, 0, "Ey"})},
        {"a later page reports another engine key", secondPage(PageHead{4, 0, "Ex", "exf"})},
        {"a later page holds no entries",
         [](const Request& r, std::size_t n) { return Pages{Page(r.sequence, 4, r.first, Entries(r.first, n == 0 ? 2 : 0))}; }},
        {"the first page holds none of a total of 3",
         [](const Request& r, std::size_t) { return Pages{Page(r.sequence, 3, 0, {})}; }},
        {"a page that starts elsewhere than asked",
         [](const Request& r, std::size_t n) { return Pages{Page(r.sequence, 4, n == 0 ? 0 : 1, Entries(n == 0 ? 0 : 1, 2))}; }},
        {"a documented page for an undocumented request",
         [](const Request& r, std::size_t) {
             // One entry of a total of 1 would be a complete catalogue, so the flag alone makes
             // this page fail.
             PageHead head{1, 0};
             head.documented = true;
             return Pages{Page(r.sequence, head, Entries(0, 1))};
         }},
        {"only a page of another sequence",
         [](const Request& r, std::size_t) { return Pages{Page(r.sequence + 1, 1, 0, Entries(0, 1))}; }},
        {"a page with a trailing byte",
         [](const Request& r, std::size_t) {
             // Valid until the byte is added; a page must be used up exactly by its entries.
             Bytes page = Page(r.sequence, 1, 0, Entries(0, 1));
             page.push_back(0);
             return Pages{page};
         }},
        {"no answer to the second request",
         [](const Request& r, std::size_t n) { return n == 0 ? Pages{Page(r.sequence, 4, 0, Entries(0, 2))} : Pages{}; }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // A new session and plugin for each row, so the responder counts from 0 again and nothing
        // is left from the row before.
        PluginExtensionSession session;
        FakePlugin plugin(session, row.responder);
        // Some rows get no page that the fetch can take, so the deadline has to be short.
        const PluginExtensionCatalog catalog = session.FetchWholeCatalog(false, "", Soon(), plugin.Sender());
        EXPECT_FALSE(catalog.complete);
        EXPECT_TRUE(catalog.entries.empty());
        // Prefix and engine key are empty as well, although some rows had a good first page that
        // supplied both.
        EXPECT_EQ(catalog.prefix, "");
        EXPECT_EQ(catalog.engineKey, "");
    }
}

// A page that comes after its fetch gave up is dropped, even while a later fetch waits, and so is a page
// for a request never made.
TEST(PluginExtensionCatalogFetch, LateAndForeignPagesAreDropped) {
    PluginExtensionSession session;
    FakePlugin plugin(session, [](const Request& r, std::size_t n) {
        std::vector<Bytes> pages;
        // The sleep holds up the plugin's own thread. The first fetch gives up at about 150 ms,
        // the late page goes out at about 400 ms, and only then is the second request answered.
        if (n == 0) {
            // Past the first fetch's deadline: it arrives while the second fetch awaits its own page.
            std::this_thread::sleep_for(400ms);
            pages.push_back(Page(r.sequence, 1, 0, {Entry("ExLate")}));
            return pages;
        }
        // Sent ahead of the wanted page, so a session that took any page would return ExForeign.
        pages.push_back(Page(r.sequence + 1000, 1, 0, {Entry("ExForeign")}));
        pages.push_back(Page(r.sequence, 1, 0, {Entry("ExWanted")}));
        return pages;
    });
    const std::uint32_t generation = session.ConnectionGeneration();
    const auto started = SteadyClock::now();
    EXPECT_FALSE(session.FetchCatalogPage(false, "", 0, generation, Soon(), plugin.Sender()));
    // Shows that the first fetch was over before its page went out, without which the page would
    // not be late.
    EXPECT_LT(SteadyClock::now() - started, 400ms);
    const std::optional<PluginCatalogPage> page =
        session.FetchCatalogPage(false, "", 0, generation, Later(), plugin.Sender());
    ASSERT_TRUE(page);
    EXPECT_EQ(Names(page->entries), std::vector<std::string>{"ExWanted"});
    // The page belongs to the second request, the last one recorded.
    EXPECT_EQ(page->sequence, plugin.Requests().back().sequence);
}

TEST(PluginExtensionCatalogFetch, APageIsTakenOnlyForTheIndexAndDocumentationAskedFor) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Catalogue(6, 2));
    const std::uint32_t generation = session.ConnectionGeneration();

    // A single page can be fetched from the middle: first 2 with two to a page gives ExB2 and ExB3
    // of 6.
    const std::optional<PluginCatalogPage> page = session.FetchCatalogPage(true, "fr", 2, generation, Later(), plugin.Sender());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->documented);
    EXPECT_EQ(page->first, 2);
    EXPECT_EQ(page->total, 6);
    EXPECT_EQ(Names(page->entries), Names(Entries(2, 2)));

    // Answered with the page at 0 whatever is asked, or undocumented whatever is asked.
    PluginExtensionSession other;
    // The same undocumented page at index 0 answers whatever is asked; only the sequence follows
    // the request.
    FakePlugin wrongFirst(other, [](const Request& r, std::size_t) {
        return std::vector<Bytes>{Page(r.sequence, 6, 0, Entries(0, 2))};
    });
    EXPECT_FALSE(other.FetchCatalogPage(false, "", 2, other.ConnectionGeneration(), Later(), wrongFirst.Sender()));
    EXPECT_FALSE(other.FetchCatalogPage(true, "", 0, other.ConnectionGeneration(), Later(), wrongFirst.Sender()));
    // The very page refused twice above is taken once the request matches it, so the refusals came
    // from the index and the flag.
    EXPECT_TRUE(other.FetchCatalogPage(false, "", 0, other.ConnectionGeneration(), Later(), wrongFirst.Sender()));
}

TEST(PluginExtensionCatalogFetch, ADisconnectEndsAFetchInProgress) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Silent());
    std::thread stopper([&] {
        // Waits until the plugin has the request, so the disconnect meets a fetch that is under
        // way. If this fails, only the lambda returns and the time check below fails after the
        // full deadline.
        ASSERT_TRUE(vn::testing::Eventually([&] { return !plugin.Requests().empty(); }));
        session.Disconnect();
    });
    const auto started = SteadyClock::now();
    const PluginExtensionCatalog catalog = session.FetchWholeCatalog(false, "", Later(), plugin.Sender());
    // Must come before the end of the test, because destroying a joinable thread terminates the
    // program.
    stopper.join();
    EXPECT_FALSE(catalog.complete);
    EXPECT_LT(SteadyClock::now() - started, 5s);
}

TEST(PluginExtensionCatalogFetch, AFetchThatCannotWaitEndsAtOnce) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Silent());
    const PluginExtensionSession::Sender refuse = [](Bytes) { return false; };
    // The last row takes 1 from this; even at 0 the result wraps to another value and is still not
    // the current generation.
    const std::uint32_t generation = session.ConnectionGeneration();
    const struct {
        const char* what;
        std::uint32_t generation;
        SteadyClock::time_point deadline;
        PluginExtensionSession::Sender sender;
    } kRows[] = {
        {"the request is not queued", generation, Later(), refuse},
        {"there is no sender", generation, Later(), {}},
        {"the deadline has passed", generation, SteadyClock::now() - 1s, plugin.Sender()},
        {"an older connection generation", generation - 1, Later(), plugin.Sender()},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const auto started = SteadyClock::now();
        // A fetch that waited in a row with the 10 s deadline would get no answer from the silent
        // plugin and would exceed 5 s.
        EXPECT_FALSE(session.FetchCatalogPage(false, "", 0, row.generation, row.deadline, row.sender));
        EXPECT_LT(SteadyClock::now() - started, 5s);
    }
    const auto started = SteadyClock::now();
    // The whole fetch gives up as soon as its first request is refused and does not try again
    // until the deadline.
    const PluginExtensionCatalog catalog = session.FetchWholeCatalog(false, "", Later(), refuse);
    EXPECT_FALSE(catalog.complete);
    EXPECT_LT(SteadyClock::now() - started, 5s);
}

// The fetch turn keeps two whole fetches from taking each other's pages.
TEST(PluginExtensionCatalogFetch, ConcurrentWholeFetchesBothComplete) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Catalogue(7, 2));
    // Filled by the second thread and read after the join, which makes a lock unnecessary.
    PluginExtensionCatalog other;
    std::thread second([&] { other = session.FetchWholeCatalog(false, "", Later(), plugin.Sender()); });
    const PluginExtensionCatalog catalog = session.FetchWholeCatalog(false, "", Later(), plugin.Sender());
    second.join();
    EXPECT_TRUE(catalog.complete);
    EXPECT_TRUE(other.complete);
    // With 7 builtins and 2 to a page a fetch needs four pages, at 0, 2, 4 and 6. A page taken by
    // the other fetch would show as a missing or repeated name.
    EXPECT_EQ(Names(catalog.entries), Names(Entries(0, 7)));
    EXPECT_EQ(Names(other.entries), Names(Entries(0, 7)));
}

TEST(PluginExtensionCatalogInstall, AnInstalledEntryIsCallableUntilTheNextInstall) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Silent());
    // At least one argument, parameter types 2 (Real) and 1 (Integer), and a result of type 1, as
    // the expected specs below spell out.
    PluginBuiltinCatalogEntry scale = Entry("ExScale", 1, {2, 1}, 1);
    scale.documentationFlag = 1;
    scale.parameterNames = {"factor", "steps"};
    scale.description = "Scales";
    scale.returnDescription = "the scaled count";
    const std::vector<PluginBuiltinCatalogEntry> entries{Entry("ExNothing"), scale};

    const std::uint32_t before = session.CatalogueGeneration();
    // Install returns the new catalogue generation, which a caller keeps and passes to Invoke.
    const std::uint32_t first = session.InstallCatalog("Ex", entries, "exe");
    EXPECT_EQ(first, before + 1);
    EXPECT_TRUE(session.CatalogueInstalled());
    EXPECT_EQ(session.CatalogueGeneration(), first);
    EXPECT_EQ(session.Prefix(), "Ex");
    EXPECT_EQ(session.EngineKey(), "exe");
    // A spec holds the name, the least and greatest number of arguments, the parameter types and
    // the result type. The greatest number for ExScale, 2, matches its two types; the texts are
    // not carried over, and ExNothing, made without a result type, gets Any.
    const std::vector<PluginBuiltinSpec> expected{
        {"ExNothing", 0, 0, {}, TypeCode::Any},
        {"ExScale", 1, 2, {TypeCode::Real, TypeCode::Integer}, TypeCode::Integer},
    };
    EXPECT_EQ(session.Builtins(), expected);

    // One argument is enough because the second parameter is optional, and the Integer 3 is
    // accepted where a Real is declared.
    const std::vector<Value> arguments{Value::Integer(3)};
    // The 1 is the position of ExScale in the installed list.
    const BuiltinResult called = session.Invoke(first, 1, arguments, {}, 5000ms, 4, plugin.Sender(), {});
    ASSERT_TRUE(called.ok) << called.error;
    EXPECT_EQ(called.value, Value::Integer(kCallAnswer));
    // The minimum of 1 comes from the entry.
    EXPECT_FALSE(session.Invoke(first, 1, {}, {}, 5000ms, 4, plugin.Sender(), {}).ok);

    // Installing the same entries again still starts a new generation, so whoever holds the old
    // one has to fetch the specs again.
    const std::uint32_t second = session.InstallCatalog("Ex", entries, "exe");
    EXPECT_EQ(second, first + 1);
    // The entry at index 1 has not changed, yet the old generation alone makes the call fail.
    const BuiltinResult stale = session.Invoke(first, 1, arguments, {}, 5000ms, 4, plugin.Sender(), {});
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.error, English(StringId::PluginNoLongerAvailable));
    EXPECT_TRUE(session.Invoke(second, 1, arguments, {}, 5000ms, 4, plugin.Sender(), {}).ok);
    // Four calls were made but two reached the plugin: the one with too few arguments and the
    // stale one were refused before anything was sent.
    EXPECT_EQ(plugin.CallIds().size(), 2u);
}

// Page requests and calls are numbered from one counter, so no page sequence is ever a call id.
TEST(PluginExtensionCatalogInstall, PageSequencesAndCallIdsShareOneCounter) {
    PluginExtensionSession session;
    FakePlugin plugin(session, Catalogue(1, 1));
    const std::uint32_t generation = session.InstallCatalog("Ex", Entries(0, 1), "");
    // A fetch names the connection generation, while a call names the catalogue generation
    // returned by the install; the two are separate numbers.
    ASSERT_TRUE(session.FetchCatalogPage(false, "", 0, session.ConnectionGeneration(), Later(), plugin.Sender()));
    ASSERT_TRUE(session.Invoke(generation, 0, {}, {}, 5000ms, 4, plugin.Sender(), {}).ok);
    ASSERT_TRUE(session.FetchCatalogPage(false, "", 0, session.ConnectionGeneration(), Later(), plugin.Sender()));

    const std::vector<Request> requests = plugin.Requests();
    const std::vector<std::uint32_t> calls = plugin.CallIds();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(calls.size(), 1u);
    // If the first page request gets sequence s, the call gets s + 1 and the next page request s +
    // 2, so a late page cannot be taken for the answer to a call.
    EXPECT_EQ(calls[0], requests[0].sequence + 1);
    EXPECT_EQ(requests[1].sequence, calls[0] + 1);
}

}  // namespace
}  // namespace vn::app::extension
