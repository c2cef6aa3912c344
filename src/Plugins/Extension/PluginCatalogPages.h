#pragma once
// The two catalogues a plugin describes its script additions with, as they travel: the request the
// program sends for one page (kinds 0x3C and 0x64), the pages the plugin answers with (0x3D builtins,
// 0x65 events) and the event a plugin fires (0x66).
//
// Every integer is little-endian; a text is a u16 byte length followed by that many UTF-8 bytes.
//   request   u32 sequence (never 0); u8 documentation wanted; u16 first index; text language
//   0x3D      u32 sequence; u8 documented; u16 total (<= 256); u16 first; text prefix (<= 16);
//             text engine key (<= 16); u16 count (first + count <= total); count builtin entries:
//               text name (<= 64); u8 minimum; u8 maximum (minimum..16); maximum x u8 parameter type
//               (<= 5); u8 return type (<= 5); when documented: u8 documentation flag (0 or 1);
//               maximum x text parameter name (<= 32); text description (<= 1,024); text return-value
//               description (<= 256)
//   0x65      u32 sequence; u8 documented; u16 total (<= 128); u16 first; u16 count (first + count <=
//             total); count event entries:
//               text key (<= 32); u8 value count (<= 4); value count x u8 value type (<= 4); when
//               documented: text label (<= 96); text description (<= 1,024); value count x text value
//               name (<= 64)
//   0x66      u16 event index; u8 value count (<= 4); per value a u8 type code (<= 4) and Bool u8 (0 or
//             1), Integer i64, Real f64, Text text (<= 1,024) or Window u64
// A payload that breaks any rule, or has bytes after its last field, is not decoded at all.
//
// Texts are kept as the plugin sent them; they are not checked as UTF-8 here (whoever shows one
// converts it with U+FFFD for bad sequences), and the naming rules are PluginCatalogRules'.
//
// Thread: any (pure functions).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Extension/ExtensionWire.h"

namespace vn::app::extension {

// Type codes of parameters, returns and values: 0 Bool, 1 Integer, 2 Real, 3 Text, 4 Window, 5 Any.
// Any only declares a parameter or return; a value on the wire always has a concrete type.
inline constexpr std::uint8_t kMaxDeclaredTypeCode = 5;
inline constexpr std::uint8_t kMaxValueTypeCode = 4;

inline constexpr std::size_t kMaxCatalogBuiltins = 256;
inline constexpr std::size_t kMaxCatalogEvents = 128;
inline constexpr std::size_t kMaxPrefixBytes = 16;
inline constexpr std::size_t kMaxEngineKeyBytes = 16;
inline constexpr std::size_t kMaxBuiltinNameBytes = 64;
// A call carries at most 16 arguments, so no builtin may declare more.
inline constexpr std::uint8_t kMaxBuiltinArguments = 16;
inline constexpr std::size_t kMaxParameterNameBytes = 32;
inline constexpr std::size_t kMaxDescriptionBytes = 1024;
inline constexpr std::size_t kMaxReturnDescriptionBytes = 256;
inline constexpr std::size_t kMaxEventKeyBytes = 32;
inline constexpr std::uint8_t kMaxEventValues = 4;
inline constexpr std::size_t kMaxEventLabelBytes = 96;
inline constexpr std::size_t kMaxEventValueNameBytes = 64;
inline constexpr std::size_t kMaxFiredTextBytes = 1024;
// The plugin keeps the culture in the same 85 bytes as the Language message; a longer name could not be
// meant, so it goes out empty and the plugin documents in its own default language.
inline constexpr std::size_t kMaxRequestLanguageBytes = 85;

struct PluginBuiltinCatalogEntry {
    std::string name;  // the full name, prefix included
    std::uint8_t minimumArguments = 0;
    std::uint8_t maximumArguments = 0;
    std::vector<std::uint8_t> parameterTypes;  // maximumArguments codes
    std::uint8_t returnType = 0;
    // Documentation, only on documented pages; empty otherwise.
    std::uint8_t documentationFlag = 0;  // passed on to the configuration window, not interpreted
    std::vector<std::string> parameterNames;  // maximumArguments names on a documented page
    std::string description;
    std::string returnDescription;

    bool operator==(const PluginBuiltinCatalogEntry&) const = default;
};

struct PluginEventEntry {
    std::string key;
    std::vector<std::uint8_t> valueTypes;  // at most 4, each 0..4
    // Documentation, only on documented pages; an installed entry never keeps it.
    std::string label;
    std::string description;
    std::vector<std::string> valueNames;  // one per value type on a documented page

    bool operator==(const PluginEventEntry&) const = default;
};

struct PluginCatalogPage {
    std::uint32_t sequence = 0;
    bool documented = false;
    std::uint16_t total = 0;
    std::uint16_t first = 0;
    std::string prefix;
    std::string engineKey;
    std::vector<PluginBuiltinCatalogEntry> entries;

    bool operator==(const PluginCatalogPage&) const = default;
};

struct PluginEventPage {
    std::uint32_t sequence = 0;
    bool documented = false;
    std::uint16_t total = 0;
    std::uint16_t first = 0;
    std::vector<PluginEventEntry> entries;

    bool operator==(const PluginEventPage&) const = default;
};

// A decoded EventFire: which installed event, with which values. Whether they fit the event is the
// event table's question.
struct PluginEventFire {
    std::uint16_t eventIndex = 0;
    std::vector<WireValue> values;  // at most 4, each of a value type (never Any)

    bool operator==(const PluginEventFire&) const = default;
};

// Whole messages (header included) asking for the page that starts at `first`. `languageUtf8` over 85
// bytes is sent with length 0. Never empty: the largest request is 94 payload bytes.
std::vector<std::uint8_t> BuildExtensionCatalogRequest(std::uint32_t sequence, bool documentation,
                                                       std::uint16_t first, std::string_view languageUtf8);
std::vector<std::uint8_t> BuildEventCatalogRequest(std::uint32_t sequence, bool documentation, std::uint16_t first,
                                                   std::string_view languageUtf8);

// Payloads (after the 4-byte header); none when any rule above is broken.
std::optional<PluginCatalogPage> DecodeExtensionCatalogPage(std::span<const std::uint8_t> payload);
std::optional<PluginEventPage> DecodeEventCatalogPage(std::span<const std::uint8_t> payload);
std::optional<PluginEventFire> DecodeEventFire(std::span<const std::uint8_t> payload);

}  // namespace vn::app::extension
