#pragma once
// The presenters of a plugin that has taken over the trail, the hints or the display messages: each call
// becomes one or more messages queued for that plugin through the supervisor, which drops what the
// plugin was not granted and anything sent while it is not connected.
//
// A hint refreshed with the texts it already shows travels as a small move (about 14 bytes in place of
// over a thousand): the capture refreshes it on every mouse move.
//
// Thread: the trail and hint operations on the input event worker only (they own the stroke and the
// last-hint fields); the message operations from any script thread (they touch no field). No lock of
// its own: sending is thread-safe through the supervisor.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Presentation/Presenters/PresentationPluginLink.h"

namespace vn::app {

class PluginProcessSupervisor;

class PluginPresentationForwarder final : public IPresentationForwarder {
public:
    PluginPresentationForwarder(PluginProcessSupervisor& supervisor, std::string pluginIdUtf8);

    void BeginTrail(std::int32_t strokeId, std::uint8_t button, input::ScreenPoint start, std::uint32_t colorArgb,
                    std::int32_t widthPx, std::int32_t styleId) override;
    // Only the end point travels: the plugin joins each point to the one before.
    void AddSegment(input::ScreenPoint from, input::ScreenPoint to) override;
    // Sends nothing: the protocol has no such message, and the plugin's trail goes with its end.
    void ClearTrail() override;
    void EndTrail(bool matched) override;

    // The window is not sent: a plugin places the hint by the anchor alone.
    void ShowHint(std::int32_t strokeId, bool show, std::u16string_view groupText, std::u16string_view actionText,
                  std::u16string_view noteText, input::ScreenPoint anchor, input::WindowHandle window,
                  std::int32_t pointCount) override;
    void HideHint(std::int32_t strokeId) override;
    // Only a version-2 plugin knows the fade; an older one keeps the hint until it is hidden.
    void FadeOutHint(std::int32_t strokeId, std::int32_t delayMs, std::int32_t fadeMs) override;

    // The id is the script's even when the plugin is not there to show the message.
    std::int32_t ShowMessage(const DisplayMessageOptions& options) override;
    void UpdateMessage(std::int32_t id, const DisplayMessageOptions& options) override;
    void CloseMessage(std::int32_t id) override;

private:
    // The hint the plugin shows now, as last sent in full.
    struct ShownHint {
        bool present = false;
        std::uint32_t id = 0;
        bool visible = false;
        std::u16string heading;
        std::u16string action;
        std::u16string detail;
    };

    void Send(std::uint32_t bit, std::vector<std::uint8_t> message);

    PluginProcessSupervisor& supervisor_;
    const std::string pluginId_;
    std::uint32_t strokeId_ = 0;
    std::chrono::steady_clock::time_point strokeStart_{};
    ShownHint lastHint_;
};

}  // namespace vn::app
