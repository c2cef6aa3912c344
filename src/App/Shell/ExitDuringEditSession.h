#pragma once
// The close handler's part while the configuration window may hold an edit session: the program marks
// its exit pending and asks that window to exit first; the session's end (or the window's confirmation)
// then closes the program. The session can end on the channel's server thread at any moment, also
// between the handler's look at it and its mark, when the end finds nothing to confirm: so the handler
// looks again after marking and, when the session has gone, takes its mark back itself. Both sides take
// the mark with one exchange, so exactly one of them lets the close go on.
//
// Thread: main.
#include <functional>

#include "App/Services/IMmfConfigChannel.h"

namespace vn::app {

enum class CloseDuringSession {
    GoesOn,           // no session (any more): the main window closes now
    WaitsForSession,  // the session's end, or the configuration window, confirms the close later
};

// `askWindowToExit` posts the exit request to the configuration window; false when it could not.
CloseDuringSession CloseWithEditSession(IMmfConfigChannel& channel, const std::function<bool()>& askWindowToExit);

}  // namespace vn::app
