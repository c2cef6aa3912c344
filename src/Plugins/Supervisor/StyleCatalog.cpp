#include "Plugins/Supervisor/StyleCatalog.h"

#include <algorithm>
#include <array>

#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

constexpr std::size_t kPageHeaderSize = 6;    // total, first, count
constexpr std::size_t kRecordFixedSize = 8;   // id, flags, key length
constexpr std::size_t kNameLengthSize = 2;

// 0 means "no style" and -1 is how the settings store Shuffle, so neither can name a plugin's style.
// The negative-id flag must agree with the sign so a plugin cannot slip a negative id past the filter
// that keeps such styles out of an unlisted shuffle.
bool HasValidIdAndFlags(std::int32_t id, std::uint16_t flags) noexcept {
    if (id == 0 || id == -1 || flags >= kStyleFlagsLimit) return false;
    return ((flags & kStyleNegativeId) != 0) == (id < 0);
}

// Keys appear in scripts and in the settings file, so they stay plain lower-case identifiers.
bool IsValidKey(std::string_view key) noexcept {
    if (key.empty() || key.size() > kMaxStyleKeyLength || key == kReservedStyleKey) return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string_view TextAt(std::span<const std::uint8_t> payload, std::size_t at, std::size_t length) noexcept {
    return {reinterpret_cast<const char*>(payload.data() + at), length};
}

// Membership in the allowed list without allocating: the settings keep at most 256 shuffle ids, which
// fit a sorted copy on the stack; a longer list (only from a caller that skipped that cap) is searched
// as it is.
class AllowedIds {
public:
    explicit AllowedIds(std::span<const std::int32_t> allowed) noexcept : allowed_(allowed) {
        if (allowed.size() > sorted_.size()) return;
        std::copy(allowed.begin(), allowed.end(), sorted_.begin());
        std::sort(sorted_.begin(), sorted_.begin() + allowed.size());
        useSorted_ = true;
    }

    bool Contains(std::int32_t id) const noexcept {
        if (useSorted_) return std::binary_search(sorted_.begin(), sorted_.begin() + allowed_.size(), id);
        return std::find(allowed_.begin(), allowed_.end(), id) != allowed_.end();
    }

private:
    std::span<const std::int32_t> allowed_;
    std::array<std::int32_t, kMaxCatalogStyles> sorted_;  // only the first allowed_.size() are set
    bool useSorted_ = false;
};

}  // namespace

std::optional<StyleCatalogPage> ParseStyleCatalogPage(std::span<const std::uint8_t> payload) {
    if (payload.size() < kPageHeaderSize) return std::nullopt;
    StyleCatalogPage page{ReadU16(payload, 0), ReadU16(payload, 2), {}};
    const std::uint16_t count = ReadU16(payload, 4);
    if (page.total > kMaxCatalogStyles || std::size_t{page.first} + count > page.total) return std::nullopt;

    page.entries.reserve(count);
    std::size_t at = kPageHeaderSize;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (payload.size() - at < kRecordFixedSize) return std::nullopt;
        const auto id = static_cast<std::int32_t>(ReadU32(payload, at));
        const std::uint16_t flags = ReadU16(payload, at + 4);
        const std::size_t keyLength = ReadU16(payload, at + 6);
        at += kRecordFixedSize;
        if (!HasValidIdAndFlags(id, flags)) return std::nullopt;
        if (keyLength > kMaxStyleKeyLength || payload.size() - at < keyLength) return std::nullopt;
        const std::string_view key = TextAt(payload, at, keyLength);
        if (!IsValidKey(key)) return std::nullopt;
        at += keyLength;

        if (payload.size() - at < kNameLengthSize) return std::nullopt;
        const std::size_t nameLength = ReadU16(payload, at);
        at += kNameLengthSize;
        if (nameLength > kMaxStyleNameLength || payload.size() - at < nameLength) return std::nullopt;
        const std::string_view name = TextAt(payload, at, nameLength);
        at += nameLength;

        page.entries.push_back({id, flags, std::string(key), std::string(name)});
    }
    // Bytes after the last record mean the plugin and the program disagree on the layout.
    if (at != payload.size()) return std::nullopt;
    return page;
}

std::string_view StylePageProblemText(StylePageOutcome outcome) noexcept {
    switch (outcome) {
    case StylePageOutcome::Awaiting:
    case StylePageOutcome::Completed:
        return {};
    case StylePageOutcome::InvalidPage:
        return "a page broke the wire rules (a bound, an id, a flag or a key)";
    case StylePageOutcome::Refused:
        return "its pages were out of order, or it listed an id or key twice or more than one Default style";
    }
    return {};
}

StylePageOutcome StyleCatalogAssembly::Accept(std::span<const std::uint8_t> payload) {
    std::optional<StyleCatalogPage> page = ParseStyleCatalogPage(payload);
    if (!page) {
        Discard();
        return StylePageOutcome::InvalidPage;
    }

    if (page->first == 0) {
        // A plugin may resend its catalogue at any time; a first page always starts over.
        Discard();
        expectedTotal_ = page->total;
        inProgress_ = true;
    } else if (!inProgress_ || page->total != expectedTotal_ || page->first != entries_.size()) {
        Discard();
        return StylePageOutcome::Refused;
    }
    // Only an empty catalogue may be sent as a page without records; anywhere else it is a plugin stuck.
    if (page->entries.empty() && expectedTotal_ != 0) {
        Discard();
        return StylePageOutcome::Refused;
    }
    for (PluginStyleEntry& entry : page->entries) {
        if (!Add(std::move(entry))) {
            Discard();
            return StylePageOutcome::Refused;
        }
    }

    // first == entries so far and first + count <= total, so the entries never pass the total.
    if (entries_.size() < expectedTotal_) return StylePageOutcome::Awaiting;
    kept_ = std::move(entries_);
    complete_ = true;
    Discard();
    return StylePageOutcome::Completed;
}

void StyleCatalogAssembly::Reset() {
    Discard();
    kept_.clear();
    complete_ = false;
}

void StyleCatalogAssembly::Discard() {
    entries_.clear();
    ids_.clear();
    keys_.clear();
    expectedTotal_ = 0;
    defaultSeen_ = false;
    inProgress_ = false;
}

bool StyleCatalogAssembly::Add(PluginStyleEntry entry) {
    const bool isDefault = (entry.flags & kStyleDefault) != 0;
    if (isDefault && defaultSeen_) return false;
    if (ids_.contains(entry.id) || keys_.contains(entry.key)) return false;
    ids_.insert(entry.id);
    keys_.insert(entry.key);
    defaultSeen_ = defaultSeen_ || isDefault;
    entries_.push_back(std::move(entry));
    return true;
}

std::int32_t PickShuffleStyle(std::span<const PluginStyleEntry> catalogue, std::span<const std::int32_t> allowed,
                              std::int32_t currentId, std::uint32_t random) noexcept {
    const AllowedIds allowedIds(allowed);
    const auto isCandidate = [&](const PluginStyleEntry& style) noexcept {
        if ((style.flags & kStyleLocked) != 0) return false;
        if (allowed.empty()) return (style.flags & kStyleNegativeId) == 0;
        return allowedIds.Contains(style.id);
    };

    // The candidates' positions go to the stack so the membership tests run once; a catalogue longer
    // than any plugin may send (only from a caller that skipped the assembly) is walked twice instead.
    std::array<std::uint16_t, kMaxCatalogStyles> positions;
    const bool recorded = catalogue.size() <= positions.size();
    // A kept catalogue has unique ids, but a repeated current id is counted whole so the remainder
    // below never divides by zero.
    std::size_t candidates = 0;
    std::size_t currentMatches = 0;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (!isCandidate(catalogue[i])) continue;
        if (recorded) positions[candidates] = static_cast<std::uint16_t>(i);
        ++candidates;
        if (catalogue[i].id == currentId) ++currentMatches;
    }
    if (candidates == 0) return 0;

    const bool skipCurrent = currentMatches > 0 && candidates > currentMatches;
    std::size_t n = random % (skipCurrent ? candidates - currentMatches : candidates);
    const auto take = [&](const PluginStyleEntry& style) noexcept {
        if (skipCurrent && style.id == currentId) return false;
        return n-- == 0;
    };
    if (recorded) {
        for (std::size_t k = 0; k < candidates; ++k)
            if (take(catalogue[positions[k]])) return catalogue[positions[k]].id;
    } else {
        for (const PluginStyleEntry& style : catalogue)
            if (isCandidate(style) && take(style)) return style.id;
    }
    return 0;  // not reached: n is below the number of styles walked
}

}  // namespace vn::app
