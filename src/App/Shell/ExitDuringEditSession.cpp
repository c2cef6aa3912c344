#include "App/Shell/ExitDuringEditSession.h"

namespace vn::app {

CloseDuringSession CloseWithEditSession(IMmfConfigChannel& channel, const std::function<bool()>& askWindowToExit) {
    if (!channel.IsEditModeOpen()) return CloseDuringSession::GoesOn;
    channel.SetExitRequestedByProgram(true);
    // The session may have ended after the first look: its end found no mark, and nothing else would
    // take it. False from the take means the end took it after all and confirms the close itself.
    const bool ended = !channel.IsEditModeOpen();
    if (!ended && askWindowToExit()) return CloseDuringSession::WaitsForSession;
    return channel.TakeExitRequestedByProgram() ? CloseDuringSession::GoesOn : CloseDuringSession::WaitsForSession;
}

}  // namespace vn::app
