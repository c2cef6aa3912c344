/*
 * Runs the sample preview or style demo by sending messages through the supplied sender. Start and
 * StartStyleDemo first close whatever runs, then record the plugin, the roles and the ids that
 * later messages need. Cursor moves extend the trail and may move the hint, and a restart replaces
 * the trail under a new id. The closing messages are built from that same state, so it must stay
 * intact until they are sent. Public methods take the mutex; those ending in Locked expect the
 * caller to hold it.
 */
#include "Plugins/Presentation/PluginPreviewSession.h"

#include <cassert>

#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;

// The largest value the 16-bit count field holds, so CapToU16 passes it unchanged.
constexpr std::uint32_t kUncountedPoints = 0xFFFF;
constexpr std::uint32_t kPreviewRoles = kPreviewTrailRole | kPreviewHintsRole | kPreviewMessagesRole;
constexpr std::uint32_t kFirstSampleId = 0x80000000u;

}  // namespace

// The assert acts only in debug builds; an empty sender would otherwise throw at the first
// message.
PluginPreviewSession::PluginPreviewSession(Sender sender) : sender_(std::move(sender)) { assert(sender_); }

bool PluginPreviewSession::Start(const std::string& pluginIdUtf8, std::uint32_t roles, const PluginPreviewSamples& samples,
                                 input::ScreenPoint cursor, std::uint32_t messageId) {
    // Unknown bits are dropped before the test: 0xA becomes 0x2 and previews hints, while 0x8
    // becomes 0 and returns before the running preview is touched.
    roles &= kPreviewRoles;
    if (roles == 0) return false;
    std::lock_guard lock(mutex_);
    // Has to precede the assignments below, which overwrite the plugin id, roles and sample ids
    // the old preview's closing messages need. Calling Stop() here would lock the non-recursive
    // mutex twice.
    StopLocked();
    active_ = true;
    pluginId_ = pluginIdUtf8;
    roles_ = roles;
    samples_ = samples;
    if ((roles_ & kPreviewTrailRole) != 0) BeginSampleTrailLocked(cursor);
    if ((roles_ & kPreviewHintsRole) != 0) {
        // Trail and hint draw from one counter, so their ids differ: a first preview with both
        // roles gives the stroke 0x80000000 and the hint 0x80000001.
        hintId_ = TakeSampleIdLocked();
        SendLocked(Bit(Capability::Hints), BuildHintShowMessage(hintId_, true, cursor.x, cursor.y, samples_.heading,
                                                                samples_.actionName, samples_.detail, kUncountedPoints));
    }
    if ((roles_ & kPreviewMessagesRole) != 0) {
        messageId_ = messageId;
        SendLocked(Bit(Capability::DisplayMessages), BuildMessageShowMessage(messageId_, samples_.message));
    }
    RaiseCounterLocked();
    return true;
}

void PluginPreviewSession::StartStyleDemo(const std::string& pluginIdUtf8, const PluginStyleDemoParameters& parameters) {
    std::lock_guard lock(mutex_);
    StopLocked();
    active_ = true;
    styleDemo_ = true;
    pluginId_ = pluginIdUtf8;
    // With no roles, cursor moves and restarts send nothing and StopLocked sends just the demo's
    // end. The roles inside the parameters travel in the message and are not used here.
    roles_ = 0;
    SendLocked(Bit(Capability::Styles), BuildStyleDemoMessage(parameters));
}

bool PluginPreviewSession::Stop() {
    std::lock_guard lock(mutex_);
    // Read before StopLocked, which clears the flag.
    const bool wasActive = active_;
    StopLocked();
    return wasActive;
}

void PluginPreviewSession::StopLocked() {
    // Makes a second stop harmless: the closing messages go out once per preview.
    if (!active_) return;
    if (styleDemo_) SendLocked(Bit(Capability::Styles), BuildStyleDemoEndMessage());
    if ((roles_ & kPreviewTrailRole) != 0) SendLocked(Bit(Capability::Trail), BuildTrailEndMessage(strokeId_, 0));
    if ((roles_ & kPreviewHintsRole) != 0) SendLocked(Bit(Capability::Hints), BuildHintHideMessage(hintId_));
    if ((roles_ & kPreviewMessagesRole) != 0)
        SendLocked(Bit(Capability::DisplayMessages), BuildMessageCloseMessage(messageId_));
    // Reset only after the sends, because SendLocked reads the plugin id and the tests above read
    // the roles.
    active_ = false;
    styleDemo_ = false;
    pluginId_.clear();
    roles_ = 0;
}

void PluginPreviewSession::OnCursorMove(input::ScreenPoint point) {
    std::lock_guard lock(mutex_);
    // The input worker may deliver a move after the main thread has stopped the preview; it is
    // dropped here.
    if (!active_) return;
    if ((roles_ & kPreviewTrailRole) != 0)
        SendLocked(Bit(Capability::Trail),
                   BuildTrailPointMessage(strokeId_, point.x, point.y, TrailElapsedMs(strokeStart_, Clock::now())));
    if ((roles_ & kPreviewHintsRole) != 0 && samples_.hintFollowsCursor)
        SendLocked(Bit(Capability::Hints), BuildHintMoveMessage(hintId_, point.x, point.y, kUncountedPoints));
}

void PluginPreviewSession::RestartSampleTrail(input::ScreenPoint point) {
    std::lock_guard lock(mutex_);
    if (!active_ || (roles_ & kPreviewTrailRole) == 0) return;
    // The old stroke ends as completed (1), whereas StopLocked ends it with 0. The hint and the
    // display message are left as they are.
    SendLocked(Bit(Capability::Trail), BuildTrailEndMessage(strokeId_, 1));
    BeginSampleTrailLocked(point);
    RaiseCounterLocked();
}

// Takes a fresh id and restarts the clock before building messages, so the points that follow
// belong to the new stroke and their times count from its start.
void PluginPreviewSession::BeginSampleTrailLocked(input::ScreenPoint point) {
    strokeId_ = TakeSampleIdLocked();
    strokeStart_ = Clock::now();
    SendLocked(Bit(Capability::Trail), BuildTrailBeginMessage(strokeId_, samples_.button, point.x, point.y, samples_.colorArgb));
    SendLocked(Bit(Capability::Trail), BuildTrailWidthMessage(strokeId_, samples_.widthPx));
    SendLocked(Bit(Capability::Styles), BuildTrailStyleMessage(strokeId_, samples_.styleValue));
}

// After a wrap past 0xFFFFFFFF the ids would run into the capture's own: they start again at the half.
void PluginPreviewSession::RaiseCounterLocked() {
    if (counter_ < kFirstSampleId) counter_ = kFirstSampleId;
}

// The sender's result is dropped, so the session's state advances the same way whether or not the
// message was queued.
void PluginPreviewSession::SendLocked(std::uint32_t bit, std::vector<std::uint8_t> message) {
    (void)sender_(pluginId_, bit, std::move(message));
}

bool PluginPreviewSession::IsActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool PluginPreviewSession::IsStyleDemo() const {
    std::lock_guard lock(mutex_);
    return active_ && styleDemo_;
}

// Returns a copy, since another thread may change the string once the lock is released.
std::string PluginPreviewSession::PreviewedPluginId() const {
    std::lock_guard lock(mutex_);
    return pluginId_;
}

// A message-only preview, a hint that stays put and a style demo (roles 0) all give false. The
// samples outlive a stop, so the active flag has to be tested too.
bool PluginPreviewSession::NeedsInputHooks() const {
    std::lock_guard lock(mutex_);
    return active_ && ((roles_ & kPreviewTrailRole) != 0 || ((roles_ & kPreviewHintsRole) != 0 && samples_.hintFollowsCursor));
}

}  // namespace vn::app
