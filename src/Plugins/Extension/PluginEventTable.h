#pragma once
// One plugin's events: fetching its event catalogue page by page, keeping the catalogue once it is
// installed, and turning what the plugin fires into trigger data, at most 50 events in any 1,000 ms
// window so a flooding plugin cannot bury the main thread in trigger runs.
//
// A page fetch awaits exactly one request sequence; pages that arrive late, twice or for another request
// are dropped, and a fetch ends early when the generation it started under changes (every Install and
// every Reset changes it, so stopping the plugin wakes the fetch).
//
// Thread: fetches run on the thread that needs the catalogue (the one connecting the plugin, or the
// configuration window's server thread) and block it until the page, the deadline or a generation
// change; OnEventPage and TakeFiredEvent run on the plugin channel's reader thread; Install and Reset on
// the supervisor's. Everything is guarded by one mutex; waiters are woken with notify_all. The fetch mutex
// keeps two fetches from mixing their pages and is taken before the state mutex, never while holding it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Plugins/Extension/FetchTurn.h"
#include "Plugins/Extension/PluginCatalogPages.h"

namespace vn::app::extension {

inline constexpr std::uint32_t kMaxFiredEventsPerWindow = 50;
inline constexpr std::uint64_t kFiredEventWindowMs = 1000;

// An admitted event, ready to run the plugin-event triggers that name it.
struct PluginFiredEvent {
    std::string sourcePrefix;  // the prefix the plugin's events are known under
    std::string eventKey;
    std::vector<WireValue> values;  // of the types the event declares, at most 4

    bool operator==(const PluginFiredEvent&) const = default;
};

// The result of a whole fetch; the entries are only meaningful when it is complete.
struct PluginEventCatalog {
    bool complete = false;
    std::vector<PluginEventEntry> entries;
};

class PluginEventTable {
public:
    using Clock = std::chrono::steady_clock;
    // Queues one whole message on the plugin's channel; false when it was not queued.
    using Sender = std::function<bool(std::vector<std::uint8_t>)>;

    PluginEventTable() = default;
    PluginEventTable(const PluginEventTable&) = delete;
    PluginEventTable& operator=(const PluginEventTable&) = delete;

    // Asks for the page that starts at `first` and waits for it. None when the request was not queued,
    // the deadline passed, `generation` is no longer the table's, the fetch mutex stayed taken until the
    // deadline, or the page's documented flag or first index is not what was asked for.
    std::optional<PluginEventPage> FetchEventPage(bool documentation, std::string_view languageUtf8,
                                                  std::uint16_t first, std::uint32_t generation,
                                                  Clock::time_point deadline, const Sender& sender);
    // Every page without documentation, from index 0 until the total is collected. Incomplete when a page
    // is missing, disagrees with the first page's total or holds no entries before the total is reached.
    PluginEventCatalog FetchWholeEventCatalog(std::string_view languageUtf8, Clock::time_point deadline,
                                              const Sender& sender);
    // The payload of an EventCatalogReply: kept for the fetch that awaits its sequence, else dropped.
    void OnEventPage(std::span<const std::uint8_t> payload);

    // Installs a checked catalogue under the prefix its events are known by: the documentation of each
    // entry is dropped, the generation moves on and the table is loaded.
    void Install(std::string sourcePrefix, std::vector<PluginEventEntry> entries);
    // Unloads the table and ends any fetch in progress; the fired-event window is kept, so a plugin that
    // restarts cannot reset its own rate limit.
    void Reset();

    // The event of an EventFire payload, or none when it does not decode, names no installed event,
    // carries values other than the event declares, or is beyond the window's limit. `nowMs` is a
    // monotonic millisecond tick.
    std::optional<PluginFiredEvent> TakeFiredEvent(std::span<const std::uint8_t> payload, std::uint64_t nowMs);

    bool IsLoaded() const;
    std::uint32_t Generation() const;
    std::string SourcePrefix() const;
    std::vector<PluginEventEntry> Entries() const;

private:
    // FetchEventPage with the fetch mutex already held.
    std::optional<PluginEventPage> FetchPageHeld(bool documentation, std::string_view languageUtf8,
                                                 std::uint16_t first, std::uint32_t generation,
                                                 Clock::time_point deadline, const Sender& sender);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool loaded_ = false;
    std::uint32_t generation_ = 0;
    std::string sourcePrefix_;
    std::vector<PluginEventEntry> entries_;
    // The fired-event window.
    bool windowStarted_ = false;
    std::uint64_t windowStartMs_ = 0;
    std::uint32_t windowCount_ = 0;
    std::uint32_t requestSequence_ = 0;  // the last page request's; 0 is never used
    // Page fetch state. A fetch gives up waiting for its turn at its deadline while another one runs.
    FetchTurns fetchTurns_;
    std::uint32_t awaitedSequence_ = 0;  // 0: no page awaited
    std::optional<PluginEventPage> receivedPage_;
};

}  // namespace vn::app::extension
