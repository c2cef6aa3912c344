#pragma once
// The requests about the running program itself: reloading its configuration (20), its gesture profiles
// (64, 66), its macro recorder (68, 70, 72), where its configuration and recordings are (74) and the
// hotkeys that failed to register (116). Each takes the payload and fills the
// reply, setting the reply type only when it answers.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <span>
#include <vector>

#include "ConfigWindow/ConfigChannelHost.h"

namespace vn::app::control {

using Reply = std::vector<std::uint8_t>;

void HandleReloadConfiguration(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                               std::uint16_t& replyType);
void HandleFailedHotkeys(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                         std::uint16_t& replyType);
void HandleListGestureProfiles(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                               std::uint16_t& replyType);
void HandleSwitchGestureProfile(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                                std::uint16_t& replyType);
void HandleStartMacroRecording(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                               std::uint16_t& replyType);
void HandleStopMacroRecording(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                              std::uint16_t& replyType);
void HandleMacroRecordingStatus(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                                std::uint16_t& replyType);
void HandleConfigurationLocation(IConfigChannelHost& host, std::span<const std::uint8_t> payload, Reply& reply,
                                 std::uint16_t& replyType);

}  // namespace vn::app::control
