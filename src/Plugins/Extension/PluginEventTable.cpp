#include "Plugins/Extension/PluginEventTable.h"

#include <utility>

namespace vn::app::extension {

std::optional<PluginEventPage> PluginEventTable::FetchEventPage(bool documentation, std::string_view languageUtf8,
                                                                std::uint16_t first, std::uint32_t generation,
                                                                Clock::time_point deadline, const Sender& sender) {
    const FetchTurns::Turn turn(fetchTurns_, deadline);
    if (!turn.Acquired()) return std::nullopt;
    return FetchPageHeld(documentation, languageUtf8, first, generation, deadline, sender);
}

std::optional<PluginEventPage> PluginEventTable::FetchPageHeld(bool documentation, std::string_view languageUtf8,
                                                               std::uint16_t first, std::uint32_t generation,
                                                               Clock::time_point deadline, const Sender& sender) {
    std::uint32_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        // 0 means "nothing awaited", so the counter skips it when it wraps.
        sequence = ++requestSequence_;
        if (sequence == 0) sequence = ++requestSequence_;
        awaitedSequence_ = sequence;
        receivedPage_.reset();
    }

    // The sender only queues, so it is called without the state mutex: the reader thread may need it.
    const bool sent = sender && sender(BuildEventCatalogRequest(sequence, documentation, first, languageUtf8));

    std::optional<PluginEventPage> page;
    {
        std::unique_lock lock(mutex_);
        while (sent) {
            if (receivedPage_) {
                page = std::move(receivedPage_);
                break;
            }
            if (generation_ != generation) break;
            // Checked before every wait: a timed wait may return late, and an expired deadline must not
            // wait at all.
            if (Clock::now() >= deadline) break;
            changed_.wait_until(lock, deadline);
        }
        receivedPage_.reset();
        awaitedSequence_ = 0;
    }
    if (!page || page->documented != documentation || page->first != first) return std::nullopt;
    return page;
}

PluginEventCatalog PluginEventTable::FetchWholeEventCatalog(std::string_view languageUtf8, Clock::time_point deadline,
                                                            const Sender& sender) {
    PluginEventCatalog catalog;
    const FetchTurns::Turn turn(fetchTurns_, deadline);
    if (!turn.Acquired()) return catalog;
    const std::uint32_t generation = Generation();

    std::optional<PluginEventPage> page = FetchPageHeld(false, languageUtf8, 0, generation, deadline, sender);
    if (!page) return catalog;
    const std::uint16_t total = page->total;
    std::vector<PluginEventEntry> entries = std::move(page->entries);
    // Each accepted page starts where the last ended and stays inside the total, so this ends after at
    // most `total` pages; a page with no entries would ask for the same index again, so it ends the fetch.
    bool stalled = entries.empty();
    while (!stalled && entries.size() < total) {
        const auto next = static_cast<std::uint16_t>(entries.size());
        page = FetchPageHeld(false, languageUtf8, next, generation, deadline, sender);
        if (!page || page->total != total) return catalog;
        stalled = page->entries.empty();
        for (PluginEventEntry& entry : page->entries) entries.push_back(std::move(entry));
    }
    if (entries.size() != total) return catalog;
    catalog.complete = true;
    catalog.entries = std::move(entries);
    return catalog;
}

void PluginEventTable::OnEventPage(std::span<const std::uint8_t> payload) {
    std::optional<PluginEventPage> page = DecodeEventCatalogPage(payload);
    if (!page) return;
    std::lock_guard lock(mutex_);
    if (awaitedSequence_ == 0 || page->sequence != awaitedSequence_) return;
    receivedPage_ = std::move(page);
    changed_.notify_all();
}

void PluginEventTable::Install(std::string sourcePrefix, std::vector<PluginEventEntry> entries) {
    // Triggers need only the key and the value types; the texts are fetched again when the configuration
    // window shows them.
    for (PluginEventEntry& entry : entries) {
        entry.label.clear();
        entry.description.clear();
        entry.valueNames.clear();
    }
    std::lock_guard lock(mutex_);
    sourcePrefix_ = std::move(sourcePrefix);
    entries_ = std::move(entries);
    ++generation_;
    loaded_ = true;
    changed_.notify_all();
}

void PluginEventTable::Reset() {
    std::lock_guard lock(mutex_);
    loaded_ = false;
    sourcePrefix_.clear();
    entries_.clear();
    ++generation_;
    changed_.notify_all();
}

std::optional<PluginFiredEvent> PluginEventTable::TakeFiredEvent(std::span<const std::uint8_t> payload,
                                                                 std::uint64_t nowMs) {
    std::optional<PluginEventFire> fire = DecodeEventFire(payload);
    if (!fire) return std::nullopt;

    std::lock_guard lock(mutex_);
    if (!loaded_ || fire->eventIndex >= entries_.size()) return std::nullopt;
    const PluginEventEntry& entry = entries_[fire->eventIndex];
    if (fire->values.size() != entry.valueTypes.size()) return std::nullopt;
    for (std::size_t i = 0; i < fire->values.size(); ++i) {
        if (static_cast<std::uint8_t>(fire->values[i].type) != entry.valueTypes[i]) return std::nullopt;
    }

    // Only events that would run a trigger count against the window. A tick below the window's start
    // (a caller's clock that went back) starts a new window rather than blocking events until it returns.
    if (!windowStarted_ || nowMs < windowStartMs_ || nowMs - windowStartMs_ >= kFiredEventWindowMs) {
        windowStarted_ = true;
        windowStartMs_ = nowMs;
        windowCount_ = 0;
    }
    if (windowCount_ >= kMaxFiredEventsPerWindow) return std::nullopt;
    ++windowCount_;
    return PluginFiredEvent{sourcePrefix_, entry.key, std::move(fire->values)};
}

bool PluginEventTable::IsLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::uint32_t PluginEventTable::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::string PluginEventTable::SourcePrefix() const {
    std::lock_guard lock(mutex_);
    return sourcePrefix_;
}

std::vector<PluginEventEntry> PluginEventTable::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace vn::app::extension
