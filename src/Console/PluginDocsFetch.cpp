/*
 * Runs one fetch at a time on a worker thread: running_ admits a start, the worker stores its list
 * in pending_ under mutex_, and TakePending empties it again.
 */
#include "Console/PluginDocsFetch.h"

#include <system_error>
#include <utility>

namespace vn::app {

std::string PluginDocsCulture(std::u16string_view uiLocaleName) {
    if (uiLocaleName.empty()) return "en-US";
    std::string culture;
    culture.reserve(uiLocaleName.size());
    for (const char16_t unit : uiLocaleName) culture.push_back(unit < 128 ? static_cast<char>(unit) : '?');
    return culture;
}

// Destroying a std::thread that is still joinable would terminate the program.
PluginDocsFetch::~PluginDocsFetch() { Join(); }

bool PluginDocsFetch::Start(std::string culture, Fetcher fetch, std::function<void()> done) {
    if (running_.exchange(true)) return false;
    // The old worker clears running_ before its notice, so this can still wait for its done() to
    // return. Assigning to a joinable worker_ would terminate.
    Join();
    try {
        worker_ = std::thread([this, culture = std::move(culture), fetch = std::move(fetch), done = std::move(done)] {
            std::vector<PluginDocEntry> docs = fetch ? fetch(culture) : std::vector<PluginDocEntry>{};
            {
                std::lock_guard lock(mutex_);
                pending_ = std::move(docs);  // a list nobody took yet is replaced
            }
            // Cleared only after the list is stored.
            running_.store(false);
            if (done) done();
        });
    } catch (const std::system_error&) {
        // No thread: nothing is fetched this time, and the next editor creation tries again.
        running_.store(false);
        return false;
    }
    return true;
}

std::optional<std::vector<PluginDocEntry>> PluginDocsFetch::TakePending() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, std::nullopt);
}

void PluginDocsFetch::Join() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace vn::app
