/*
 * Turns presenter calls into binary messages: each operation casts its signed values, lets a Build
 * function lay out the bytes and hands the result to the supervisor under one plugin id. Two
 * pieces of state link the calls. BeginTrail sets the stroke id and start time that AddSegment and
 * EndTrail rely on, so it has to come first for a stroke. ShowHint records the hint it last sent
 * in full to choose between a move and a full show, and HideHint clears that record.
 */
#include "Plugins/Presentation/PluginPresentationForwarder.h"

#include <utility>

#include "Plugins/Presentation/PresentationMessages.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"

namespace vn::app {

using presentation::Bit;
using presentation::Capability;

PluginPresentationForwarder::PluginPresentationForwarder(PluginProcessSupervisor& supervisor, std::string pluginIdUtf8)
    : supervisor_(supervisor), pluginId_(std::move(pluginIdUtf8)) {}

// A plugin that is gone or not granted the bit misses the message; nothing here waits for it.
void PluginPresentationForwarder::Send(std::uint32_t bit, std::vector<std::uint8_t> message) {
    (void)supervisor_.SendToPlugin(pluginId_, bit, std::move(message));
}

void PluginPresentationForwarder::BeginTrail(std::int32_t strokeId, std::uint8_t button, input::ScreenPoint start,
                                             std::uint32_t colorArgb, std::int32_t widthPx, std::int32_t styleId) {
    // AddSegment and EndTrail receive no stroke id, so the one kept here is what ties their
    // messages to this stroke.
    strokeId_ = static_cast<std::uint32_t>(strokeId);
    strokeStart_ = std::chrono::steady_clock::now();
    // Begin goes first because the next two messages refer to the stroke id it introduces. The
    // style travels under its own capability bit, so a plugin granted Trail but not Styles still
    // gets the begin and the width.
    Send(Bit(Capability::Trail), BuildTrailBeginMessage(strokeId_, button, start.x, start.y, colorArgb));
    Send(Bit(Capability::Trail), BuildTrailWidthMessage(strokeId_, widthPx));
    Send(Bit(Capability::Styles), BuildTrailStyleMessage(strokeId_, styleId));
}

void PluginPresentationForwarder::AddSegment(input::ScreenPoint, input::ScreenPoint to) {
    // The time counts from BeginTrail, not from the previous point: points 10 ms and 25 ms into
    // the stroke carry 10 and 25.
    const std::uint32_t elapsed = TrailElapsedMs(strokeStart_, std::chrono::steady_clock::now());
    Send(Bit(Capability::Trail), BuildTrailPointMessage(strokeId_, to.x, to.y, elapsed));
}

// The stroke id and start time stay as they are, so an EndTrail that follows still names the right
// stroke.
void PluginPresentationForwarder::ClearTrail() {}

void PluginPresentationForwarder::EndTrail(bool matched) {
    Send(Bit(Capability::Trail), BuildTrailEndMessage(strokeId_, matched ? 1 : 0));
}

void PluginPresentationForwarder::ShowHint(std::int32_t strokeId, bool show, std::u16string_view groupText,
                                           std::u16string_view actionText, std::u16string_view noteText,
                                           input::ScreenPoint anchor, input::WindowHandle, std::int32_t pointCount) {
    const auto id = static_cast<std::uint32_t>(strokeId);
    // A negative count turns into a large unsigned one: -1 becomes 0xFFFFFFFF, which the message
    // builders cap to 65,535.
    const auto count = static_cast<std::uint32_t>(pointCount);
    // Only a visible hint can be moved: one shown hidden has no texts for the plugin to keep.
    if (show && lastHint_.present && lastHint_.id == id && lastHint_.visible && lastHint_.heading == groupText &&
        lastHint_.action == actionText && lastHint_.detail == noteText) {
        // The record needs no update here: id and texts are unchanged, and the anchor and count
        // are not part of it.
        Send(Bit(Capability::Hints), BuildHintMoveMessage(id, anchor.x, anchor.y, count));
        return;
    }
    Send(Bit(Capability::Hints), BuildHintShowMessage(id, show, anchor.x, anchor.y, groupText, actionText, noteText, count));
    lastHint_.present = true;
    lastHint_.id = id;
    // A hidden hint is recorded as present but not visible, so the next visible call with the same
    // id is sent in full and brings the texts.
    lastHint_.visible = show;
    // assign() keeps each string's buffer, so a hint that changes its texts on every stroke allocates
    // only when a text outgrows the last.
    lastHint_.heading.assign(show ? groupText : std::u16string_view{});
    lastHint_.action.assign(show ? actionText : std::u16string_view{});
    lastHint_.detail.assign(show ? noteText : std::u16string_view{});
}

void PluginPresentationForwarder::HideHint(std::int32_t strokeId) {
    const auto id = static_cast<std::uint32_t>(strokeId);
    // Hiding a different hint leaves the record alone. Once it is cleared, showing the same id and
    // texts again sends the full message, since a move cannot carry texts.
    if (lastHint_.present && lastHint_.id == id) lastHint_.present = false;
    Send(Bit(Capability::Hints), BuildHintHideMessage(id));
}

void PluginPresentationForwarder::FadeOutHint(std::int32_t strokeId, std::int32_t delayMs, std::int32_t fadeMs) {
    (void)supervisor_.SendToPluginIfSupported(
        pluginId_, BuildHintFadeOutMessage(static_cast<std::uint32_t>(strokeId), static_cast<std::uint32_t>(delayMs),
                                           static_cast<std::uint32_t>(fadeMs)));
}

std::int32_t PluginPresentationForwarder::ShowMessage(const DisplayMessageOptions& options) {
    const std::int32_t id = TakeDisplayMessageId();
    Send(Bit(Capability::DisplayMessages), BuildMessageShowMessage(static_cast<std::uint32_t>(id), options));
    return id;
}

void PluginPresentationForwarder::UpdateMessage(std::int32_t id, const DisplayMessageOptions& options) {
    // An update carries the complete record, not the differences, so the options must hold every
    // value the message is to keep.
    Send(Bit(Capability::DisplayMessages), BuildMessageUpdateMessage(static_cast<std::uint32_t>(id), options));
}

void PluginPresentationForwarder::CloseMessage(std::int32_t id) {
    Send(Bit(Capability::DisplayMessages), BuildMessageCloseMessage(static_cast<std::uint32_t>(id)));
}

}  // namespace vn::app
