#pragma once
// When the user lets the renderer plugin shuffle its trail styles, the gesture capture asks the plugin
// host for a different style at the start of every styled stroke. The picker is the plugin host's; the
// chooser keeps the capture's side: its random generator and the style it picked last.
//
// Thread: the input event worker (the picker itself answers from any thread without waiting on locks
// held for long).
#include <cstdint>
#include <span>
#include <string_view>

namespace vn::input {

class IShuffleStylePicker {
public:
    virtual ~IShuffleStylePicker() = default;
    // One of the plugin's styles that the allowed ids name (all unmarked ones when the list is empty),
    // not the current one when another is possible; 0 when none can be picked.
    virtual std::int32_t PickShuffleStyle(std::string_view pluginIdUtf8, std::span<const std::int32_t> allowed,
                                          std::int32_t currentId, std::uint32_t random) = 0;
};

class NullShuffleStylePicker final : public IShuffleStylePicker {
public:
    std::int32_t PickShuffleStyle(std::string_view, std::span<const std::int32_t>, std::int32_t, std::uint32_t) override {
        return 0;
    }
};

// The minimal-standard generator (48,271 modulo 2^31 - 1) and the last pick.
class ShuffleStyleChooser {
public:
    // A seed of 0 (or a multiple of the modulus) would stay 0 for ever: it becomes 1.
    explicit ShuffleStyleChooser(std::uint64_t seed) noexcept
        : state_(static_cast<std::uint32_t>(seed % kModulus)) {
        if (state_ == 0) state_ = 1;
    }

    std::int32_t Choose(IShuffleStylePicker& picker, std::string_view pluginIdUtf8,
                        std::span<const std::int32_t> allowed) {
        state_ = static_cast<std::uint32_t>(std::uint64_t{state_} * 48271u % kModulus);
        const std::int32_t picked = picker.PickShuffleStyle(pluginIdUtf8, allowed, lastPick_, state_);
        if (picked != 0) lastPick_ = picked;
        return picked;
    }

    std::uint32_t State() const noexcept { return state_; }
    std::int32_t LastPick() const noexcept { return lastPick_; }

private:
    static constexpr std::uint64_t kModulus = 2147483647;
    std::uint32_t state_;
    std::int32_t lastPick_ = 0;
};

}  // namespace vn::input
