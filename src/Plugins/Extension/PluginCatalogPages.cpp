/*
 * Builds the requests for a plugin's builtin and event catalogues and decodes the pages that
 * answer them, plus the message by which a plugin fires an event. Both catalogue decoders run one
 * PayloadReader over the payload: the shared page start, then the entry count, then the entries,
 * in wire order. The first field that is cut short or over its limit makes the whole result
 * nullopt, so a caller never gets half a page. The documented flag in the page start decides
 * whether each entry carries its descriptive texts. No state is kept between calls, so matching a
 * page to its request by sequence is left to the caller.
 */
#include "Plugins/Extension/PluginCatalogPages.h"

#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app::extension {
namespace {

using presentation::PresentationMessageType;

// Reads fields front to back; a field that would pass the end fails and leaves the position alone, so a
// decoder stops at its first failure and never reads past the payload.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> payload) noexcept : payload_(payload) {}

    bool U8(std::uint8_t& value) noexcept {
        if (Left() < 1) return false;
        value = payload_[at_++];
        return true;
    }
    bool U16(std::uint16_t& value) noexcept {
        if (Left() < 2) return false;
        value = ReadU16(payload_, at_);
        at_ += 2;
        return true;
    }
    bool U32(std::uint32_t& value) noexcept {
        if (Left() < 4) return false;
        value = ReadU32(payload_, at_);
        at_ += 4;
        return true;
    }
    // A flag byte that must be 0 or 1.
    bool Flag(bool& value) noexcept {
        std::uint8_t byte = 0;
        if (!U8(byte) || byte > 1) return false;
        value = byte == 1;
        return true;
    }
    // The length is looked at without moving the position, so a refused text consumes nothing.
    // Checking for two bytes first also keeps Left() - 2 from wrapping. With 5 bytes left, a
    // length of 3 is accepted and moves the position by 5; a length of 4 is refused.
    bool Text(std::string& text, std::size_t maxBytes) {
        if (Left() < 2) return false;
        const std::size_t length = ReadU16(payload_, at_);
        if (length > maxBytes || Left() - 2 < length) return false;
        text.assign(reinterpret_cast<const char*>(payload_.data() + at_ + 2), length);
        at_ += 2 + length;
        return true;
    }
    bool AtEnd() const noexcept { return at_ == payload_.size(); }

private:
    // Cannot wrap, because every read checks the remaining bytes before it advances at_.
    std::size_t Left() const noexcept { return payload_.size() - at_; }

    // Borrowed, not copied: the payload must outlive the reader. Texts are copied out, so decoded
    // pages do not depend on it.
    std::span<const std::uint8_t> payload_;
    std::size_t at_ = 0;
};

std::vector<std::uint8_t> BuildRequest(PresentationMessageType kind, std::uint32_t sequence, bool documentation,
                                       std::uint16_t first, std::string_view languageUtf8) {
    // A language over the limit is dropped whole rather than cut, and the request still goes out
    // with a text length of 0.
    if (languageUtf8.size() > kMaxRequestLanguageBytes) languageUtf8 = {};
    return PluginMessageWriter(kind)
        .U32(sequence)
        .U8(documentation ? 1 : 0)
        .U16(first)
        .U16(static_cast<std::uint16_t>(languageUtf8.size()))
        .Bytes({reinterpret_cast<const std::uint8_t*>(languageUtf8.data()), languageUtf8.size()})
        .Finish();
}

// The page header shared by both replies up to the total and first index; the rest differs.
struct PageStart {
    std::uint32_t sequence = 0;
    bool documented = false;
    std::uint16_t total = 0;
    std::uint16_t first = 0;
};

// The && chain is the wire order and stops at the first failure. Only the total is limited here;
// first is checked against it later, in ReadCount.
bool ReadPageStart(PayloadReader& reader, std::size_t maxTotal, PageStart& start) noexcept {
    return reader.U32(start.sequence) && reader.Flag(start.documented) && reader.U16(start.total) &&
           start.total <= maxTotal && reader.U16(start.first);
}

// The count, which must keep the page inside the catalogue's total.
bool ReadCount(PayloadReader& reader, const PageStart& start, std::uint16_t& count) noexcept {
    // The sum is taken in size_t so that it cannot wrap at 16 bits. With total 10 and first 8, a
    // count of 2 passes and 3 is refused; a count of 0 passes even when first equals total.
    return reader.U16(count) && std::size_t{start.first} + count <= start.total;
}

// On failure the vector keeps its full size with only some codes filled in, so the caller has to
// discard the entry.
bool ReadTypeCodes(PayloadReader& reader, std::size_t count, std::uint8_t maxCode, std::vector<std::uint8_t>& codes) {
    codes.resize(count);
    for (std::uint8_t& code : codes) {
        if (!reader.U8(code) || code > maxCode) return false;
    }
    return true;
}

bool ReadTexts(PayloadReader& reader, std::size_t count, std::size_t maxBytes, std::vector<std::string>& texts) {
    texts.resize(count);
    for (std::string& text : texts) {
        if (!reader.Text(text, maxBytes)) return false;
    }
    return true;
}

// The maximum argument count also sets how many type codes follow, and how many parameter names
// when documented: minimum 1 and maximum 3 means three of each. It is therefore checked against
// its limit before any list is sized from it.
bool ReadBuiltinEntry(PayloadReader& reader, bool documented, PluginBuiltinCatalogEntry& entry) {
    if (!reader.Text(entry.name, kMaxBuiltinNameBytes)) return false;
    if (!reader.U8(entry.minimumArguments) || !reader.U8(entry.maximumArguments)) return false;
    if (entry.maximumArguments > kMaxBuiltinArguments || entry.maximumArguments < entry.minimumArguments) return false;
    if (!ReadTypeCodes(reader, entry.maximumArguments, kMaxDeclaredTypeCode, entry.parameterTypes)) return false;
    if (!reader.U8(entry.returnType) || entry.returnType > kMaxDeclaredTypeCode) return false;
    // An undocumented entry ends here on the wire, so reading on would take the next entry's bytes
    // as documentation.
    if (!documented) return true;
    if (!reader.U8(entry.documentationFlag) || entry.documentationFlag > 1) return false;
    return ReadTexts(reader, entry.maximumArguments, kMaxParameterNameBytes, entry.parameterNames) &&
           reader.Text(entry.description, kMaxDescriptionBytes) &&
           reader.Text(entry.returnDescription, kMaxReturnDescriptionBytes);
}

// The value count is not stored by itself; it survives as the size of valueTypes. In a documented
// entry the value names come last, after label and description, and there is one for each value
// type.
bool ReadEventEntry(PayloadReader& reader, bool documented, PluginEventEntry& entry) {
    std::uint8_t valueCount = 0;
    if (!reader.Text(entry.key, kMaxEventKeyBytes)) return false;
    if (!reader.U8(valueCount) || valueCount > kMaxEventValues) return false;
    if (!ReadTypeCodes(reader, valueCount, kMaxValueTypeCode, entry.valueTypes)) return false;
    if (!documented) return true;
    return reader.Text(entry.label, kMaxEventLabelBytes) && reader.Text(entry.description, kMaxDescriptionBytes) &&
           ReadTexts(reader, valueCount, kMaxEventValueNameBytes, entry.valueNames);
}

}  // namespace

std::vector<std::uint8_t> BuildExtensionCatalogRequest(std::uint32_t sequence, bool documentation,
                                                       std::uint16_t first, std::string_view languageUtf8) {
    return BuildRequest(PresentationMessageType::ExtensionCatalogRequest, sequence, documentation, first, languageUtf8);
}

std::vector<std::uint8_t> BuildEventCatalogRequest(std::uint32_t sequence, bool documentation, std::uint16_t first,
                                                   std::string_view languageUtf8) {
    return BuildRequest(PresentationMessageType::EventCatalogRequest, sequence, documentation, first, languageUtf8);
}

std::optional<PluginCatalogPage> DecodeExtensionCatalogPage(std::span<const std::uint8_t> payload) {
    PayloadReader reader(payload);
    PageStart start;
    PluginCatalogPage page;
    std::uint16_t count = 0;
    if (!ReadPageStart(reader, kMaxCatalogBuiltins, start)) return std::nullopt;
    // These two texts sit between the first index and the count, which is why the count is not
    // read as part of the page start.
    if (!reader.Text(page.prefix, kMaxPrefixBytes) || !reader.Text(page.engineKey, kMaxEngineKeyBytes)) return std::nullopt;
    if (!ReadCount(reader, start, count)) return std::nullopt;

    // The count is already held within the total, and the total within kMaxCatalogBuiltins, so a
    // plugin cannot force a larger allocation with a big number.
    page.entries.resize(count);
    for (PluginBuiltinCatalogEntry& entry : page.entries) {
        if (!ReadBuiltinEntry(reader, start.documented, entry)) return std::nullopt;
    }
    // Bytes after the last entry mean the plugin and the program disagree on the layout.
    if (!reader.AtEnd()) return std::nullopt;
    page.sequence = start.sequence;
    page.documented = start.documented;
    page.total = start.total;
    page.first = start.first;
    return page;
}

std::optional<PluginEventPage> DecodeEventCatalogPage(std::span<const std::uint8_t> payload) {
    PayloadReader reader(payload);
    PageStart start;
    std::uint16_t count = 0;
    if (!ReadPageStart(reader, kMaxCatalogEvents, start) || !ReadCount(reader, start, count)) return std::nullopt;

    // Filled by position, so this list must follow the order in which PluginEventPage declares its
    // fields.
    PluginEventPage page{start.sequence, start.documented, start.total, start.first, {}};
    page.entries.resize(count);
    for (PluginEventEntry& entry : page.entries) {
        if (!ReadEventEntry(reader, start.documented, entry)) return std::nullopt;
    }
    if (!reader.AtEnd()) return std::nullopt;
    return page;
}

// Walks a plain offset instead of a PayloadReader because ReadWireValue advances one itself. The
// event index is returned as received, since no catalogue is at hand here to compare it with.
std::optional<PluginEventFire> DecodeEventFire(std::span<const std::uint8_t> payload) {
    constexpr std::size_t kFixedBytes = 3;  // event index, value count
    if (payload.size() < kFixedBytes) return std::nullopt;
    PluginEventFire fire;
    fire.eventIndex = ReadU16(payload, 0);
    const std::uint8_t count = payload[2];
    if (count > kMaxEventValues) return std::nullopt;
    std::size_t at = kFixedBytes;
    for (std::uint8_t i = 0; i < count; ++i) {
        std::optional<WireValue> value = ReadWireValue(payload, at, kMaxFiredTextBytes);
        if (!value) return std::nullopt;
        fire.values.push_back(std::move(*value));
    }
    // The values must end exactly at the end of the payload; with a count of 0 that means a
    // payload of exactly 3 bytes.
    if (at != payload.size()) return std::nullopt;
    return fire;
}

}  // namespace vn::app::extension
