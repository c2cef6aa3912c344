/*
 * Answers the configuration window's plugin requests by turning each payload into a host call and
 * the host's result into reply bytes. HandlePluginRequest chooses by request type; the payload is
 * decoded and checked first, the host is called next, and the reply is written last, so a
 * malformed request reaches neither the host nor the reply buffer. Pages of builtins and of events
 * share one template, which picks the WriteEntry overload by entry type. Nothing is remembered
 * between requests: a page request brings its own starting index. Host enum values are narrowed to
 * the codes the replies define before they are sent.
 */
#include "ConfigWindow/PluginRequests.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"

namespace vn::app::control {
namespace {

using Reply = std::vector<std::uint8_t>;

constexpr std::size_t kIdUnits = 40;
constexpr std::size_t kDisplayNameUnits = 128;
constexpr std::size_t kPathUnits = 260;
constexpr std::size_t kPrefixUnits = 16;
constexpr std::size_t kEngineKeyUnits = 16;
constexpr std::size_t kCultureUnits = 85;

// With its strings at their limits an entry takes 943 bytes: 460 UTF-16 units, five 2-byte lengths
// and 13 bytes of numbers. 32 of them make 30176, so raising this or a unit limit above means
// working out the reply size again.
constexpr std::size_t kMaxListedPlugins = 32;
constexpr std::uint32_t kHighestAddCode = 10;
constexpr std::size_t kMaxClashNames = 4;

// A catalogue page's entries after its 7-byte head, so the whole reply fits one message.
constexpr std::size_t kCatalogueEntryBudget = 32733;
constexpr std::size_t kBuiltinNameUnits = 64;
constexpr std::size_t kParameterNameUnits = 32;
constexpr std::size_t kDescriptionUnits = 1024;
constexpr std::size_t kReturnTextUnits = 256;
// Sent for a parameter that has no type of its own in the entry.
constexpr std::uint8_t kUnknownParameterType = 5;
constexpr std::size_t kEventKeyUnits = 32;
constexpr std::size_t kEventLabelUnits = 96;
constexpr std::size_t kValueNameUnits = 64;

constexpr std::uint16_t kEventsVersion = 3;

std::u16string Wide(std::string_view utf8) { return base::Utf8ToUtf16(utf8); }

// An owner as reply 11 sends it: internal, disabled or plugin; anything else reads as internal.
std::uint8_t OwnerByte(config::PresentationOwner owner) {
    const auto value = static_cast<std::int32_t>(owner);
    return value >= 0 && value <= 2 ? static_cast<std::uint8_t>(value) : 0;
}

// The bits are independent and part of the reply format, so several can be set together: a plugin
// that is enabled, running and idle gives 0x01 + 0x04 + 0x40 = 0x45.
std::uint8_t StateFlags(const PluginListEntry& plugin) {
    std::uint8_t flags = 0;
    if (plugin.enabled) flags |= 0x01;
    if (plugin.autoDisabled) flags |= 0x02;
    if (plugin.running) flags |= 0x04;
    if (plugin.starting) flags |= 0x08;
    if (plugin.allowEngineCallbacks) flags |= 0x10;
    if (plugin.dormant) flags |= 0x20;
    if (plugin.idle) flags |= 0x40;
    return flags;
}

// 32 of the longest entries with the tail come to about 30 KB, so the list needs no size budget.
void ListPlugins(IPluginRequestsHost& host, Reply& reply) {
    const std::vector<PluginListEntry> plugins = host.ListPlugins();
    const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
    // Plugins past the 32nd in registration order are left out. The count written is that of the
    // entries that follow, not the number registered, or the window would read past the last entry
    // into the tail.
    const std::size_t listed = std::min(plugins.size(), kMaxListedPlugins);
    ControlReplyWriter writer(reply);
    writer.Begin().U16(static_cast<std::uint16_t>(listed));
    for (std::size_t i = 0; i < listed; ++i) {
        const PluginListEntry& plugin = plugins[i];
        writer.WriteString(Wide(plugin.id), kIdUnits)
            .WriteString(plugin.displayName, kDisplayNameUnits)
            .WriteString(plugin.executable, kPathUnits)
            .U8(StateFlags(plugin))
            .U32(plugin.capabilities)
            .U32(plugin.lastKnownClaims)
            .U32(plugin.roles)
            .WriteString(Wide(plugin.builtinPrefix), kPrefixUnits)
            .WriteString(Wide(plugin.engineKey), kEngineKeyUnits);
    }
    // Before the first settings are published the tail still has its four fields, an empty
    // renderer id and three owners of 0 (internal), so the window reads one layout in both cases.
    if (!settings) {
        writer.WriteString(u"", kIdUnits).U8(0).U8(0).U8(0);
        return;
    }
    // Hints switched off read as disabled whoever would draw them.
    const std::uint8_t hintOwner = settings->hint_window.enabled ? OwnerByte(settings->gesture_trail.hint_owner) : 1;
    writer.WriteString(Wide(settings->renderer_plugin), kIdUnits)
        .U8(OwnerByte(settings->gesture_trail.draw_owner))
        .U8(hintOwner)
        .U8(OwnerByte(settings->display_message.owner));
}

// The reply has the same fields whatever the outcome: the code, the new plugin's id (empty unless
// the code is 0), then a counted list of clashing names. The list does not depend on the code and
// is cut at four names.
void AddPlugin(IPluginRequestsHost& host, std::u16string_view exePath, Reply& reply) {
    const AddPluginResult result = host.TryAddPlugin(exePath);
    // The unsigned cast turns a negative code into a very large one, so the single upper bound
    // below catches it too. Code 7 is sent as 7, while 11 or -1 is sent as 2.
    const auto code = static_cast<std::uint32_t>(result.code);
    // A code the window does not know reads as a failed probe.
    const std::uint8_t sent = code <= kHighestAddCode ? static_cast<std::uint8_t>(code) : 2;
    const std::size_t names = std::min(result.clashingPlugins.size(), kMaxClashNames);
    ControlReplyWriter writer(reply);
    writer.Begin().U8(sent).WriteString(sent == 0 ? Wide(result.pluginId) : std::u16string(), kIdUnits);
    writer.U8(static_cast<std::uint8_t>(names));
    for (std::size_t i = 0; i < names; ++i) writer.WriteString(result.clashingPlugins[i], kDisplayNameUnits);
}

// Statuses 0 to 2 pass through and all others become 3. Only 0 lets WriteCataloguePage send
// entries.
std::uint8_t QueryStatusByte(PluginQueryStatus status) {
    const auto value = static_cast<std::uint32_t>(status);
    return value <= 2 ? static_cast<std::uint8_t>(value) : 3;
}

// The maximum argument count decides how many name and type pairs follow, since the window reads
// that many. The two lists may be shorter and are filled up with an empty name and type 5. With a
// maximum of 3, two names and one type, the pairs are (first name, its type), (second name, 5) and
// (empty, 5).
void WriteEntry(ControlReplyWriter& writer, const extension::PluginBuiltinCatalogEntry& entry) {
    writer.WriteString(Wide(entry.name), kBuiltinNameUnits)
        .U8(entry.documentationFlag)
        .U8(entry.minimumArguments)
        .U8(entry.maximumArguments);
    for (std::size_t i = 0; i < entry.maximumArguments; ++i) {
        writer.WriteString(i < entry.parameterNames.size() ? Wide(entry.parameterNames[i]) : std::u16string(),
                           kParameterNameUnits);
        writer.U8(i < entry.parameterTypes.size() ? entry.parameterTypes[i] : kUnknownParameterType);
    }
    writer.U8(entry.returnType)
        .WriteString(Wide(entry.description), kDescriptionUnits)
        .WriteString(Wide(entry.returnDescription), kReturnTextUnits);
}

// Here the list of types sets the number of values: a value without a name gets an empty one, and
// names beyond the types are dropped. The number is capped at 255 because it travels in one byte,
// and the loop uses the same capped number so that count and records agree.
void WriteEntry(ControlReplyWriter& writer, const extension::PluginEventEntry& entry) {
    const std::size_t values = std::min<std::size_t>(entry.valueTypes.size(), 0xFF);
    writer.WriteString(Wide(entry.key), kEventKeyUnits)
        .WriteString(Wide(entry.label), kEventLabelUnits)
        .WriteString(Wide(entry.description), kDescriptionUnits)
        .U8(static_cast<std::uint8_t>(values));
    for (std::size_t i = 0; i < values; ++i) {
        writer.WriteString(i < entry.valueNames.size() ? Wide(entry.valueNames[i]) : std::u16string(), kValueNameUnits);
        writer.U8(entry.valueTypes[i]);
    }
}

// The page head, then the entries in order until the first that would take them past the budget: the
// window learns from the count how far it got and asks again from there.
template <typename Entry>
void WriteCataloguePage(const PluginPageQueryResult<Entry>& result, Reply& reply) {
    const std::uint8_t status = QueryStatusByte(result.status);
    Reply entries;
    std::size_t count = 0;
    if (status == 0) {
        // Each entry is first written on its own, so its size is known before it joins the page
        // and no entry is cut in half. The buffer is shared by the rounds and has to be emptied at
        // the start of each.
        Reply one;
        for (const Entry& entry : result.entries) {
            one.clear();
            ControlReplyWriter writer(one);
            WriteEntry(writer, entry);
            // Stopping here, rather than skipping to a smaller entry further on, keeps the page
            // free of gaps. After a page with first 10 and count 25 the window can go on at 35.
            if (entries.size() + one.size() > kCatalogueEntryBudget) break;
            entries.insert(entries.end(), one.begin(), one.end());
            ++count;
        }
    }
    // A failed query keeps the same 7-byte head, with zeros after the status and no entries. The
    // total covers the whole catalogue and the count only this page, which is how the window tells
    // that more is left.
    ControlReplyWriter(reply)
        .Begin()
        .U8(status)
        .U16(status == 0 ? result.total : 0)
        .U16(status == 0 ? result.first : 0)
        .U16(static_cast<std::uint16_t>(count))
        .Bytes(entries);
}

// A decoded request 86 or 126, with the strings already in the UTF-8 the host takes; first is the
// index of the first entry wanted.
struct CatalogueQuery {
    std::string id;
    std::string culture;
    std::uint16_t first = 0;
};

// Reads the id, the culture and the index in that order and accepts nothing after them. An empty
// result makes the handler send no reply.
std::optional<CatalogueQuery> ReadCatalogueQuery(std::span<const std::uint8_t> payload) {
    ControlPayloadReader reader(payload);
    std::u16string id, culture;
    std::uint16_t first = 0;
    if (!reader.ReadString(kIdUnits, id) || !reader.ReadString(kCultureUnits, culture) || !reader.ReadU16(first) ||
        !reader.AtEnd())
        return std::nullopt;
    return CatalogueQuery{ToUtf8OrReplacement(id), ToUtf8OrReplacement(culture), first};
}

// Reply 107. The plugin's reply is checked but not sized against this channel: one that would not fit
// is answered as a failure, since a reply that cannot be sent would leave the window waiting.
void ExchangeSettings(IPluginRequestsHost& host, std::span<const std::uint8_t> payload, Reply& reply, bool& answered) {
    ControlPayloadReader reader(payload);
    std::u16string id;
    if (!reader.ReadString(kIdUnits, id)) return;
    // The rest of the payload starts after the id's 2-byte length and its UTF-16 units: an id of 5
    // units puts it at offset 12. The size must come from the UTF-16 string, as the UTF-8 form can
    // differ in length.
    const std::optional<settings_exchange::PluginSettingRequest> request =
        settings_exchange::DecodePluginSettingRequest(payload.subspan(2 + 2 * id.size()));
    if (!request) return;
    const PluginSettingReply answer = host.ExchangePluginSettings(ToUtf8OrReplacement(id), *request);
    ControlReplyWriter writer(reply);
    writer.Begin();
    switch (answer.status) {
        case PluginSettingStatus::Answered:
            // The status byte counts towards the payload limit, hence the 1 added to the size. An
            // answer that is too long gets the same 1 as the statuses that fall to the default
            // below.
            if (1 + answer.bytes.size() <= kMaxPayloadSize) writer.U8(0).Bytes(answer.bytes);
            else writer.U8(1);
            break;
        case PluginSettingStatus::NoAnswer: writer.U8(2); break;
        default: writer.U8(1); break;
    }
    // Set only once a reply has been written. The early returns above leave it false, and the
    // handler then sends nothing.
    answered = true;
}

// Requests 14, 16, 18, 84 and 90: an id, for 16 and 84 a flag after it, and the supervisor's answer.
bool ReadIdRequest(std::span<const std::uint8_t> payload, bool withFlag, std::string& id, bool& flag) {
    ControlPayloadReader reader(payload);
    std::u16string wide;
    std::uint8_t byte = 0;
    // The flag byte is read only where the request has one; elsewhere an extra byte fails the end
    // check. On failure id and flag keep their old values.
    if (!reader.ReadString(kIdUnits, wide) || (withFlag && !reader.ReadU8(byte)) || !reader.AtEnd()) return false;
    id = ToUtf8OrReplacement(wide);
    flag = byte != 0;
    return true;
}

}  // namespace

// True means that the type belongs here, not that there is a reply. A malformed payload returns
// true early with reply and replyType untouched, so the caller has to tell the two cases apart by
// those.
bool HandlePluginRequest(IPluginRequestsHost& host, std::uint16_t negotiatedVersion, const ControlRequest& request,
                         std::vector<std::uint8_t>& reply, std::uint16_t& replyType) {
    const std::span<const std::uint8_t> payload = request.payload;
    std::string id;
    bool flag = false;
    switch (request.type) {
        case 10:
            if (!ReadExactU8(payload)) return true;
            ListPlugins(host, reply);
            break;
        case 12: {
            ControlPayloadReader reader(payload);
            std::u16string path;
            if (!reader.ReadString(kPathUnits, path) || !reader.AtEnd()) return true;
            AddPlugin(host, path, reply);
            break;
        }
        case 14:
            if (!ReadIdRequest(payload, false, id, flag)) return true;
            // An unknown id is a proper answer of 0, unlike a malformed payload, which gets none.
            // Requests 16, 18, 84 and 90 follow the same pattern.
            ControlReplyWriter(reply).Begin().U8(host.RemovePlugin(id) ? 1 : 0);
            break;
        case 16:
            if (!ReadIdRequest(payload, true, id, flag)) return true;
            ControlReplyWriter(reply).Begin().U8(host.SetPluginEnabled(id, flag) ? 1 : 0);
            break;
        case 18:
            if (!ReadIdRequest(payload, false, id, flag)) return true;
            ControlReplyWriter(reply).Begin().U8(host.RearmPlugin(id) ? 1 : 0);
            break;
        case 84:
            if (!ReadIdRequest(payload, true, id, flag)) return true;
            ControlReplyWriter(reply).Begin().U8(host.SetAllowEngineCallbacks(id, flag) ? 1 : 0);
            break;
        case 90:
            if (!ReadIdRequest(payload, false, id, flag)) return true;
            ControlReplyWriter(reply).Begin().U8(host.OpenPluginSettings(id) ? 1 : 0);
            break;
        case 86: {
            const std::optional<CatalogueQuery> query = ReadCatalogueQuery(payload);
            if (!query) return true;
            WriteCataloguePage(host.QueryPluginCatalog(query->id, query->culture, query->first), reply);
            break;
        }
        case 126: {
            // The dispatcher holds older clients back already; this keeps the rule with the handler.
            if (std::max<std::uint16_t>(negotiatedVersion, 1) < kEventsVersion) return true;
            const std::optional<CatalogueQuery> query = ReadCatalogueQuery(payload);
            if (!query) return true;
            WriteCataloguePage(host.QueryPluginEvents(query->id, query->culture, query->first), reply);
            break;
        }
        case 106: {
            bool answered = false;
            ExchangeSettings(host, payload, reply, answered);
            if (!answered) return true;
            break;
        }
        default: return false;
    }
    // Reached only by the cases that wrote a reply and left the switch with break: 10 is answered
    // as 11, 126 as 127.
    replyType = static_cast<std::uint16_t>(request.type + 1);
    return true;
}

}  // namespace vn::app::control
