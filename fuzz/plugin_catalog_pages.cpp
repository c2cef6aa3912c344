// What a plugin sends about its script additions: builtin and event catalogue pages and fired events,
// of any bytes. A decoded page or event obeys every wire limit; the naming checks over it give a known
// problem with a text; a run of pages fed to the event table's fetches never yields a catalogue longer
// than its total or with documentation, and the events the table takes match the installed entries and
// stay within 50 per 1,000 ms.
//
// Input: the whole input is first decoded as each of the three payloads. Then it is read as records of a
// 2-byte little-endian length and that many bytes; each record's first byte steers it and the rest is
// one payload. The event table's fetches answer each request they send with the next record (bit 0: the
// request's sequence is written over the payload's first 4 bytes, bit 1: its first index over bytes 7-8,
// bit 2: the page arrives twice, bit 3: the table is reset before it arrives); a request with no record
// left is not sent. The records after that are EventFire payloads, bits 0-5 of the steering byte times
// 64 ms being the time since the previous one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Extension/PluginCatalogPages.h"
#include "Plugins/Extension/PluginCatalogRules.h"
#include "Plugins/Extension/PluginEventTable.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace {

using namespace vn::app;
using namespace vn::app::extension;

void Check(bool holds) {
    if (!holds) std::abort();
}

void CheckBuiltinPage(const PluginCatalogPage& page) {
    Check(page.total <= kMaxCatalogBuiltins && std::size_t{page.first} + page.entries.size() <= page.total);
    Check(page.prefix.size() <= kMaxPrefixBytes && page.engineKey.size() <= kMaxEngineKeyBytes);
    for (const PluginBuiltinCatalogEntry& entry : page.entries) {
        Check(entry.name.size() <= kMaxBuiltinNameBytes);
        Check(entry.minimumArguments <= entry.maximumArguments && entry.maximumArguments <= kMaxBuiltinArguments);
        Check(entry.parameterTypes.size() == entry.maximumArguments && entry.returnType <= kMaxDeclaredTypeCode);
        for (const std::uint8_t type : entry.parameterTypes) Check(type <= kMaxDeclaredTypeCode);
        Check(entry.documentationFlag <= 1);
        Check(entry.parameterNames.size() == (page.documented ? entry.maximumArguments : 0u));
        for (const std::string& name : entry.parameterNames) Check(name.size() <= kMaxParameterNameBytes);
        Check(entry.description.size() <= kMaxDescriptionBytes);
        Check(entry.returnDescription.size() <= kMaxReturnDescriptionBytes);
        if (!page.documented) Check(entry.documentationFlag == 0 && entry.description.empty() && entry.returnDescription.empty());
    }

    // The three claims from the sequence, so every path of the check is reached.
    const bool builtins = (page.sequence & 1) != 0, engine = (page.sequence & 2) != 0, events = (page.sequence & 4) != 0;
    const CatalogCheck check = CheckExtensionCatalog(builtins, engine, events, page.prefix, page.engineKey, page.entries);
    Check(static_cast<std::uint8_t>(check.problem) <= 6);
    const std::string text = DescribeCatalogProblem(check.problem, page.prefix, check.offendingName);
    Check(!text.empty() && text != "unknown problem");
    if (check.problem == CatalogProblem::None && builtins) {
        Check(!page.entries.empty());
        for (const PluginBuiltinCatalogEntry& entry : page.entries)
            Check(entry.name.size() > page.prefix.size() && entry.name.starts_with(page.prefix));
    }
    if (check.problem == CatalogProblem::None && (builtins || events)) Check(!PrefixCollidesWithBuiltinArea(page.prefix));
}

void CheckEventEntries(const std::vector<PluginEventEntry>& entries, bool documented) {
    for (const PluginEventEntry& entry : entries) {
        Check(entry.key.size() <= kMaxEventKeyBytes && entry.valueTypes.size() <= kMaxEventValues);
        for (const std::uint8_t type : entry.valueTypes) Check(type <= kMaxValueTypeCode);
        Check(entry.label.size() <= kMaxEventLabelBytes && entry.description.size() <= kMaxDescriptionBytes);
        Check(entry.valueNames.size() == (documented ? entry.valueTypes.size() : 0u));
        for (const std::string& name : entry.valueNames) Check(name.size() <= kMaxEventValueNameBytes);
        if (!documented) Check(entry.label.empty() && entry.description.empty());
    }
    const EventKeyCheck check = CheckEventKeys(entries);
    Check(static_cast<std::uint8_t>(check.problem) <= 2);
    Check(DescribeEventKeyProblem(check.problem, check.offendingKey).empty() == (check.problem == EventKeyProblem::None));
}

void CheckFire(const PluginEventFire& fire) {
    Check(fire.values.size() <= kMaxEventValues);
    for (const WireValue& value : fire.values) {
        Check(static_cast<std::uint8_t>(value.type) <= kMaxValueTypeCode && value.text.size() <= kMaxFiredTextBytes);
    }
}

struct Record {
    std::uint8_t steer = 0;
    std::vector<std::uint8_t> payload;
};

std::vector<Record> SplitRecords(std::span<const std::uint8_t> input) {
    std::vector<Record> records;
    while (input.size() >= 2) {
        const std::size_t length = ReadU16(input, 0);
        if (length == 0 || input.size() - 2 < length) break;
        records.push_back({input[2], std::vector<std::uint8_t>(input.begin() + 3, input.begin() + 2 + length)});
        input = input.subspan(2 + length);
    }
    return records;
}

// The sender of the table's fetches: each request is answered at once with the next record, on the
// fetching thread, before the fetch looks for its page (the sender runs without the table's lock).
class Answerer {
public:
    Answerer(PluginEventTable& table, const std::vector<Record>& records) : table_(table), records_(records) {}

    bool Answer(const std::vector<std::uint8_t>& request) {
        Check(request.size() >= 13 && request.size() <= 13 + kMaxRequestLanguageBytes);
        Check(request[2] == static_cast<std::uint8_t>(vn::presentation::PresentationMessageType::EventCatalogRequest));
        if (next_ == records_.size()) return false;
        const Record& record = records_[next_++];
        std::vector<std::uint8_t> page = record.payload;
        if ((record.steer & 1) != 0 && page.size() >= 4) std::copy(request.begin() + 4, request.begin() + 8, page.begin());
        if ((record.steer & 2) != 0 && page.size() >= 9) std::copy(request.begin() + 9, request.begin() + 11, page.begin() + 7);
        if ((record.steer & 8) != 0) table_.Reset();
        table_.OnEventPage(page);
        if ((record.steer & 4) != 0) table_.OnEventPage(page);
        return true;
    }
    std::size_t Used() const { return next_; }

private:
    PluginEventTable& table_;
    const std::vector<Record>& records_;
    std::size_t next_ = 0;
};

void RunTable(std::span<const std::uint8_t> input) {
    const std::vector<Record> records = SplitRecords(input);
    PluginEventTable table;
    Answerer answerer(table, records);
    const PluginEventTable::Sender sender = [&](std::vector<std::uint8_t> request) { return answerer.Answer(request); };
    // Every deadline has passed: a page is only taken when it arrived while the request was sent.
    const auto deadline = PluginEventTable::Clock::now();

    const bool documented = !records.empty() && (records[0].steer & 16) != 0;
    const std::uint16_t first = records.empty() ? 0 : static_cast<std::uint16_t>(records[0].steer >> 5);
    if (const std::optional<PluginEventPage> page =
            table.FetchEventPage(documented, "en-GB", first, table.Generation(), deadline, sender)) {
        Check(page->documented == documented && page->first == first);
        Check(page->total <= kMaxCatalogEvents && std::size_t{page->first} + page->entries.size() <= page->total);
        CheckEventEntries(page->entries, documented);
    }

    const PluginEventCatalog catalog = table.FetchWholeEventCatalog("", deadline, sender);
    Check(catalog.entries.size() <= kMaxCatalogEvents);
    if (!catalog.complete) Check(catalog.entries.empty());
    CheckEventEntries(catalog.entries, false);
    if (!catalog.complete || CheckEventKeys(catalog.entries).problem != EventKeyProblem::None) return;
    table.Install("Fz", catalog.entries);

    // The window as the table must keep it, to check what it takes.
    std::uint64_t tick = 0, windowStart = 0;
    std::uint32_t windowCount = 0;
    bool started = false;
    for (std::size_t i = answerer.Used(); i < records.size(); ++i) {
        tick += static_cast<std::uint64_t>(records[i].steer & 0x3F) * 64;
        const std::optional<PluginEventFire> fire = DecodeEventFire(records[i].payload);
        const std::optional<PluginFiredEvent> taken = table.TakeFiredEvent(records[i].payload, tick);
        bool fits = fire && fire->eventIndex < catalog.entries.size();
        if (fits) {
            const PluginEventEntry& entry = catalog.entries[fire->eventIndex];
            fits = entry.valueTypes.size() == fire->values.size();
            for (std::size_t v = 0; fits && v < fire->values.size(); ++v)
                fits = static_cast<std::uint8_t>(fire->values[v].type) == entry.valueTypes[v];
        }
        if (fits && (!started || tick - windowStart >= kFiredEventWindowMs)) {
            started = true;
            windowStart = tick;
            windowCount = 0;
        }
        const bool admitted = fits && windowCount < kMaxFiredEventsPerWindow;
        if (admitted) ++windowCount;
        Check(taken.has_value() == admitted);
        if (taken) {
            Check(taken->sourcePrefix == "Fz" && taken->eventKey == catalog.entries[fire->eventIndex].key);
            Check(taken->values.size() == fire->values.size());
            for (std::size_t v = 0; v < taken->values.size(); ++v) Check(taken->values[v].type == fire->values[v].type);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (const std::optional<PluginCatalogPage> page = DecodeExtensionCatalogPage(input)) {
        CheckBuiltinPage(*page);
        // A page the configuration window is given holds entries, all under the prefix.
        if (AcceptsQueriedCatalogPage(*page, page->prefix)) {
            Check(!page->entries.empty() && page->first < page->total && !page->prefix.empty());
            for (const PluginBuiltinCatalogEntry& entry : page->entries)
                Check(entry.name.size() > page->prefix.size() && entry.name.starts_with(page->prefix));
        }
    }
    if (const std::optional<PluginEventPage> page = DecodeEventCatalogPage(input)) {
        Check(page->total <= kMaxCatalogEvents && std::size_t{page->first} + page->entries.size() <= page->total);
        CheckEventEntries(page->entries, page->documented);
        if (AcceptsQueriedEventPage(*page)) Check(!page->entries.empty() && page->first < page->total);
    }
    if (const std::optional<PluginEventFire> fire = DecodeEventFire(input)) CheckFire(*fire);
    RunTable(input);
    return 0;
}
