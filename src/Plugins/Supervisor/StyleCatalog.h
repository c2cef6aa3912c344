#pragma once
// The trail styles a renderer plugin offers: the pages it sends them in (kind 0x48), their assembly into
// the catalogue the program keeps for it, and the pick of a style for each gesture under Shuffle.
//
// A page's payload (after the 4-byte header), little-endian:
//   u16 total   styles in the whole catalogue, at most 256
//   u16 first   index of this page's first style
//   u16 count   records that follow, back to back:
//     i32 id; u16 flags; u16 key length (1..32); key bytes; u16 name length (0..96); name bytes (UTF-8)
// and nothing after the last record.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vn::app {

inline constexpr std::uint16_t kStyleLocked = 0x2;       // shown but not choosable, never shuffled in
inline constexpr std::uint16_t kStyleNegativeId = 0x4;   // set exactly when the id is negative
inline constexpr std::uint16_t kStyleDefault = 0x100;    // the plugin's own choice; at most one
inline constexpr std::uint16_t kStyleFlagsLimit = 0x200;  // no flag above the Default bit
inline constexpr std::size_t kMaxCatalogStyles = 256;
inline constexpr std::size_t kMaxStyleKeyLength = 32;
inline constexpr std::size_t kMaxStyleNameLength = 96;
// Scripts and the settings say "shuffle" for the per-gesture pick, so no style may be called that.
inline constexpr std::string_view kReservedStyleKey = "shuffle";

struct PluginStyleEntry {
    std::int32_t id = 0;  // never 0 (no style) or -1 (shuffle, as stored in the settings)
    std::uint16_t flags = 0;
    std::string key;   // a-z, 0-9 and '_'
    std::string name;  // UTF-8 as the plugin sent it, not validated

    bool operator==(const PluginStyleEntry&) const = default;
};

struct StyleCatalogPage {
    std::uint16_t total = 0;
    std::uint16_t first = 0;
    std::vector<PluginStyleEntry> entries;
};

// The page, or none when any bound, id, flag, key or name breaks the rules above: a bad record
// invalidates the whole page. Thread: any.
std::optional<StyleCatalogPage> ParseStyleCatalogPage(std::span<const std::uint8_t> payload);

enum class [[nodiscard]] StylePageOutcome {
    Awaiting,     // accepted; more pages are due
    Completed,    // accepted; the assembled catalogue is now the kept one
    InvalidPage,  // the page broke the wire rules; the assembly is dropped
    Refused,      // out of order, a repeated id or key, or a second Default; the assembly is dropped
};

// The fixed English reason for a failed page, for the log line naming the plugin; empty for the two
// accepting outcomes.
std::string_view StylePageProblemText(StylePageOutcome outcome) noexcept;

// One plugin's catalogue: the pages assembled so far and the last complete catalogue. A failed page
// never touches the kept catalogue, so the plugin keeps its styles until it sends a whole new set.
//
// Thread: any, not synchronised: the caller holds the plugin's style mutex around every call.
class StyleCatalogAssembly {
public:
    // A page with first 0 starts a new assembly; any other continues the one in progress when its total
    // is the one announced and it begins where the last page ended.
    StylePageOutcome Accept(std::span<const std::uint8_t> payload);
    // Forgets the kept catalogue and any assembly, for when the plugin's process stops.
    void Reset();

    // Whether a catalogue was completed since the last Reset.
    bool Complete() const noexcept { return complete_; }
    const std::vector<PluginStyleEntry>& Kept() const noexcept { return kept_; }

private:
    void Discard();
    bool Add(PluginStyleEntry entry);

    // The assembly in progress.
    std::vector<PluginStyleEntry> entries_;
    std::unordered_set<std::int32_t> ids_;
    std::unordered_set<std::string> keys_;
    std::uint64_t expectedTotal_ = 0;
    bool defaultSeen_ = false;
    bool inProgress_ = false;

    std::vector<PluginStyleEntry> kept_;
    bool complete_ = false;
};

// The style for the next gesture under Shuffle, or 0 when there is none. The candidates are the
// unlocked styles, in catalogue order: those the allowed list names, or when it is empty those without
// the negative-id flag (such styles join only when the user lists them). The current style is
// left out when another candidate exists, so a gesture never repeats the last one's look by chance.
// `random` picks among what is left by remainder.
//
// Thread: any. Runs on the input thread at a gesture's start: it allocates nothing.
std::int32_t PickShuffleStyle(std::span<const PluginStyleEntry> catalogue, std::span<const std::int32_t> allowed,
                              std::int32_t currentId, std::uint32_t random) noexcept;

}  // namespace vn::app
