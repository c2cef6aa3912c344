#pragma once
// The replay of a drawn gesture as a real mouse drag: a move to the first point, then one batch of
// the press and the moves to every further point, then the release. Built as plain records so that
// the plan is tested without a desktop; sent through the current input sink.
//
// Thread: any run thread.
#include <optional>
#include <vector>

#include "Input/Injection/InputRecord.h"
#include "Input/ScreenGeometry.h"
#include "Settings/TriggerContext.h"

namespace vn::scripting {

struct GestureRelayPlan {
    input::InputRecord firstMove;
    std::vector<input::InputRecord> batch;  // the press, then a move per further point
    input::InputRecord release;
};

// Nothing when the trigger is not a gesture, has no points, or was drawn with the draw key. The stored
// code 6 is taken like 1; swapped buttons exchange left and right.
std::optional<GestureRelayPlan> PlanGestureRelay(const config::TriggerContext& trigger, bool buttonsSwapped,
                                                 const input::ScreenRect& virtualScreen);

// Sends the plan under a 2,000-ms physical-input lease (released on every way out), 20 ms after the
// first move and after the batch. The release goes whenever the batch inserted anything, so a button
// that went down is let go even when the batch was cut short. True only when every record went in.
bool SendGestureRelay(const GestureRelayPlan& plan);

}  // namespace vn::scripting
