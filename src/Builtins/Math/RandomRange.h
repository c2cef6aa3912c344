#pragma once
// Uniform whole numbers in a range from a source of 64-bit outputs, without bias, by Lemire's
// multiply-and-reject method. The source is the caller's (a thread's engine, or a scripted list in
// tests), so these are pure and safe on any thread.
#include <cstdint>

namespace vn::scripting {

// An offset in [0, count) for count > 0, uniform when the outputs are. An output times count, as a
// 128-bit product, falls in one of count slices of 2^64 by its upper half. (2^64 - count) mod count of
// the low halves would give some slices one output more than others: an output whose low half is
// below that threshold is drawn again. Fewer than half of all outputs are redrawn, so a fair source
// ends the loop at once almost always. The threshold costs a division, hence the cheap test first.
template <typename Source>
std::uint64_t UniformOffset(std::uint64_t count, Source&& draw) {
    using Wide = unsigned __int128;
    Wide product = static_cast<Wide>(draw()) * count;
    auto low = static_cast<std::uint64_t>(product);
    if (low < count) {
        const std::uint64_t threshold = (std::uint64_t{0} - count) % count;
        while (low < threshold) {
            product = static_cast<Wide>(draw()) * count;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

// A whole number from min to max, both included; min <= max. The count of possible results is
// unsigned: over the whole Integer range it wraps to 0, and one output read as signed is the answer.
template <typename Source>
std::int64_t RandomInRange(std::int64_t min, std::int64_t max, Source&& draw) {
    const std::uint64_t count = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min) + 1;
    if (count == 0) return static_cast<std::int64_t>(draw());
    // Added unsigned: the offset may exceed the largest Integer (min negative), though min + offset
    // never passes max.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(min) + UniformOffset(count, draw));
}

}  // namespace vn::scripting
