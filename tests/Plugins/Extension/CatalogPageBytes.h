/*
 * Builds the catalogue replies a test feeds to the host and takes apart the requests the host
 * sends. Entry and Event make catalogue entries, which Page and EventPage write through
 * ByteBuilder as bare payloads with no message header. ReadRequest works the other way and expects
 * a whole message, header included. The page writers take the sequence, total and first index as
 * given and compare none of them with the entries, so a test can also describe pages that do not
 * fit together.
 */
#pragma once
// Extension and event catalogue pages and requests as a plugin writes and reads them, for the tests of
// the session's and the event table's fetches and of the supervisor's catalogue loading.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Plugins/Extension/ExtensionWireBytes.h"
#include "Plugins/Extension/PluginCatalogPages.h"
#include "Plugins/Extension/PluginEventTable.h"

namespace vn::app::extension::testing {

// Makes an entry without documentation texts. The maximum argument count follows from the number
// of types, while the minimum is taken as given.
inline PluginBuiltinCatalogEntry Entry(std::string name, std::uint8_t minimum = 0, std::vector<std::uint8_t> types = {},
                                std::uint8_t returnType = 5) {
    PluginBuiltinCatalogEntry entry;
    entry.name = std::move(name);
    entry.minimumArguments = minimum;
    // Must come before the next line, which moves the types away.
    entry.maximumArguments = static_cast<std::uint8_t>(types.size());
    entry.parameterTypes = std::move(types);
    entry.returnType = returnType;
    return entry;
}

// The parts of an extension page that come before its entries, except for the sequence. The
// defaults let a test name only what it cares about.
struct PageHead {
    std::uint16_t total = 0;
    std::uint16_t first = 0;
    std::string prefix = "Ex";
    std::string engineKey = "exe";
    bool documented = false;
};

// An ExtensionCatalogReply payload, written from the wire table; documented pages carry the entries' texts.
inline Bytes Page(std::uint32_t sequence, const PageHead& head, const std::vector<PluginBuiltinCatalogEntry>& entries) {
    ByteBuilder out;
    out.U32(sequence).U8(head.documented ? 1 : 0).U16(head.total).U16(head.first).Text(head.prefix).Text(head.engineKey);
    out.U16(entries.size());
    for (const PluginBuiltinCatalogEntry& entry : entries) {
        out.Text(entry.name).U8(entry.minimumArguments).U8(entry.maximumArguments);
        // The types have no count of their own; a reader takes maximumArguments as their number,
        // so the two must agree or everything after them shifts.
        for (const std::uint8_t type : entry.parameterTypes) out.U8(type);
        out.U8(entry.returnType);
        // An undocumented entry ends with its return type.
        if (!head.documented) continue;
        out.U8(entry.documentationFlag);
        // The names have no count either, so a documented entry needs one name for each parameter
        // type.
        for (const std::string& name : entry.parameterNames) out.Text(name);
        out.Text(entry.description).Text(entry.returnDescription);
    }
    return out.Payload();
}

inline Bytes Page(std::uint32_t sequence, std::uint16_t total, std::uint16_t first,
           const std::vector<PluginBuiltinCatalogEntry>& entries) {
    return Page(sequence, PageHead{total, first}, entries);
}

// The default values are also what ReadRequest gives for a message that is too short.
struct Request {
    std::uint32_t sequence = 0;
    bool documentation = false;
    std::uint16_t first = 0;
    std::string language;
};

// What the host sent: a whole ExtensionCatalogRequest or EventCatalogRequest message (same layout).
inline Request ReadRequest(const Bytes& message) {
    // 13 is the header of 4, the sequence of 4, the flag, the first index of 2 and the language
    // length of 2. An ASSERT cannot be used in a function that returns a value, so the return
    // below is what stops the reads past the end.
    EXPECT_GE(message.size(), 13u);
    if (message.size() < 13) return {};
    EXPECT_TRUE(message[2] == 0x3C || message[2] == 0x64) << int(message[2]);
    Request request;
    request.sequence = MessageU32(message, 0);
    request.documentation = message[8] == 1;
    request.first = static_cast<std::uint16_t>(message[9] | (message[10] << 8));
    // The language is whatever follows byte 12, up to the end of the message.
    request.language.assign(message.begin() + 13, message.end());
    return request;
}

inline PluginEventEntry Event(std::string key, std::vector<std::uint8_t> types = {}) {
    return {std::move(key), std::move(types), {}, {}, {}};
}

// An EventCatalogReply payload; documented pages carry the entries' texts.
inline Bytes EventPage(std::uint32_t sequence, std::uint16_t total, std::uint16_t first,
                       const std::vector<PluginEventEntry>& entries, bool documented = false) {
    ByteBuilder out;
    // Unlike an extension page, an event page has no prefix and no engine key.
    out.U32(sequence).U8(documented ? 1 : 0).U16(total).U16(first).U16(static_cast<std::uint16_t>(entries.size()));
    for (const PluginEventEntry& entry : entries) {
        out.Text(entry.key).U8(static_cast<std::uint8_t>(entry.valueTypes.size()));
        for (const std::uint8_t type : entry.valueTypes) out.U8(type);
        if (!documented) continue;
        out.Text(entry.label).Text(entry.description);
        // Written without a count: the number of valueTypes above has to serve for the names as
        // well.
        for (const std::string& name : entry.valueNames) out.Text(name);
    }
    return out.Take();
}

}  // namespace vn::app::extension::testing
