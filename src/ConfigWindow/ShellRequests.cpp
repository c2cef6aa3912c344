/*
 * Answers the configuration window's requests about the running program by turning each payload
 * into calls on the host and a little binary reply. Each handler checks the payload's form first
 * and returns with reply and replyType untouched when it is wrong; replyType is set last, once the
 * reply is written. Reloads, profile switches and recorder calls go through InvokeOnMainThread,
 * while settings, paths and failed hotkeys are read directly on the calling thread. The
 * main-thread lambdas write to the handler's locals by reference, so the host must never run one
 * after InvokeOnMainThread has returned.
 */
#include "ConfigWindow/ShellRequests.h"

#include <algorithm>
#include <string>

#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"

namespace vn::app::control {
namespace {

constexpr std::size_t kProfileIdUnits = 128;
constexpr std::size_t kPathUnits = 1024;

// The outcome byte of a main-thread change: done, refused, or the main thread did not answer.
enum class ChangeOutcome : std::uint8_t { Done = 0, Refused = 1, NoAnswer = 2 };

// The part after the last separator of either kind: "C:\Rec\a.txt" gives "a.txt". A path without a
// separator comes back whole, an empty one stays empty.
std::u16string FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// The payload must be exactly one byte, but its value plays no part. The three counts stay 0
// unless the reload succeeded, so the window must read the status first.
void HandleReloadConfiguration(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                               std::uint16_t& replyType) {
    if (!ReadExactU8(payload)) return;
    enum class Status : std::uint32_t { Reloaded = 0, Failed = 1, NoAnswer = 2 };
    // Preset to NoAnswer because the lambda may never run; its result is then ignored and this
    // value is what the reply carries.
    Status status = Status::NoAnswer;
    (void)host.InvokeOnMainThread([&] { status = host.ReloadConfiguration() ? Status::Reloaded : Status::Failed; });
    std::uint32_t gestures = 0;
    std::uint32_t groups = 0;
    std::uint32_t plugins = 0;
    if (status == Status::Reloaded) {
        // Read after the reload. The shared pointer holds one snapshot, so both counts come from
        // the same settings even if others are published meanwhile.
        if (const std::shared_ptr<const config::Settings> settings = host.CurrentSettings()) {
            gestures = static_cast<std::uint32_t>(settings->gestures.size());
            groups = static_cast<std::uint32_t>(settings->application_groups.size());
        }
        plugins = host.RegisteredPluginCount();
    }
    ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(status)).U32(gestures).U32(groups).U32(plugins);
    replyType = 21;
}

// The count precedes the entries in the reply, so the hotkeys are filtered into a list first and
// counted from that.
void HandleFailedHotkeys(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                         std::uint16_t& replyType) {
    constexpr std::size_t kMaxEntries = 4096;
    if (!payload.empty()) return;
    std::vector<FailedHotkey> kept;
    for (const FailedHotkey& hotkey : host.FailedHotkeys()) {
        // Counts the entries kept, not those looked at: hotkeys left out below do not use up the
        // limit.
        if (kept.size() == kMaxEntries) break;
        // Each travels as two bytes.
        if (hotkey.virtualKey <= 0xFF && hotkey.modifiers <= 0xFF) kept.push_back(hotkey);
    }
    ControlReplyWriter writer(reply);
    writer.Begin().U16(static_cast<std::uint16_t>(kept.size()));
    for (const FailedHotkey& hotkey : kept)
        writer.U8(static_cast<std::uint8_t>(hotkey.modifiers)).U8(static_cast<std::uint8_t>(hotkey.virtualKey));
    replyType = 117;
}

void HandleListGestureProfiles(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                               std::uint16_t& replyType) {
    if (!payload.empty()) return;
    const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
    ControlReplyWriter writer(reply);
    writer.Begin().WriteString(base::Utf8ToUtf16(host.ActiveGestureProfile()), kProfileIdUnits);
    // The profiles that fit in one reply, with their true count: the window lists what it was sent.
    std::vector<std::u16string> ids;
    // The active profile's id is already in the reply, so its bytes count against the limit; the 2
    // reserves room for the count written after the loop.
    std::size_t size = reply.size() + 2;
    if (settings) {
        for (const config::GestureProfile& profile : settings->gesture_profiles) {
            std::u16string id = base::Utf8ToUtf16(profile.id);
            // Cut to the same limit WriteString gets below, so the size added up here matches the
            // text that is written.
            if (id.size() > kProfileIdUnits) id.resize(kProfileIdUnits);
            // Each id is budgeted as a 2-byte length and 2 bytes per unit: a 7-unit id takes 16.
            // The first id that does not fit ends the list, even if a later one is shorter, so the
            // window gets an unbroken run from the start. 0xFFFF is the most a 16-bit count can
            // hold.
            if (ids.size() == 0xFFFF || size + 2 + 2 * id.size() > kMaxPayloadSize) break;
            size += 2 + 2 * id.size();
            ids.push_back(std::move(id));
        }
    }
    writer.U16(static_cast<std::uint16_t>(ids.size()));
    for (const std::u16string& id : ids) writer.WriteString(id, kProfileIdUnits);
    replyType = 65;
}

// Refused means the host turned the profile down; NoAnswer means the switch was not run on the
// main thread.
void HandleSwitchGestureProfile(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                                std::uint16_t& replyType) {
    ControlPayloadReader reader(payload);
    std::u16string id;
    if (!reader.ReadString(kProfileIdUnits, id) || !reader.AtEnd()) return;
    const std::string idUtf8 = ToUtf8OrReplacement(id);
    ChangeOutcome outcome = ChangeOutcome::NoAnswer;
    (void)host.InvokeOnMainThread(
        [&] { outcome = host.SwitchGestureProfile(idUtf8) ? ChangeOutcome::Done : ChangeOutcome::Refused; });
    ControlReplyWriter(reply).Begin().U8(static_cast<std::uint8_t>(outcome));
    replyType = 67;
}

void HandleStartMacroRecording(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                               std::uint16_t& replyType) {
    if (!payload.empty()) return;
    ChangeOutcome outcome = ChangeOutcome::NoAnswer;
    (void)host.InvokeOnMainThread([&] {
        const MacroRecordingStatus status = host.MacroRecording();
        // Tested in the same main-thread call as the start, so no other main-thread work can begin
        // a recording in between. A start still pending refuses a second one too.
        if (status.recording || status.startPending) {
            outcome = ChangeOutcome::Refused;
            return;
        }
        host.StartMacroRecording();
        outcome = ChangeOutcome::Done;
    });
    ControlReplyWriter(reply).Begin().U8(static_cast<std::uint8_t>(outcome));
    replyType = 69;
}

void HandleStopMacroRecording(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                              std::uint16_t& replyType) {
    if (!payload.empty()) return;
    MacroStopResult result = MacroStopResult::NoAnswer;
    std::u16string path;
    (void)host.InvokeOnMainThread([&] {
        const MacroRecordingStatus status = host.MacroRecording();
        // A recording a script owns is left running and its file name stays empty in the reply.
        if (status.recording && status.scriptOwned) {
            result = MacroStopResult::ScriptOwned;
            return;
        }
        const std::uint8_t saved = host.StopAndSaveMacroRecording(path);
        // The host's byte is taken over only within the known results; a larger one leaves result
        // at NoAnswer.
        if (saved <= static_cast<std::uint8_t>(MacroStopResult::NothingRecorded)) result = static_cast<MacroStopResult>(saved);
    });
    ControlReplyWriter(reply).Begin().U8(static_cast<std::uint8_t>(result)).WriteString(FileNameOf(path), kPathUnits);
    replyType = 71;
}

void HandleMacroRecordingStatus(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                                std::uint16_t& replyType) {
    if (!payload.empty()) return;
    MacroRecordingStatus status;
    // This reply has no code for a silent main thread, so no reply is sent at all rather than a
    // false idle state.
    if (!host.InvokeOnMainThread([&] { status = host.MacroRecording(); })) return;
    // 2 is recording, 1 a start still pending, 0 idle; recording wins if both are set.
    const std::uint8_t state = status.recording ? 2 : status.startPending ? 1 : 0;
    const bool scriptOwned = (status.recording || status.startPending) && status.scriptOwned;
    // Held at the 32-bit maximum instead of wrapping: 5,000,000,000 ms goes out as 4,294,967,295,
    // not 705,032,704.
    const std::uint64_t elapsed = status.recording ? std::min<std::uint64_t>(status.elapsedMs, 0xFFFFFFFFu) : 0;
    ControlReplyWriter(reply).Begin().U8(state).U8(scriptOwned ? 1 : 0).U32(static_cast<std::uint32_t>(elapsed));
    replyType = 73;
}

void HandleConfigurationLocation(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                                 std::uint16_t& replyType) {
    if (!payload.empty()) return;
    const std::u16string effective = host.EffectiveConfigPath();
    // The bits are independent: a protected file reached through a redirect gives 3.
    std::uint8_t flags = 0;
    if (host.IsProtectedFile(effective)) flags |= 0x1;
    // A redirect stub points elsewhere.
    if (!host.SameFileSystemPath(effective, host.LocalConfigPath())) flags |= 0x2;
    ControlReplyWriter(reply).Begin().U8(flags).WriteString(effective, kPathUnits).WriteString(host.RecordingsFolder(), kPathUnits);
    replyType = 75;
}

}  // namespace vn::app::control
