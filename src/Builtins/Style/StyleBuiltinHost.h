#pragma once
// What the Style builtins need of the program: the renderer plugin's style catalogue, kept by the plugin
// host, and the style change, which the shell makes on its main thread (it stores the choice in the
// settings, saves them and tells the plugin). The null host stands in until the shell registers its own:
// no plugin has a catalogue and no change can be requested.
//
// Thread: any run thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

inline constexpr std::uint16_t kRendererStyleLocked = 0x2;
inline constexpr std::uint16_t kRendererStyleDefault = 0x100;
// The stored choice that asks for a different style at every gesture.
inline constexpr std::int32_t kShuffleStyleId = -1;

// One style of a renderer's catalogue, in the plugin's order.
struct RendererStyleEntry {
    std::int32_t id = 0;
    std::uint16_t flags = 0;
    std::string key;  // UTF-8: lower-case letters, digits and '_'
};

class IStyleBuiltinHost {
public:
    virtual ~IStyleBuiltinHost() = default;
    // A copy of the plugin's complete catalogue; none while it is not connected, does not offer styles
    // or has not sent a complete catalogue yet.
    virtual std::optional<std::vector<RendererStyleEntry>> StyleCatalog(std::string_view pluginIdUtf8) = 0;
    // Posts the change without waiting (-1 is shuffle); false when it could not be posted.
    virtual bool RequestSelectStyle(std::string pluginIdUtf8, std::int32_t styleId) = 0;
};

class NullStyleBuiltinHost final : public IStyleBuiltinHost {
public:
    std::optional<std::vector<RendererStyleEntry>> StyleCatalog(std::string_view) override { return std::nullopt; }
    bool RequestSelectStyle(std::string, std::int32_t) override { return false; }
};

// The registered host must outlive every run; null restores the null host.
void SetStyleBuiltinHost(IStyleBuiltinHost* host) noexcept;
IStyleBuiltinHost& StyleBuiltinHost() noexcept;

// What the Style builtins work from, made fresh for each call.
struct RendererStyleCatalog {
    std::string rendererPluginId;
    std::vector<RendererStyleEntry> entries;
    std::int32_t selectedStyleId = 0;  // 0 none stored, -1 shuffle
};

// None when the settings name no renderer plugin or the host has no complete catalogue for it.
std::optional<RendererStyleCatalog> GetRendererStyleCatalog();

}  // namespace vn::scripting
