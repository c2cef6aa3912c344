/*
 * Turns a trigger context into an event code with a window value, and packs run starts and run
 * ends into plugin messages. A run takes its token from a shared atomic counter; the start and
 * finish messages both carry a token, by which a listener can pair them. Integers in the start
 * payload are written byte by byte, lowest first, whatever the machine's own order.
 */
#include "Plugins/ActionRuns/ActionRunMessages.h"

#include <bit>

#include "Plugins/Extension/ExtensionWire.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace vn::app {
namespace {

constexpr std::size_t kMaxNameBytes = 256;
constexpr std::u16string_view kGlobalEventPrefix = u"Global_Event_";

std::uint64_t WindowValue(config::WindowHandle window) noexcept {
    return static_cast<std::uint64_t>(std::bit_cast<std::uintptr_t>(window));
}

bool IsGlobalEventRun(const config::TriggerContext& trigger) {
    return trigger.action_name.starts_with(kGlobalEventPrefix);
}

// Shifts by 8 * i, so count may be at most 8: a larger one would shift a 64-bit value by its full
// width.
void AppendLe(std::vector<std::uint8_t>& bytes, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

ActionRunEvent ClassifyActionRun(const config::TriggerContext& trigger) {
    using Code = ActionRunEventCode;
    using Kind = config::TriggerKind;
    const Code globalOr = IsGlobalEventRun(trigger) ? Code::GlobalEvent : Code::Other;
    switch (trigger.kind) {
    case Kind::None:
        return {globalOr, 0};
    case Kind::Gesture:
        return {Code::Gesture, WindowValue(trigger.gesture_window)};
    case Kind::MouseButton: {
        // The name decides first, then a held button overrides it: an action named
        // "Global_Event_X" run with a held button is reported as a chord or sequence.
        Code code = IsGlobalEventRun(trigger) ? Code::GlobalEvent : Code::MouseButton;
        if (trigger.has_mouse_held_button) code = trigger.from_tap_sequence ? Code::ButtonSequence : Code::ButtonChord;
        return {code, WindowValue(trigger.mouse_window)};
    }
    case Kind::Wheel: {
        // A held button makes it a wheel chord, whatever the action is called.
        const Code code = !trigger.has_wheel_held_button && IsGlobalEventRun(trigger) ? Code::GlobalEvent : Code::Wheel;
        return {code, WindowValue(trigger.wheel_window)};
    }
    case Kind::TextExpansion:
        return {Code::TextExpansion, WindowValue(trigger.expansion_window)};
    case Kind::Hotkey:
        return {trigger.has_hotkey_held_button ? Code::ButtonChord : Code::Hotkey, WindowValue(trigger.hotkey_window)};
    case Kind::FolderWatch:
        return {Code::FolderWatch, 0};
    case Kind::SerialMonitor:
        return {Code::SerialMonitor, 0};
    case Kind::PluginEvent:
        return {Code::PluginEvent, WindowValue(trigger.plugin_event_window)};
    }
    // Reached when the kind matches no case above, such as a stray value cast into the enum.
    return {Code::Other, 0};
}

std::uint32_t TakeRunToken(std::atomic<std::uint32_t>& counter) noexcept {
    // fetch_add returns the old value, so 1 is added to get this caller's own token. At 0xFFFFFFFF
    // the sum wraps to 0 and the counter is now 0, so the second take gives 1.
    std::uint32_t token = counter.fetch_add(1) + 1;
    if (token == 0) token = counter.fetch_add(1) + 1;
    return token;
}

std::uint8_t ActionRunOutcomeCode(std::uint8_t outcome) noexcept { return outcome == 0 || outcome == 2 ? outcome : 1; }

std::vector<std::uint8_t> BuildActionStartedMessage(std::uint32_t token, const ActionRunEvent& event,
                                                    std::string_view actionNameUtf8, std::string_view groupNameUtf8) {
    const std::string_view action = extension::CutUtf8(actionNameUtf8, kMaxNameBytes);
    const std::string_view group = extension::CutUtf8(groupNameUtf8, kMaxNameBytes);
    std::vector<std::uint8_t> payload;
    // 17 is the fixed part: token 4, code 1, window 8 and two name lengths of 2 each. Both lengths
    // come before both names, so a reader finds the group name at 17 plus the action length.
    payload.reserve(17 + action.size() + group.size());
    AppendLe(payload, token, 4);
    payload.push_back(static_cast<std::uint8_t>(event.code));
    AppendLe(payload, event.window, 8);
    AppendLe(payload, action.size(), 2);
    AppendLe(payload, group.size(), 2);
    payload.insert(payload.end(), action.begin(), action.end());
    payload.insert(payload.end(), group.begin(), group.end());
    return PluginMessageWriter(presentation::PresentationMessageType::ActionStarted).Bytes(payload).Finish();
}

std::vector<std::uint8_t> BuildActionFinishedMessage(std::uint32_t token, std::uint8_t outcome) {
    return PluginMessageWriter(presentation::PresentationMessageType::ActionFinished)
        .U32(token)
        .U8(ActionRunOutcomeCode(outcome))
        .Finish();
}

}  // namespace vn::app
