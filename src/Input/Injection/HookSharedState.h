#pragma once
// The part of the hooks' keyboard picture that other threads read or change: which keys the user
// physically holds (PressedKeySet), which the program holds through its own input (InjectedKeySet), the
// per-key suppression counters of released modifiers, and the generation raised whenever the picture is
// rebuilt. Run threads read the key sets while the keyboard hook writes them, so each set is four
// atomic 64-bit words: a reader sees every key's bit whole, never a torn set.
//
// Thread: the keyboard hook (main) writes the key sets and the generation; any thread reads them and
// changes the counters.
#include <array>
#include <atomic>
#include <cstdint>

namespace vn::input {

struct KeySetSnapshot {
    std::array<std::uint64_t, 4> words{};
    bool Contains(std::uint32_t virtualKey) const {
        return virtualKey < 256 && ((words[virtualKey >> 6] >> (virtualKey & 63)) & 1u) != 0;
    }
    bool operator==(const KeySetSnapshot&) const = default;
};

class AtomicKeySet {
public:
    // Keys outside 0-255 are ignored.
    void Insert(std::uint32_t virtualKey) noexcept {
        if (virtualKey < 256) words_[virtualKey >> 6].fetch_or(Bit(virtualKey), std::memory_order_relaxed);
    }
    void Erase(std::uint32_t virtualKey) noexcept {
        if (virtualKey < 256) words_[virtualKey >> 6].fetch_and(~Bit(virtualKey), std::memory_order_relaxed);
    }
    void Assign(std::uint32_t virtualKey, bool present) noexcept { present ? Insert(virtualKey) : Erase(virtualKey); }
    bool Contains(std::uint32_t virtualKey) const noexcept {
        return virtualKey < 256 && (words_[virtualKey >> 6].load(std::memory_order_relaxed) & Bit(virtualKey)) != 0;
    }
    void Clear() noexcept {
        for (auto& word : words_) word.store(0, std::memory_order_relaxed);
    }
    void Store(const KeySetSnapshot& snapshot) noexcept {
        for (std::size_t i = 0; i < words_.size(); ++i) words_[i].store(snapshot.words[i], std::memory_order_relaxed);
    }
    KeySetSnapshot Snapshot() const noexcept {
        KeySetSnapshot snapshot;
        for (std::size_t i = 0; i < words_.size(); ++i) snapshot.words[i] = words_[i].load(std::memory_order_relaxed);
        return snapshot;
    }

private:
    static std::uint64_t Bit(std::uint32_t virtualKey) noexcept { return std::uint64_t{1} << (virtualKey & 63); }
    std::array<std::atomic<std::uint64_t>, 4> words_{};
};

struct HookSharedState {
    AtomicKeySet pressedKeys;
    AtomicKeySet injectedKeys;
    // Per key: its auto-repeat presses are swallowed while non-zero (a released modifier during a run).
    std::array<std::atomic<std::uint16_t>, 256> suppressionCounters{};
    // Raised whenever the keyboard picture is rebuilt or the keyboard hook removed.
    std::atomic<std::uint32_t> generation{0};
};

// The process-wide state the real hooks use.
HookSharedState& SharedHookState() noexcept;
inline AtomicKeySet& PressedKeySet() noexcept { return SharedHookState().pressedKeys; }
inline AtomicKeySet& InjectedKeySet() noexcept { return SharedHookState().injectedKeys; }
inline std::atomic<std::uint32_t>& HookGeneration() noexcept { return SharedHookState().generation; }

}  // namespace vn::input
