#pragma once
// Running the Load or Unload global event's body while the main thread goes on handling messages.
// Thread: main.
#include <chrono>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Settings/Action.h"
#include "Scripting/Actions/ActionRunner.h"
#include "Settings/GlobalEvent.h"

namespace vn::app {

// Handles every pending message. A quit request met here is put back for the message loop, which
// would otherwise never see it; false then.
bool PumpPendingMessages();

struct PumpedScriptTexts {
    base::StringId caption;  // of the keep-waiting question
    base::StringId text;
    std::u16string_view defaultCaption;
    std::u16string_view defaultText;
};

// Runs body and waits for it, handling messages, asking whether to keep waiting after each time-out
// (when ask is set). A body whose engine no one provides runs nothing. A Load script given up (No, or a
// start-up abort) goes to the runner, which keeps it until it ends; any other is detached.
void RunScriptWithMessagePump(scripting::ActionRunner& runner, const config::ActionBody& body,
                              std::chrono::milliseconds timeout, const PumpedScriptTexts& texts,
                              config::GlobalEventKind kind, bool ask);

// Hands a run to the runner's list, which keeps it until it ends.
void AdoptActionRun(scripting::ActionRunner& runner, scripting::ActionRun run);

}  // namespace vn::app
