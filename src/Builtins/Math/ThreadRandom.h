#pragma once
// The random engine behind MathRandom: one standard MT19937-64 per thread, created at the thread's
// first draw, seeded with one 32-bit value from the secure source and kept until the thread ends.
// Each action run has a thread of its own, so each run draws from a freshly seeded engine, while a
// thread that serves many calls continues one sequence. Nothing is shared between threads, so
// nothing is locked.
//
// Thread: any; each call works on the calling thread's own engine.
#include <cstdint>
#include <optional>

namespace vn::scripting {

// The next output of the calling thread's engine.
std::uint64_t NextThreadRandom();

// The seed of an engine whose secure source failed: the high-resolution clock, the thread's id and a
// process-wide counter mixed together. Never a fixed value: even two engines seeded in the same clock
// tick on one thread differ by the counter.
std::uint32_t FallbackRandomSeed();

// Where new engines take their seed; nothing means the source failed.
using RandomSeedSource = std::optional<std::uint32_t> (*)();

// For tests: new engines take their seed from `source` instead of the secure source, in every thread,
// until destroyed. Set it while no other thread draws.
class ScopedRandomSeedSource {
public:
    explicit ScopedRandomSeedSource(RandomSeedSource source);
    ScopedRandomSeedSource(const ScopedRandomSeedSource&) = delete;
    ScopedRandomSeedSource& operator=(const ScopedRandomSeedSource&) = delete;
    ~ScopedRandomSeedSource();

private:
    RandomSeedSource previous_;
};

// For tests: ends the calling thread's engine, so that its next draw creates and seeds a new one.
void DiscardThreadRandomEngine();

}  // namespace vn::scripting
