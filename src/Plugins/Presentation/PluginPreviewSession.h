#pragma once
// The configuration window's preview of a presentation plugin: a sample trail, a sample hint and a
// sample display message that the plugin draws at the cursor, or a demonstration of one of its trail
// styles in a rectangle. At most one preview or style demo runs; starting one ends the previous one,
// and ending one always sends the plugin the closing messages of what ran.
//
// Sample strokes and hints are numbered from 0x80000000 upwards, apart from the strokes the gesture
// capture numbers from 1.
//
// Thread: the main thread starts and stops; the input event worker drives a running preview; the
// configuration window's thread reads the state. One mutex guards everything; messages are sent while it
// is held (sending only queues them). Lock order: this mutex, then the plugin host's list mutex.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Input/ScreenGeometry.h"
#include "Plugins/Presentation/PresentationMessages.h"
#include "Presentation/Presenters/DisplayMessageOptions.h"

namespace vn::app {

inline constexpr std::uint32_t kPreviewTrailRole = 0x1;
inline constexpr std::uint32_t kPreviewHintsRole = 0x2;
inline constexpr std::uint32_t kPreviewMessagesRole = 0x4;

// What the preview shows, filled in by the controller from the settings.
struct PluginPreviewSamples {
    std::uint8_t button = 1;
    std::uint32_t colorArgb = 0;
    std::int32_t widthPx = 1;
    std::int32_t styleValue = 0;
    bool hintFollowsCursor = false;
    std::u16string heading;
    std::u16string actionName;
    std::u16string detail;
    DisplayMessageOptions message;
};

class PluginPreviewSession {
public:
    // (plugin id, capability bit, whole message) -> queued; bound to the plugin host's sender.
    using Sender = std::function<bool(const std::string& pluginIdUtf8, std::uint32_t bit, std::vector<std::uint8_t> message)>;

    explicit PluginPreviewSession(Sender sender);
    PluginPreviewSession(const PluginPreviewSession&) = delete;
    PluginPreviewSession& operator=(const PluginPreviewSession&) = delete;

    // Roles 1 trail, 2 hints, 4 messages; false, changing nothing, when none of the three is asked for.
    // The message id is drawn by the caller from the process-wide display-message counter.
    bool Start(const std::string& pluginIdUtf8, std::uint32_t roles, const PluginPreviewSamples& samples,
               input::ScreenPoint cursor, std::uint32_t messageId);
    void StartStyleDemo(const std::string& pluginIdUtf8, const PluginStyleDemoParameters& parameters);
    // Ends what runs with its closing messages; whether something ran.
    bool Stop();

    // The input worker's events while a preview runs.
    void OnCursorMove(input::ScreenPoint point);
    void RestartSampleTrail(input::ScreenPoint point);

    bool IsActive() const;
    bool IsStyleDemo() const;
    // The plugin a preview or demo runs on; empty when none.
    std::string PreviewedPluginId() const;
    // The hooks must report cursor moves: a sample trail, or a sample hint that follows the cursor.
    bool NeedsInputHooks() const;

private:
    using Clock = std::chrono::steady_clock;

    void StopLocked();
    void BeginSampleTrailLocked(input::ScreenPoint point);
    std::uint32_t TakeSampleIdLocked() { return counter_++; }
    void RaiseCounterLocked();
    void SendLocked(std::uint32_t bit, std::vector<std::uint8_t> message);

    const Sender sender_;
    mutable std::mutex mutex_;
    bool active_ = false;
    bool styleDemo_ = false;
    std::string pluginId_;
    std::uint32_t roles_ = 0;
    PluginPreviewSamples samples_;
    std::uint32_t counter_ = 0x80000000u;
    std::uint32_t strokeId_ = 0;
    Clock::time_point strokeStart_{};
    std::uint32_t hintId_ = 0;
    std::uint32_t messageId_ = 0;
};

}  // namespace vn::app
