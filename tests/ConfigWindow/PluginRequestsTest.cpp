// The plugin-management requests over a recording host: each request's payloads and the replies they
// get, malformed ones getting none, and the limits of the list, the clash names and the catalogue pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/PluginRequests.h"
#include "ConfigWindow/WireBytes.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;
using settings_exchange::PluginSettingRequest;
using settings_exchange::SettingOperation;
using wire::Concat;
using wire::Text;

// Low byte first: 300 becomes 44, 1.
Bytes U16(std::uint16_t value) { return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}; }

// A UTF-8 text with the u16 byte length the settings exchange uses.
Bytes Key(std::string_view key) {
    // The length counts bytes, where Text counts UTF-16 units and sends two bytes for each: the
    // key gain is 4, 0 and then four bytes.
    Bytes bytes = U16(static_cast<std::uint16_t>(key.size()));
    bytes.insert(bytes.end(), key.begin(), key.end());
    return bytes;
}

const std::u16string kLongId(41, u'p');

// Answers requests with what the test put in its public fields and writes down what arrived. The
// calls list shows that a malformed request was stopped before the host, and that a good one
// arrived with its texts turned into UTF-8.
class FakePluginRequestsHost final : public IPluginRequestsHost {
public:
    std::shared_ptr<config::Settings> settings = std::make_shared<config::Settings>();
    std::vector<PluginListEntry> plugins;
    AddPluginResult added;
    std::vector<std::string> known{"alpha"};
    PluginCatalogQueryResult catalogue;
    PluginEventQueryResult events;
    PluginSettingReply settingReply;

    // What reached the host, one line per call.
    std::vector<std::string> calls;
    std::u16string addedPath;
    std::optional<PluginSettingRequest> exchanged;

    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings; }
    std::vector<PluginListEntry> ListPlugins() override { return plugins; }
    AddPluginResult TryAddPlugin(std::u16string_view exePath) override {
        addedPath = exePath;
        return added;
    }
    bool RemovePlugin(std::string_view id) override { return Note("remove", id); }
    bool SetPluginEnabled(std::string_view id, bool enabled) override { return Note(enabled ? "enable" : "disable", id); }
    bool RearmPlugin(std::string_view id) override { return Note("rearm", id); }
    bool SetAllowEngineCallbacks(std::string_view id, bool allowed) override {
        return Note(allowed ? "allow" : "forbid", id);
    }
    bool OpenPluginSettings(std::string_view id) override { return Note("open", id); }
    PluginCatalogQueryResult QueryPluginCatalog(std::string_view id, std::string_view culture, std::uint16_t first) override {
        Query("builtins", id, culture, first);
        return catalogue;
    }
    PluginEventQueryResult QueryPluginEvents(std::string_view id, std::string_view culture, std::uint16_t first) override {
        Query("events", id, culture, first);
        return events;
    }
    // Keeps the decoded request, since the line in calls names just the plugin.
    PluginSettingReply ExchangePluginSettings(std::string_view id, PluginSettingRequest request) override {
        calls.push_back("exchange " + std::string(id));
        exchanged = std::move(request);
        return settingReply;
    }

private:
    // The line is written before the lookup, so a request for an unknown id leaves its trace too.
    bool Note(const char* what, std::string_view id) {
        calls.push_back(std::string(what) + " " + std::string(id));
        return std::find(known.begin(), known.end(), id) != known.end();
    }
    void Query(const char* what, std::string_view id, std::string_view culture, std::uint16_t first) {
        calls.push_back(std::string(what) + " " + std::string(id) + " " + std::string(culture) + " " +
                        std::to_string(first));
    }
};

// The reply's bytes, or none when there was no reply; the reply type must be the request's plus one.
std::optional<Bytes> Ask(FakePluginRequestsHost& host, std::uint16_t type, const Bytes& payload,
                         std::uint16_t version = 3) {
    Bytes reply;
    std::uint16_t replyType = 0;
    // A malformed request, or one for too low a version, still counts as taken: the handler
    // returns true and leaves replyType at 0, which becomes an empty result here.
    EXPECT_TRUE(HandlePluginRequest(host, version, ControlRequest{payload, type, version}, reply, replyType));
    if (replyType == 0) return std::nullopt;
    EXPECT_EQ(replyType, type + 1);
    return reply;
}

struct Row {
    const char* what;
    std::uint16_t type;
    Bytes payload;
    std::optional<Bytes> reply;
    const char* call;  // the host call it makes; empty for none
};

void RunRows(FakePluginRequestsHost& host, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host.calls.clear();
        EXPECT_EQ(Ask(host, row.type, row.payload), row.reply);
        // The whole list is compared, so a second or unexpected call fails the row. The first
        // character of call is read, so a row without a call gives an empty string and not null.
        EXPECT_EQ(host.calls, row.call[0] ? std::vector<std::string>{row.call} : std::vector<std::string>{});
    }
}

// These types must be turned down with false and leave replyType untouched; a malformed plugin
// request would have returned true instead.
TEST(PluginRequests, OtherTypesAreNotTheirs) {
    FakePluginRequestsHost host;
    Bytes reply;
    std::uint16_t replyType = 0;
    for (const std::uint16_t type : std::initializer_list<std::uint16_t>{0, 11, 20, 78, 94, 98, 108, 127}) {
        EXPECT_FALSE(HandlePluginRequest(host, 3, ControlRequest{Bytes{0}, type, 3}, reply, replyType)) << type;
    }
    EXPECT_EQ(replyType, 0);
}

TEST(PluginRequests, TheIdRequestsAnswerWithTheSupervisorsResult) {
    FakePluginRequestsHost host;
    // The one reply byte is the host's bool, so an unknown id is a normal 0 and not a malformed
    // request. Requests 16 and 84 carry a flag byte after the id, and in request 16 a 7 counts as
    // on. A lone surrogate has no UTF-8 form; it reaches the host as U+FFFD (EF BF BD) and is
    // answered 0 like another unknown id.
    RunRows(host, {
        {"remove", 14, Text(u"alpha"), Bytes{1}, "remove alpha"},
        {"remove unknown", 14, Text(u"beta"), Bytes{0}, "remove beta"},
        {"remove 41 units", 14, Text(kLongId), std::nullopt, ""},
        {"remove trailing byte", 14, Concat({Text(u"alpha"), {0}}), std::nullopt, ""},
        {"enable", 16, Concat({Text(u"alpha"), {7}}), Bytes{1}, "enable alpha"},
        {"disable unknown", 16, Concat({Text(u"beta"), {0}}), Bytes{0}, "disable beta"},
        {"enable without flag", 16, Text(u"alpha"), std::nullopt, ""},
        {"enable trailing byte", 16, Concat({Text(u"alpha"), {1, 0}}), std::nullopt, ""},
        {"enable 41 units", 16, Concat({Text(kLongId), {1}}), std::nullopt, ""},
        {"rearm", 18, Text(u"alpha"), Bytes{1}, "rearm alpha"},
        {"rearm unknown", 18, Text(u"beta"), Bytes{0}, "rearm beta"},
        {"rearm trailing byte", 18, Concat({Text(u"alpha"), {0}}), std::nullopt, ""},
        {"allow", 84, Concat({Text(u"alpha"), {1}}), Bytes{1}, "allow alpha"},
        {"forbid unknown", 84, Concat({Text(u"beta"), {0}}), Bytes{0}, "forbid beta"},
        {"allow 41 units", 84, Concat({Text(kLongId), {1}}), std::nullopt, ""},
        {"open", 90, Text(u"alpha"), Bytes{1}, "open alpha"},
        {"open empty payload", 90, {}, std::nullopt, ""},
        {"open id cut short", 90, Bytes{5, 0, 'a', 0}, std::nullopt, ""},
        {"lone surrogate", 90, Text(std::u16string(1, u'\xD800')), Bytes{0}, "open \xEF\xBF\xBD"},
    });
}

PluginListEntry Listed(std::string id) {
    PluginListEntry entry;
    entry.id = std::move(id);
    entry.displayName = u"Name";
    entry.executable = u"C:\\p.exe";
    entry.enabled = true;
    entry.running = true;
    entry.allowEngineCallbacks = true;
    entry.capabilities = 0x103;
    entry.lastKnownClaims = 0x7;
    entry.roles = 0x1;
    entry.builtinPrefix = "pf";
    entry.engineKey = "ek";
    return entry;
}

// The flags byte 0x15 is 1 + 4 + 16, for enabled, running and allowEngineCallbacks, the flags that
// Listed sets. The id is a parameter because the reply may shorten it: 45 characters arrive as 40
// units.
Bytes ListedBytes(std::u16string_view id) {
    return Concat({Text(id), Text(u"Name"), Text(u"C:\\p.exe"), {0x15}, wire::U32(0x103), wire::U32(0x7), wire::U32(0x1),
                   Text(u"pf"), Text(u"ek")});
}

TEST(PluginRequests, TheListCarriesEachPluginAndTheOwners) {
    FakePluginRequestsHost host;
    host.plugins = {Listed("alpha"), Listed(std::string(45, 'q'))};
    host.plugins[1].enabled = host.plugins[1].running = host.plugins[1].allowEngineCallbacks = false;
    // The four other flags give 0x6A, that is 2 + 8 + 32 + 64, which shares no bit with the 0x15
    // of the first plugin.
    host.plugins[1].autoDisabled = host.plugins[1].starting = host.plugins[1].dormant = host.plugins[1].idle = true;
    host.settings->renderer_plugin = "alpha";
    host.settings->gesture_trail.draw_owner = config::PresentationOwner::Plugin;
    host.settings->gesture_trail.hint_owner = config::PresentationOwner::Plugin;
    // An owner value of 7 must be sent as 0.
    host.settings->display_message.owner = static_cast<config::PresentationOwner>(7);
    Bytes second = ListedBytes(std::u16string(40, u'q'));
    // The id takes 2 + 80 bytes, the name 2 + 2 * 4 = 10 and the path 2 + 2 * 8 = 18, so the flags
    // stand at index 110.
    second[2 + 80 + 10 + 18] = 0x6A;  // the flags after the id, the name and the path
    EXPECT_EQ(Ask(host, 10, {9}), Concat({U16(2), ListedBytes(u"alpha"), second, Text(u"alpha"), {2, 2, 0}}));

    // With the hint window off the hint owner is sent as 1, although the setting still names the
    // plugin; the other two owner bytes stay.
    host.settings->hint_window.enabled = false;
    host.plugins.clear();
    EXPECT_EQ(Ask(host, 10, {0}), Concat({U16(0), Text(u"alpha"), {2, 1, 0}})) << "hints switched off";
    EXPECT_FALSE(Ask(host, 10, {}));
    EXPECT_FALSE(Ask(host, 10, {0, 0}));
}

TEST(PluginRequests, FortyPluginsListTheFirstThirtyTwo) {
    FakePluginRequestsHost host;
    for (int i = 0; i < 40; ++i) host.plugins.push_back(Listed("p" + std::to_string(i)));
    const std::optional<Bytes> reply = Ask(host, 10, {0});
    ASSERT_TRUE(reply);
    // The count is that of the entries sent, 32, not of the 40 the host listed. The renderer text
    // and the owner bytes must still follow the shortened list.
    Bytes expected = U16(32);
    for (int i = 0; i < 32; ++i) {
        const std::string id = "p" + std::to_string(i);
        expected = Concat({expected, ListedBytes(std::u16string(id.begin(), id.end()))});
    }
    EXPECT_EQ(*reply, Concat({expected, Text(u""), {0, 0, 0}}));
}

AddPluginResult Added(AddPluginCode code, std::string id = {}, std::vector<std::u16string> names = {}) {
    AddPluginResult result;
    result.code = code;
    result.pluginId = std::move(id);
    result.clashingPlugins = std::move(names);
    return result;
}

// A reply is the code, the id, a count byte and that many names. In these rows the id goes out
// just with code 0, cut to 40 units, and of six clashing names the first four are sent. Code 6
// passes unchanged, while 11 is answered as 2.
TEST(PluginRequests, AddingAnswersTheCodeTheIdAndTheClashingNames) {
    const std::vector<std::u16string> six{u"A", u"B", u"C", u"D", u"E", u"F"};
    const struct {
        const char* what;
        AddPluginResult result;
        Bytes reply;
    } kRows[] = {
        {"added", Added(AddPluginCode::Added, "new_one"), Concat({{0}, Text(u"new_one"), {0}})},
        {"a folder", Added(AddPluginCode::NoSuchFile, "ignored"), Concat({{1}, Text(u""), {0}})},
        {"prefix clash", Added(AddPluginCode::PrefixClash, "", six),
         Concat({{9}, Text(u""), {4}, Text(u"A"), Text(u"B"), Text(u"C"), Text(u"D")})},
        {"engine clash", Added(AddPluginCode::EngineKeyClash, "", {u"X"}), Concat({{10}, Text(u""), {1}, Text(u"X")})},
        {"unnamed code 6", Added(static_cast<AddPluginCode>(6)), Concat({{6}, Text(u""), {0}})},
        {"unknown code", Added(static_cast<AddPluginCode>(11), "x"), Concat({{2}, Text(u""), {0}})},
        {"long id", Added(AddPluginCode::Added, std::string(50, 'i')), Concat({{0}, Text(std::u16string(40, u'i')), {0}})},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // A new host for each row, so that addedPath cannot be left over from the row before.
        FakePluginRequestsHost host;
        host.added = row.result;
        EXPECT_EQ(Ask(host, 12, Text(u"C:\\Plugins")), row.reply);
        EXPECT_EQ(host.addedPath, u"C:\\Plugins");
    }
    FakePluginRequestsHost host;
    EXPECT_TRUE(Ask(host, 12, Text(std::u16string(260, u'x'))));
    EXPECT_FALSE(Ask(host, 12, Text(std::u16string(261, u'x'))));
    EXPECT_FALSE(Ask(host, 12, Concat({Text(u"C:\\p.exe"), {0}})));
    EXPECT_FALSE(Ask(host, 12, {}));
}

// The request is decoded and checked before the host sees it: operation 1 stands alone, 2 takes a
// key and a two-byte index, 3 a key and a value, 4 a key. Keys are 1 to 64 bytes long and upper
// case is refused. A refused request leaves no line in calls.
TEST(PluginRequests, ASettingsExchangeForwardsTheCheckedRequestAndThePluginsReply) {
    const Bytes id = Text(u"alpha");
    const Bytes bool1{0, 1};
    FakePluginRequestsHost host;
    // The reply is a status byte of 0 followed by the plugin's bytes as they are, hence 0, 1, 0,
    // 0, 0 in the rows.
    host.settingReply = {PluginSettingStatus::Answered, {1, 0, 0, 0}};
    RunRows(host, {
        {"list pages", 106, Concat({id, {1}}), Bytes{0, 1, 0, 0, 0}, "exchange alpha"},
        {"describe", 106, Concat({id, {2}, Key("page_1"), U16(300)}), Bytes{0, 1, 0, 0, 0}, "exchange alpha"},
        {"set", 106, Concat({id, {3}, Key("gain"), bool1}), Bytes{0, 1, 0, 0, 0}, "exchange alpha"},
        {"key only", 106, Concat({id, {4}, Key(std::string(64, 'k'))}), Bytes{0, 1, 0, 0, 0}, "exchange alpha"},
        {"41-unit id", 106, Concat({Text(kLongId), {1}}), std::nullopt, ""},
        {"no request", 106, id, std::nullopt, ""},
        {"trailing byte", 106, Concat({id, {1, 0}}), std::nullopt, ""},
        {"65-byte key", 106, Concat({id, {4}, Key(std::string(65, 'k'))}), std::nullopt, ""},
        {"empty key", 106, Concat({id, {4}, Key("")}), std::nullopt, ""},
        {"upper-case key", 106, Concat({id, {4}, Key("Gain")}), std::nullopt, ""},
        {"bool value 2", 106, Concat({id, {3}, Key("gain"), {0, 2}}), std::nullopt, ""},
        {"describe without its value", 106, Concat({id, {2}, Key("page")}), std::nullopt, ""},
        {"operation 5", 106, Concat({id, {5}, Key("gain")}), std::nullopt, ""},
        {"operation 0", 106, Concat({id, {0}}), std::nullopt, ""},
    });

    ASSERT_TRUE(Ask(host, 106, Concat({id, {2}, Key("page_1"), U16(300)})));
    ASSERT_TRUE(host.exchanged);
    EXPECT_EQ(host.exchanged->operation, SettingOperation::DescribePage);
    EXPECT_EQ(host.exchanged->key, "page_1");
    EXPECT_EQ(host.exchanged->firstIndex, 300);

    host.settingReply = {PluginSettingStatus::NoAnswer, {}};
    EXPECT_EQ(Ask(host, 106, Concat({id, {1}})), Bytes{2});
    host.settingReply = {PluginSettingStatus::Unavailable, {}};
    EXPECT_EQ(Ask(host, 106, Concat({id, {1}})), Bytes{1});
    // An unknown status is answered like Unavailable, with 1, and the bytes that came with it are
    // dropped.
    host.settingReply = {static_cast<PluginSettingStatus>(9), {1, 0}};
    EXPECT_EQ(Ask(host, 106, Concat({id, {1}})), Bytes{1});

    // A plugin's reply that would not fit one message is answered as a failure.
    host.settingReply = {PluginSettingStatus::Answered, Bytes(kMaxPayloadSize - 1, 0x5A)};
    // The status byte and kMaxPayloadSize - 1 bytes fill a message exactly; the byte added next is
    // one too many, and the whole reply becomes the single byte 1.
    EXPECT_EQ(Ask(host, 106, Concat({id, {1}})), Concat({{0}, Bytes(kMaxPayloadSize - 1, 0x5A)}));
    host.settingReply.bytes.push_back(0x5A);
    EXPECT_EQ(Ask(host, 106, Concat({id, {1}})), Bytes{1});
}

// An entry whose size is easy to steer: a parameter takes 2 + 64 + 1 = 67 bytes, and a unit of
// return text adds 2. With 21 parameters and 85 units that is 4 + 3 + 21 * 67 + 1 + 2,050 + 172 =
// 3,637.
extension::PluginBuiltinCatalogEntry Builtin(std::size_t returnTextUnits, std::uint8_t parameters = 21) {
    extension::PluginBuiltinCatalogEntry entry;
    entry.name = "x";
    entry.maximumArguments = parameters;
    entry.parameterNames.assign(parameters, std::string(32, 'n'));
    entry.parameterTypes.assign(parameters, 1);
    entry.description = std::string(1024, 'd');
    entry.returnDescription = std::string(returnTextUnits, 'r');
    return entry;
}

TEST(PluginRequests, ABuiltinPageCarriesItsEntriesWithTheirDocumentation) {
    FakePluginRequestsHost host;
    extension::PluginBuiltinCatalogEntry entry;
    entry.name = "pfx_go";
    entry.documentationFlag = 1;
    entry.minimumArguments = 1;
    // Two parameters are declared but just one has a name and a type; the second must be sent as
    // an empty name with type 5, so that the count and the list still agree.
    entry.maximumArguments = 2;
    entry.parameterTypes = {3};
    entry.parameterNames = {"a"};
    entry.returnType = 4;
    entry.description = "d";
    entry.returnDescription = "r";
    host.catalogue = {PluginQueryStatus::Answered, 12, 3, {entry}};
    const Bytes request = Concat({Text(u"alpha"), Text(u"de-DE"), U16(3)});
    const Bytes page = Concat({{0}, U16(12), U16(3), U16(1), Text(u"pfx_go"), {1, 1, 2}, Text(u"a"), {3}, Text(u""), {5},
                               {4}, Text(u"d"), Text(u"r")});
    RunRows(host, {
        {"page", 86, request, page, "builtins alpha de-DE 3"},
        {"41-unit id", 86, Concat({Text(kLongId), Text(u"de-DE"), U16(3)}), std::nullopt, ""},
        {"86-unit culture", 86, Concat({Text(u"alpha"), Text(std::u16string(86, u'c')), U16(3)}), std::nullopt, ""},
        {"half an index", 86, Concat({Text(u"alpha"), Text(u"de-DE"), {3}}), std::nullopt, ""},
        {"trailing byte", 86, Concat({request, {0}}), std::nullopt, ""},
    });
    // The host still holds the entry and its totals, but a status other than Answered sends just
    // the status and six zero bytes. Status 9 goes out as 3.
    const struct {
        std::uint32_t status;
        std::uint8_t sent;
    } kStatuses[] = {{1, 1}, {2, 2}, {3, 3}, {9, 3}};
    for (const auto& row : kStatuses) {
        host.catalogue.status = static_cast<PluginQueryStatus>(row.status);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(Ask(host, 86, request), (Bytes{row.sent, 0, 0, 0, 0, 0, 0})) << row.status;
    }
}

TEST(PluginRequests, ACataloguePageStopsAtTheFirstEntryThatWouldPassTheBudget) {
    // Each of these entries takes 3,637 bytes: nine fill the 32,733 bytes exactly.
    const auto full = Builtin(85), larger = Builtin(86), tiny = Builtin(0, 0);
    // Eight full entries take 29,096 bytes. The larger one would bring that to 32,735, past
    // 32,733, and the page ends there although the tiny one, 2,060 bytes, would still fit. In the
    // last row the tiny one goes in and the tenth entry, which would make 34,793, does not.
    const struct {
        const char* what;
        std::vector<extension::PluginBuiltinCatalogEntry> entries;
        std::size_t sent;
    } kRows[] = {
        {"nine fit exactly", std::vector(10, full), 9},
        {"the ninth would pass; the small one after it is not sent", {full, full, full, full, full, full, full, full, larger, tiny}, 8},
        {"a small one before the last still fits", {full, full, full, full, full, full, full, full, tiny, full}, 9},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        FakePluginRequestsHost host;
        host.catalogue = {PluginQueryStatus::Answered, 40, 5, row.entries};
        const std::optional<Bytes> reply = Ask(host, 86, Concat({Text(u"alpha"), Text(u""), U16(5)}));
        ASSERT_TRUE(reply);
        EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 7), Concat({{0}, U16(40), U16(5), U16(row.sent)}));
        std::size_t size = 7;
        // An entry without parameters takes 2,060 bytes and one with 21 takes 3,467 plus two for
        // each unit of return text; Builtin and this sum must change together.
        for (std::size_t i = 0; i < row.sent; ++i)
            size += row.entries[i].maximumArguments == 0 ? 2 + 2 + 3 + 1 + 2 + 2048 + 2 : 3467 + 2 * row.entries[i].returnDescription.size();
        EXPECT_EQ(reply->size(), size);
        EXPECT_LE(reply->size(), kMaxPayloadSize);
    }
}

TEST(PluginRequests, AnEventPageNeedsVersionThreeAndKeepsTheSameBudget) {
    FakePluginRequestsHost host;
    extension::PluginEventEntry entry;
    entry.key = "pfx_on";
    // Two values but one name: the second value is sent with an empty name before its type 2.
    entry.valueTypes = {1, 2};
    entry.label = "L";
    entry.description = "D";
    entry.valueNames = {"v"};
    host.events = {PluginQueryStatus::Answered, 1, 0, {entry}};
    const Bytes request = Concat({Text(u"alpha"), Text(u"en"), U16(0)});
    EXPECT_EQ(Ask(host, 126, request), Concat({{0}, U16(1), U16(0), U16(1), Text(u"pfx_on"), Text(u"L"), Text(u"D"), {2},
                                               Text(u"v"), {1}, Text(u""), {2}}));
    EXPECT_EQ(host.calls, std::vector<std::string>{"events alpha en 0"});
    // At version 2 the request is still taken, as Ask checks, but gets no reply.
    EXPECT_FALSE(Ask(host, 126, request, 2));
    EXPECT_FALSE(Ask(host, 126, Concat({request, {0}})));
    host.events.status = PluginQueryStatus::NoSuchPlugin;
    EXPECT_EQ(Ask(host, 126, request), (Bytes{1, 0, 0, 0, 0, 0, 0}));

    // The longest event entry takes 2,835 bytes: eleven fit, the twelfth would pass.
    extension::PluginEventEntry longest;
    // Sent whole, these texts would take 82 + 202 + 2,202 + 1 + 4 * 143 = 3,059 bytes; at 2,835
    // the reply must carry some of them shortened.
    longest.key = std::string(40, 'k');
    longest.label = std::string(100, 'l');
    longest.description = std::string(1100, 'd');
    longest.valueTypes = {0, 1, 2, 3};
    longest.valueNames.assign(4, std::string(70, 'v'));
    host.events = {PluginQueryStatus::Answered, 20, 0, std::vector(20, longest)};
    const std::optional<Bytes> reply = Ask(host, 126, request);
    ASSERT_TRUE(reply);
    // Eleven entries make 31,185 bytes and a twelfth would make 34,020, past the 32,733 of the
    // budget; the total sent stays 20.
    EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 7), Concat({{0}, U16(20), U16(0), U16(11)}));
    EXPECT_EQ(reply->size(), 7 + 11 * 2835u);
}

}  // namespace
}  // namespace vn::app::control
