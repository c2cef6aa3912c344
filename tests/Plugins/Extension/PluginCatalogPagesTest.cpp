/*
 * Pins down the byte layout of catalogue requests, catalogue pages and event fires. Requests come
 * from the code under test and are compared with bytes assembled here; pages and fires are
 * assembled here and handed to the decoders. The page helpers form a chain: one makes a plausible
 * entry, another adds its texts, a third puts two entries on a page, and Encode turns that page
 * into bytes. Limit and refusal tests make one edit to such a page and expect an equal page back,
 * or none. The unedited page must stay valid, or refusal rows would pass for the wrong reason.
 */
#include "Plugins/Extension/PluginCatalogPages.h"
#include "Plugins/Extension/ExtensionWireBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vn::app::extension {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Payloads as a plugin writes them, so a row can break one field at a time.
using Payload = testing::ByteBuilder;

// The documented byte is written as given, so a row may send 2.
Bytes Encode(const PluginCatalogPage& page, std::uint8_t documented) {
    Payload out;
    // The order of these calls is the wire order. A swapped total and first would still encode,
    // but each would be read as the other.
    out.U32(page.sequence).U8(documented).U16(page.total).U16(page.first).Text(page.prefix).Text(page.engineKey);
    // Counts the entries on this page, while total covers the whole catalogue: the page from
    // BuiltinPage announces 5 and carries 2.
    out.U16(static_cast<std::uint16_t>(page.entries.size()));
    for (const PluginBuiltinCatalogEntry& entry : page.entries) {
        out.Text(entry.name).U8(entry.minimumArguments).U8(entry.maximumArguments);
        // No count goes before the types; a reader has only the maximum argument byte to tell how
        // many follow. Changing the size of one without the other would shift every later field,
        // so rows that need another size go through Builtin.
        for (const std::uint8_t type : entry.parameterTypes) out.U8(type);
        out.U8(entry.returnType);
        // An undocumented entry ends at its return type. Any nonzero byte picks the long layout
        // here, so a page sent with 2 keeps its texts in place and differs from a good page in
        // that single byte.
        if (documented == 0) continue;
        out.U8(entry.documentationFlag);
        // The names carry no count either, so there must be exactly one for each parameter type.
        for (const std::string& name : entry.parameterNames) out.Text(name);
        out.Text(entry.description).Text(entry.returnDescription);
    }
    return out.Take();
}
Bytes Encode(const PluginCatalogPage& page) { return Encode(page, page.documented ? 1 : 0); }

// An event page has no prefix or engine key, and each event writes its own value count ahead of
// the types, where a builtin relies on its maximum argument byte.
Bytes Encode(const PluginEventPage& page, std::uint8_t documented) {
    Payload out;
    out.U32(page.sequence).U8(documented).U16(page.total).U16(page.first);
    out.U16(static_cast<std::uint16_t>(page.entries.size()));
    for (const PluginEventEntry& entry : page.entries) {
        out.Text(entry.key).U8(static_cast<std::uint8_t>(entry.valueTypes.size()));
        for (const std::uint8_t type : entry.valueTypes) out.U8(type);
        if (documented == 0) continue;
        // Events have no documentation flag of their own, and their texts come before the value
        // names; a builtin puts its parameter names first.
        out.Text(entry.label).Text(entry.description);
        for (const std::string& name : entry.valueNames) out.Text(name);
    }
    return out.Take();
}
Bytes Encode(const PluginEventPage& page) { return Encode(page, page.documented ? 1 : 0); }

// The defaults describe a builtin that takes one or two arguments: types {1, 3} give a maximum of
// 2 over a minimum of 1. Passing no types calls for a minimum of 0 too, or the maximum would fall
// below it.
PluginBuiltinCatalogEntry Builtin(std::string name, std::vector<std::uint8_t> types = {1, 3},
                                  std::uint8_t minimum = 1) {
    PluginBuiltinCatalogEntry entry;
    entry.name = std::move(name);
    entry.minimumArguments = minimum;
    // Must run before types is moved from on the next line, since its size can't be relied on
    // afterwards.
    entry.maximumArguments = static_cast<std::uint8_t>(types.size());
    entry.parameterTypes = std::move(types);
    entry.returnType = 3;
    return entry;
}

// Call this once the parameter types are final, because the names are made from them: two types
// give p0 and p1. Types added later would be left without a name and break the encoded layout.
PluginBuiltinCatalogEntry Documented(PluginBuiltinCatalogEntry entry) {
    entry.documentationFlag = 1;
    for (std::size_t i = 0; i < entry.parameterTypes.size(); ++i) entry.parameterNames.push_back("p" + std::to_string(i));
    // The last three bytes are a single character in UTF-8, so byte length and character count
    // differ, and the text has to come back byte for byte.
    entry.description = "Sends a note \xE2\x99\xAA";
    entry.returnDescription = "what the device said";
    return entry;
}

// The page lies well inside its catalogue: first 1 plus 2 entries reaches 3 of 5. MidiSend has two
// parameters and MidiReceive none, so rows that edit a parameter must use entries[0]. On an
// undocumented page the texts stay empty, because Encode drops them and the decoded page could not
// equal one that had them.
PluginCatalogPage BuiltinPage(bool documented) {
    PluginCatalogPage page{7, documented, 5, 1, "Midi", "midi", {}};
    page.entries = {Builtin("MidiSend"), Builtin("MidiReceive", {}, 0)};
    if (documented) {
        for (PluginBuiltinCatalogEntry& entry : page.entries) entry = Documented(std::move(entry));
    }
    return page;
}

// The three empty fields are the label, the description and the value names, which DocumentedEvent
// fills when the page is documented.
PluginEventEntry Event(std::string key, std::vector<std::uint8_t> types = {1, 2}) {
    return {std::move(key), std::move(types), {}, {}, {}};
}

PluginEventEntry DocumentedEvent(PluginEventEntry entry) {
    entry.label = "Note on";
    entry.description = "A key was pressed";
    for (std::size_t i = 0; i < entry.valueTypes.size(); ++i) entry.valueNames.push_back("v" + std::to_string(i));
    return entry;
}

// With first 0, the 2 entries fit a total of 3 with one place to spare. Moving first to 2 is
// therefore enough to overrun it, since 2 + 2 = 4.
PluginEventPage EventPage(bool documented) {
    PluginEventPage page{9, documented, 3, 0, {Event("note_on"), Event("cc_7", {})}};
    if (documented) {
        for (PluginEventEntry& entry : page.entries) entry = DocumentedEvent(std::move(entry));
    }
    return page;
}

// A std::function rather than a plain function pointer, because one row's lambda captures a local
// variable.
template <typename Page>
using Edit = std::function<void(Page&)>;

TEST(PluginCatalogRequest, CarriesSequenceFlagFirstAndALanguageOfAtMost85Bytes) {
    const std::string language85(85, 'a');
    const struct {
        const char* what;
        bool extension;
        std::uint32_t sequence;
        bool documentation;
        std::uint16_t first;
        std::string language;
        // Differs from language only above the limit: 90 bytes are not cut down to 85 but replaced
        // by an empty text.
        std::string sentLanguage;
    } kRows[] = {
        {"extension, documented", true, 0x01020304, true, 0x0506, "de-DE", "de-DE"},
        {"events, no language", false, 1, false, 0, "", ""},
        {"85 bytes go out", true, 2, true, 3, language85, language85},
        {"90 bytes go out empty", false, 3, true, 4, std::string(90, 'b'), ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const Bytes message = row.extension
                                  ? BuildExtensionCatalogRequest(row.sequence, row.documentation, row.first, row.language)
                                  : BuildEventCatalogRequest(row.sequence, row.documentation, row.first, row.language);
        // The first byte is the payload size, filled in below once the payload exists. One byte is
        // enough for these rows: the longest payload is 7 + 85 bytes plus the length of the text,
        // so the second byte stays 0.
        Bytes expected = {0, 0, static_cast<std::uint8_t>(row.extension ? 0x3C : 0x64), 2};
        Bytes payload = Payload()
                            .U32(row.sequence)
                            .U8(row.documentation ? 1 : 0)
                            .U16(row.first)
                            .Text(row.sentLanguage)
                            .Take();
        expected[0] = static_cast<std::uint8_t>(payload.size());
        expected.insert(expected.end(), payload.begin(), payload.end());
        EXPECT_EQ(message, expected);
    }
}

// The undocumented pass matters because its entries are shorter: a reader that looked for texts
// there would eat into the next entry.
TEST(PluginCatalogPage, DocumentedAndUndocumentedPagesReadBackAsSent) {
    for (const bool documented : {false, true}) {
        SCOPED_TRACE(documented ? "documented" : "undocumented");
        const PluginCatalogPage builtins = BuiltinPage(documented);
        EXPECT_EQ(DecodeExtensionCatalogPage(Encode(builtins)), builtins);
        const PluginEventPage events = EventPage(documented);
        EXPECT_EQ(DecodeEventCatalogPage(Encode(events)), events);
    }
}

// Starts from the documented page so that there are texts to edit. Each size or type limit met
// here has its neighbour, one larger, in the refusal test that follows; move both when a limit
// changes.
TEST(PluginCatalogPage, BuiltinPagesAtEveryLimitAreRead) {
    const std::vector<std::uint8_t> sixteenAny(16, 5);
    const struct {
        const char* what;
        Edit<PluginCatalogPage> edit;
    } kRows[] = {
        {"total 256, first 250, count 6",
         [](PluginCatalogPage& p) {
             // 250 + 6 = 256, so the last entry may end exactly at the total. All six share one
             // name, which decoding accepts; repeated names are a matter for
             // CheckExtensionCatalog.
             p.total = 256;
             p.first = 250;
             p.entries.assign(6, p.entries[0]);
         }},
        {"an empty page of an empty catalogue",
         [](PluginCatalogPage& p) {
             p.total = 0;
             p.first = 0;
             p.entries.clear();
         }},
        {"16-byte prefix and engine key",
         [](PluginCatalogPage& p) {
             p.prefix.assign(16, 'P');
             p.engineKey.assign(16, 'k');
         }},
        {"empty prefix and engine key",
         [](PluginCatalogPage& p) {
             // Decoding sets only an upper bound on these two. Whether an empty one is acceptable
             // depends on what the plugin claims, and CheckExtensionCatalog decides that.
             p.prefix.clear();
             p.engineKey.clear();
         }},
        {"64-byte name", [](PluginCatalogPage& p) { p.entries[0].name.assign(64, 'N'); }},
        {"16 parameters of type Any",
         [&](PluginCatalogPage& p) { p.entries[0] = Documented(Builtin("MidiAll", sixteenAny, 16)); }},
        {"return type Any", [](PluginCatalogPage& p) { p.entries[0].returnType = 5; }},
        {"32-byte parameter name", [](PluginCatalogPage& p) { p.entries[0].parameterNames[0].assign(32, 'n'); }},
        {"1,024-byte description", [](PluginCatalogPage& p) { p.entries[0].description.assign(1024, 'd'); }},
        {"256-byte return text", [](PluginCatalogPage& p) { p.entries[0].returnDescription.assign(256, 'r'); }},
        {"documentation flag 0", [](PluginCatalogPage& p) { p.entries[0].documentationFlag = 0; }},
        {"texts that are not UTF-8", [](PluginCatalogPage& p) { p.entries[0].description = "\xFF\xC0"; }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        PluginCatalogPage page = BuiltinPage(true);
        row.edit(page);
        // The row with documentation flag 0 still sends its texts, so the layout has to follow the
        // page's documented byte and not the entry's flag. The row with invalid UTF-8 has to come
        // back unchanged, neither refused nor repaired.
        EXPECT_EQ(DecodeExtensionCatalogPage(Encode(page)), page);
    }
}

// One bad field costs the whole page, even when it sits in the second entry after a good first
// one. In the row "maximum below minimum", the minimum of 3 stands against the two parameters of
// MidiSend.
TEST(PluginCatalogPage, ABuiltinPageBreakingARuleIsNotRead) {
    const struct {
        const char* what;
        Edit<PluginCatalogPage> edit;
    } kRows[] = {
        {"total 257",
         [](PluginCatalogPage& p) {
             p.total = 257;
             p.first = 0;
         }},
        {"first 250, count 7, total 256",
         [](PluginCatalogPage& p) {
             // 250 + 7 = 257 runs one past the total, although a total of 256 is itself allowed.
             p.total = 256;
             p.first = 250;
             p.entries.assign(7, p.entries[0]);
         }},
        {"first past an empty page's total",
         [](PluginCatalogPage& p) {
             // With no entries nothing can overrun, yet first is still compared with total: 1 is
             // more than 0.
             p.total = 0;
             p.first = 1;
             p.entries.clear();
         }},
        {"17-byte prefix", [](PluginCatalogPage& p) { p.prefix.assign(17, 'P'); }},
        {"17-byte engine key", [](PluginCatalogPage& p) { p.engineKey.assign(17, 'k'); }},
        {"65-byte name", [](PluginCatalogPage& p) { p.entries[0].name.assign(65, 'N'); }},
        {"17 parameters", [](PluginCatalogPage& p) { p.entries[0] = Documented(Builtin("MidiX", std::vector<std::uint8_t>(17, 1))); }},
        {"maximum below minimum", [](PluginCatalogPage& p) { p.entries[0].minimumArguments = 3; }},
        {"parameter type 6", [](PluginCatalogPage& p) { p.entries[0].parameterTypes[1] = 6; }},
        {"return type 6", [](PluginCatalogPage& p) { p.entries[0].returnType = 6; }},
        {"documentation flag 2", [](PluginCatalogPage& p) { p.entries[1].documentationFlag = 2; }},
        {"33-byte parameter name", [](PluginCatalogPage& p) { p.entries[0].parameterNames[1].assign(33, 'n'); }},
        {"1,025-byte description", [](PluginCatalogPage& p) { p.entries[1].description.assign(1025, 'd'); }},
        {"257-byte return text", [](PluginCatalogPage& p) { p.entries[1].returnDescription.assign(257, 'r'); }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        PluginCatalogPage page = BuiltinPage(true);
        row.edit(page);
        EXPECT_FALSE(DecodeExtensionCatalogPage(Encode(page)));
    }
}

// Type 4 is the highest an event value may have, while a builtin's parameter or return type may
// also be 5.
TEST(PluginCatalogPage, EventPagesAtEveryLimitAreRead) {
    const struct {
        const char* what;
        Edit<PluginEventPage> edit;
    } kRows[] = {
        {"total 128, first 126, count 2",
         [](PluginEventPage& p) {
             p.total = 128;
             p.first = 126;
         }},
        {"32-byte key", [](PluginEventPage& p) { p.entries[0].key.assign(32, 'k'); }},
        {"four values of type Window",
         [](PluginEventPage& p) { p.entries[0] = DocumentedEvent(Event("four", {4, 4, 4, 4})); }},
        {"96-byte label", [](PluginEventPage& p) { p.entries[0].label.assign(96, 'l'); }},
        {"1,024-byte description", [](PluginEventPage& p) { p.entries[0].description.assign(1024, 'd'); }},
        {"64-byte value name", [](PluginEventPage& p) { p.entries[0].valueNames[1].assign(64, 'v'); }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        PluginEventPage page = EventPage(true);
        row.edit(page);
        EXPECT_EQ(DecodeEventCatalogPage(Encode(page)), page);
    }
}

// The five values use types 0 to 4, each allowed by itself, so that only their number is wrong.
TEST(PluginCatalogPage, AnEventPageBreakingARuleIsNotRead) {
    const struct {
        const char* what;
        Edit<PluginEventPage> edit;
    } kRows[] = {
        {"total 129", [](PluginEventPage& p) { p.total = 129; }},
        {"first 2, count 2, total 3", [](PluginEventPage& p) { p.first = 2; }},
        {"33-byte key", [](PluginEventPage& p) { p.entries[0].key.assign(33, 'k'); }},
        {"five values", [](PluginEventPage& p) { p.entries[0] = DocumentedEvent(Event("five", {0, 1, 2, 3, 4})); }},
        {"value type 5 (Any)", [](PluginEventPage& p) { p.entries[0].valueTypes[1] = 5; }},
        {"97-byte label", [](PluginEventPage& p) { p.entries[1].label.assign(97, 'l'); }},
        {"1,025-byte description", [](PluginEventPage& p) { p.entries[1].description.assign(1025, 'd'); }},
        {"65-byte value name", [](PluginEventPage& p) { p.entries[0].valueNames[0].assign(65, 'v'); }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        PluginEventPage page = EventPage(true);
        row.edit(page);
        EXPECT_FALSE(DecodeEventCatalogPage(Encode(page)));
    }
}

// The payload must end exactly after its last entry, and no field may be cut short.
TEST(PluginCatalogPage, APageThatDoesNotEndExactlyIsNotRead) {
    for (const bool documented : {false, true}) {
        SCOPED_TRACE(documented ? "documented" : "undocumented");
        const Bytes builtins = Encode(BuiltinPage(documented));
        const Bytes events = Encode(EventPage(documented));
        for (const Bytes* whole : {&builtins, &events}) {
            // The two decoders return different types, so the address tells which one to call and
            // has_value() brings both results to bool.
            const bool isBuiltins = whole == &builtins;
            Bytes longer = *whole;
            longer.push_back(0);
            EXPECT_FALSE(isBuiltins ? DecodeExtensionCatalogPage(longer).has_value()
                                    : DecodeEventCatalogPage(longer).has_value());
            // Runs from the empty payload to one byte short of the whole page, which cuts every
            // field at every position. ASSERT stops at the first size wrongly accepted, and that
            // size is printed.
            for (std::size_t size = 0; size < whole->size(); ++size) {
                const std::span<const std::uint8_t> cut(whole->data(), size);
                ASSERT_FALSE(isBuiltins ? DecodeExtensionCatalogPage(cut).has_value()
                                        : DecodeEventCatalogPage(cut).has_value())
                    << size;
            }
        }
    }
}

// A page whose documented byte is neither 0 nor 1 says nothing about which layout follows.
TEST(PluginCatalogPage, ADocumentedByteOtherThan0Or1IsNotRead) {
    // Encode lays out 2 just like 1, so the rest of the payload is a well-formed documented page
    // and only this byte can cause the refusal.
    EXPECT_FALSE(DecodeExtensionCatalogPage(Encode(BuiltinPage(true), 2)));
    EXPECT_FALSE(DecodeEventCatalogPage(Encode(EventPage(true), 2)));
}

// Sets the type alone; the caller fills in the member that belongs to it.
WireValue Value(scripting::TypeCode type) {
    WireValue value;
    value.type = type;
    return value;
}

TEST(PluginEventFire, EveryValueTypeReadsBack) {
    using scripting::TypeCode;
    // There are five types but a fire holds at most four values, so Window gets a fire of its own
    // below.
    WireValue yes = Value(TypeCode::Bool), big = Value(TypeCode::Integer), real = Value(TypeCode::Real),
              text = Value(TypeCode::Text), window = Value(TypeCode::Window);
    yes.boolValue = true;
    // Negative and wider than 32 bits, so a reader that narrowed the value or lost its sign would
    // be noticed.
    big.integerValue = -0x123456789A;
    real.realValue = -2.5;
    text.text.assign(1024, 't');
    window.window = 0xFEDCBA9876543210u;
    // Each value is a type byte followed by its own form: one byte for Bool, eight for Integer and
    // Real, a text for Text. The leading 300 needs both of its bytes.
    const Bytes payload = Payload()
                              .U16(300)
                              .U8(4)
                              .U8(0).U8(1)
                              .U8(1).U64(static_cast<std::uint64_t>(big.integerValue))
                              .U8(2).U64(std::bit_cast<std::uint64_t>(real.realValue))
                              .U8(3).Text(text.text)
                              .Take();
    EXPECT_EQ(DecodeEventFire(payload), (PluginEventFire{300, {yes, big, real, text}}));
    EXPECT_EQ(DecodeEventFire(Payload().U16(0).U8(1).U8(4).U64(window.window).Take()),
              (PluginEventFire{0, {window}}));
    // A fire without values is valid, and its payload ends right after the count.
    EXPECT_EQ(DecodeEventFire(Payload().U16(7).U8(0).Take()), (PluginEventFire{7, {}}));
}

// Each row but the empty one has a single fault. "five values" really brings five pairs of type
// and value, all Bool false, so only the limit of four refuses it. The short Integer has 4 of its
// 8 bytes, and the row with too few values announces two but brings one.
TEST(PluginEventFire, AFireBreakingARuleIsNotRead) {
    const struct {
        const char* what;
        Bytes payload;
    } kRows[] = {
        {"five values", Payload().U16(0).U8(5).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).Take()},
        {"type code 5", Payload().U16(0).U8(1).U8(5).U8(0).Take()},
        {"Bool 2", Payload().U16(0).U8(1).U8(0).U8(2).Take()},
        {"text of 1,025 bytes", Payload().U16(0).U8(1).U8(3).Text(std::string(1025, 't')).Take()},
        {"a trailing byte", Payload().U16(0).U8(1).U8(0).U8(1).U8(0).Take()},
        {"an Integer cut short", Payload().U16(0).U8(1).U8(1).U32(5).Take()},
        {"fewer values than counted", Payload().U16(0).U8(2).U8(0).U8(1).Take()},
        {"no value count", Payload().U16(0).Take()},
        {"empty", Bytes{}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(DecodeEventFire(row.payload));
    }
}

}  // namespace
}  // namespace vn::app::extension
