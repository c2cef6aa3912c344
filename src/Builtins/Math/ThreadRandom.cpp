#include "Builtins/Math/ThreadRandom.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <type_traits>

#include "Builtins/Math/SecureSeed.h"

namespace vn::scripting {
namespace {

std::atomic<RandomSeedSource> g_seedSource{nullptr};  // null: the secure source

// Held in thread-local storage itself, seeded at the thread's first draw. Nothing thread-local here may
// have a destructor: with the emulated thread-local storage of the Windows toolchain, a thread's storage
// is freed before the destructors of its objects run, and such a destructor crashes the thread's end.
// The emulated storage of a variable is only allocated in a thread that uses it.
static_assert(std::is_trivially_destructible_v<std::mt19937_64>);
thread_local std::mt19937_64 t_engine;
thread_local bool t_seeded = false;

// SplitMix64's finaliser: every input bit reaches every output bit, so inputs that differ in a few
// low bits (consecutive counters, nearby clock readings) give unrelated seeds.
std::uint64_t Mix(std::uint64_t x) noexcept {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint32_t NewSeed() {
    const RandomSeedSource source = g_seedSource.load(std::memory_order_acquire);
    const std::optional<std::uint32_t> seed = source ? source() : SecureRandomSeed();
    return seed ? *seed : FallbackRandomSeed();
}

}  // namespace

std::uint64_t NextThreadRandom() {
    // The standard initialisation from one integer; the 32-bit seed is that integer.
    if (!t_seeded) {
        t_engine.seed(std::uint64_t{NewSeed()});
        t_seeded = true;
    }
    return t_engine();
}

std::uint32_t FallbackRandomSeed() {
    static std::atomic<std::uint64_t> s_counter{0};
    const auto ticks = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const auto thread = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    const std::uint64_t count = s_counter.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t mixed = Mix(Mix(Mix(ticks) ^ thread) ^ count);
    return static_cast<std::uint32_t>(mixed ^ (mixed >> 32));
}

ScopedRandomSeedSource::ScopedRandomSeedSource(RandomSeedSource source)
    : previous_(g_seedSource.exchange(source, std::memory_order_acq_rel)) {}

ScopedRandomSeedSource::~ScopedRandomSeedSource() { g_seedSource.store(previous_, std::memory_order_release); }

void DiscardThreadRandomEngine() { t_seeded = false; }

}  // namespace vn::scripting
