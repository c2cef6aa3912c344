#pragma once
// The console's text boxes: multi-line edit controls that keep the newest lines.
// Thread: main (the control's).
#include <windows.h>

#include <cstdint>
#include <string_view>

namespace vn::app {

// Appends the line and CR LF at the end; then, when maxLines (diagnostic_console_max_lines; 0 none) is
// passed, removes the oldest lines so that the newest maxLines stay.
void AppendConsoleLine(HWND edit, std::u16string_view line, std::uint32_t maxLines);
// A flush: the batch (lines each ending in CR LF, see ConsoleBatchText) inserted at the end at once, then
// the oldest lines cut once. A line at a time costs a repaint each, and a burst would take seconds.
void AppendConsoleBatch(HWND edit, std::u16string_view batch, std::uint32_t maxLines);
// The same with the limit of the current settings.
void AppendConsoleLine(HWND edit, std::u16string_view line);

}  // namespace vn::app
