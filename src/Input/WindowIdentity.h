#pragma once
// The plain identity of a window: class, title and executable file name. Used by the foreground
// watcher, macro recording and the macro builtins; read by Input/Win32/WindowIdentityQueries.h. It is
// defined with the recorded input event, which the steps writer on the scripting floor reads.
#include "Scripting/RecordedInputEvent.h"
