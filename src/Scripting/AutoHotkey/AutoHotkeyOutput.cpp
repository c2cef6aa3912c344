/*
 * Collects bytes until a line feed completes a line and converts only whole lines, so a character
 * or a CR LF pair split between two blocks still comes out right.
 */
#include "Scripting/AutoHotkey/AutoHotkeyOutput.h"

#include "Base/Text/Utf.h"

namespace vn::scripting {

void AutoHotkeyOutputSplitter::Append(std::string_view bytes, const AutoHotkeyLineCallback& onLine) {
    // Only the new bytes can hold a line feed: the pending ones were searched before.
    std::size_t searchFrom = pending_.size();
    pending_.append(bytes);
    std::size_t lineStart = 0;
    for (std::size_t feed = pending_.find('\n', searchFrom); feed != std::string::npos;
         feed = pending_.find('\n', lineStart)) {
        std::string_view line(pending_.data() + lineStart, feed - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (onLine) onLine(base::Utf8ToUtf16(line));
        lineStart = feed + 1;
    }
    // Blocks "ab\r" and "\ncd" pass "ab" and leave "cd" here. Erasing waits until the loop ends
    // because its offsets refer to the unshortened buffer.
    pending_.erase(0, lineStart);
}

void AutoHotkeyOutputSplitter::Finish(const AutoHotkeyLineCallback& onLine) {
    if (!pending_.empty() && onLine) onLine(base::Utf8ToUtf16(pending_));
    pending_.clear();
}

}  // namespace vn::scripting
