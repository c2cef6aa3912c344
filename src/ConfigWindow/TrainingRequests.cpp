/*
 * Switches gesture training, reports its state and sends the last trained stroke.
 * HandleTrainingRequest checks the payload and lets a helper or the case itself write the reply;
 * the reply type is set in one place after the switch. A malformed payload returns true early with
 * no reply type, while false is kept for types that belong to another handler.
 */
#include "ConfigWindow/TrainingRequests.h"

#include <algorithm>

#include "ConfigWindow/ControlWire.h"
#include "Input/Gestures/GestureRecognition.h"

namespace vn::app::control {
namespace {

enum class TrainingSwitchStatus : std::uint32_t { Done = 0, NoAnswer = 2, NoSession = 3 };

constexpr float kThinningDistance = 2.0F;
// The reply's fields before the points: the empty flag, the count of strokes and the point count.
constexpr std::size_t kStrokeReplyHead = 1 + 8 + 2;
constexpr std::size_t kPointBytes = 8;

void SwitchTraining(IConfigChannelHost& host, const ChannelSession* channel, bool on, std::vector<std::uint8_t>& reply) {
    TrainingSwitchStatus status = TrainingSwitchStatus::Done;
    // Only switching on needs an open edit session; switching off works without one, or with a
    // null channel.
    if (on && !(channel && channel->Session().open)) {
        status = TrainingSwitchStatus::NoSession;
    } else if (!host.InvokeOnMainThread([&host, on] { host.SetTrainingMode(on); })) {
        status = TrainingSwitchStatus::NoAnswer;
    }
    // The last byte is the mode the host reports after the attempt, not the one asked for, so it
    // also holds when the switch failed.
    ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(status)).U8(host.TrainingModeOn() ? 1 : 0);
}

void TrainedStroke(IConfigChannelHost& host, std::vector<std::uint8_t>& reply) {
    // A copy, so the count and the points in the reply belong to the same stroke.
    const input::TrainingStroke stroke = host.LastTrainingStroke();
    const std::vector<input::IntegerPoint> points = input::ThinGesturePoints(stroke.points, kThinningDistance);
    // The points that fit in one reply: the window shows what it was sent.
    const std::size_t fit = std::min({points.size(), (kMaxPayloadSize - kStrokeReplyHead) / kPointBytes, std::size_t{0xFFFF}});
    ControlReplyWriter writer(reply);
    // The count is that of strokes, not points; 0 sets the empty flag. The coordinates that follow
    // are signed values sent as their 32-bit pattern: -5 travels as 0xFFFFFFFB.
    writer.Begin().U8(stroke.count == 0 ? 1 : 0).U64(stroke.count).U16(static_cast<std::uint16_t>(fit));
    for (std::size_t i = 0; i < fit; ++i)
        writer.U32(static_cast<std::uint32_t>(points[i].x)).U32(static_cast<std::uint32_t>(points[i].y));
}

}  // namespace

bool HandleTrainingRequest(IConfigChannelHost& host, const ChannelSession* channel, const ControlRequest& request,
                           std::vector<std::uint8_t>& reply, std::uint16_t& replyType) {
    switch (request.type) {
    case 22: {
        const std::optional<std::uint8_t> on = ReadExactU8(request.payload);
        if (!on) return true;
        SwitchTraining(host, channel, *on != 0, reply);
        break;
    }
    case 24:
        // The byte must be there, but its value is not used.
        if (!ReadExactU8(request.payload)) return true;
        ControlReplyWriter(reply).Begin().U8(host.TrainingModeOn() ? 1 : 0);
        break;
    case 26:
        if (!request.payload.empty()) return true;
        TrainedStroke(host, reply);
        break;
    default: return false;
    }
    replyType = static_cast<std::uint16_t>(request.type + 1);
    return true;
}

}  // namespace vn::app::control
