/*
 * Compares folder paths as text, cuts a configuration path down to its folder, and guards two
 * pieces of shared state: the engine state byte and the turn of script reloads. The path functions
 * work on their arguments alone. The state byte changes by compare-and-swap and the turn under a
 * mutex; each Enter that returns true needs one Leave.
 */
#include "Builtins/Engine/EngineRules.h"

#include <chrono>
#include <vector>

#include "Base/Text/OrdinalCase.h"

namespace vn::scripting {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The lexical form both sides of the portable test are compared in.
std::u16string NormalisedFolder(std::u16string_view path) {
    // Splitting drops a leading separator, so it is remembered here: "\App" and "App" must stay
    // different.
    const bool rooted = !path.empty() && IsSeparator(path.front());
    std::vector<std::u16string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::u16string_view part = path.substr(at, end - at);
        // "C:\App\bin\.." pushes three parts and pops "bin", which leaves "C:\App".
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::u16string text = rooted ? u"\\" : u"";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += u'\\';
        text += parts[i];
    }
    while (!text.empty() && IsSeparator(text.back())) text.pop_back();
    return text;
}

// The text before the last separator (empty without one).
std::u16string_view BeforeLastSeparator(std::u16string_view path) {
    const std::size_t last = path.find_last_of(u"\\/");
    return last == std::u16string_view::npos ? std::u16string_view{} : path.substr(0, last);
}

}  // namespace

bool IsPortableCopy(std::u16string_view executableFolder, std::u16string_view localConfigPath) {
    if (executableFolder.empty()) return false;
    const std::u16string exe = NormalisedFolder(executableFolder);
    const std::u16string config = NormalisedFolder(BeforeLastSeparator(localConfigPath));
    return !exe.empty() && !config.empty() && exe.size() == config.size() &&
           base::EqualsOrdinalIgnoreCase(exe, config);
}

std::u16string ConfigFolderOf(std::u16string_view configPath) {
    const std::size_t last = configPath.find_last_of(u"\\/");
    if (last == std::u16string_view::npos) return {};
    // For "C:\a\\x.toml" last is 5 and end steps back to 4, so the answer is "C:\a".
    std::size_t end = last;
    while (end > 0 && IsSeparator(configPath[end - 1])) --end;
    // A drive root ("C:") or the top of a rooted path keeps one separator.
    if (end == 0 || (end == 2 && configPath[1] == u':')) return std::u16string(configPath.substr(0, end + 1));
    return std::u16string(configPath.substr(0, end));
}

bool LetNextGestureThrough(std::atomic<std::uint8_t>& state) noexcept {
    std::uint8_t current = state.load(std::memory_order_acquire);
    for (;;) {
        if (current == 1 || current == 2) return false;
        if (current == 3) return true;
        // A failed exchange reloads current, so a disable that landed in between is caught by the
        // checks at the top of the loop.
        if (state.compare_exchange_weak(current, 3, std::memory_order_acq_rel, std::memory_order_acquire)) return true;
    }
}

bool EngineReloadGate::Enter(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (busy_) {
        if (stop.stop_requested()) return false;
        // A stop request does not signal this condition, so the wait ends after about 50 ms to
        // look at the token again.
        turnFree_.wait_for(lock, std::chrono::milliseconds(50));
    }
    busy_ = true;
    return true;
}

void EngineReloadGate::Leave() {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    // Notified after the lock is released, so the woken waiter need not wait for this thread to
    // give up the mutex.
    turnFree_.notify_one();
}

EngineReloadGate& ProcessEngineReloadGate() noexcept {
    static EngineReloadGate gate;
    return gate;
}

}  // namespace vn::scripting
