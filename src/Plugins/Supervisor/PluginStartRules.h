#pragma once
// The small decisions about starting a plugin: whether it is wanted at all, which window state its
// executable asks for, and whether a channel name from the settings may be used.
// Thread: any (pure functions).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Settings/PluginRegistration.h"

namespace vn::config {
struct Settings;
}

namespace vn::app {

// What the settings ask of plugins for presentation.
struct PresentationDemand {
    std::string rendererPluginId;
    bool rendererNeeded = false;  // a styled trail, plugin-drawn hints or plugin-shown messages
};
PresentationDemand ReadPresentationDemand(const config::Settings& settings);

// A plugin runs when it is the needed renderer, offers scripts or events or action-run notices, has not
// claimed a presentation role (one that never connected claims nothing), or is asked for (preview,
// settings window).
bool WantsToRun(const config::PluginRegistration& registration, const PresentationDemand& demand, bool demanded) noexcept;

// Reads `size` bytes at `offset` into the buffer; false when the file has fewer.
using FileRegionReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;
inline constexpr std::uint16_t kConsoleSubsystem = 3;
inline constexpr std::uint16_t kWindowsGuiSubsystem = 2;
// The Subsystem field of a PE image's optional header; 3 (console, started hidden) for anything that is
// not a readable PE image.
std::uint16_t ReadPeSubsystem(const FileRegionReader& read);

// A channel name from the settings: 1 to 200 units, none below 32, no '/' or '\', and not the control
// channel's name in any case (its mapping carries passwords).
bool IsUsableChannelName(std::u16string_view name) noexcept;

// The channel name a plugin wrote when asked: trailing line feeds, carriage returns and spaces go; code
// 0 with a usable name, 2 when nothing is left, 4 when what is left is no usable name.
struct ProbedChannelName {
    std::uint32_t code = 2;
    std::u16string name;
};
ProbedChannelName ParseProbedChannelName(std::string_view bytes);

}  // namespace vn::app
