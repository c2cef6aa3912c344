#include "Builtins/Clipboard/ClipboardSystem.h"
#include "Builtins/Clipboard/InMemoryClipboard.h"

namespace vn::scripting {

// No system clipboard natively: the process keeps one in memory.
IClipboardSystem& PlatformClipboardSystem() {
    static InMemoryClipboard clipboard;
    return clipboard;
}

}  // namespace vn::scripting
