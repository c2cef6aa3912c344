#pragma once
// Cuts an AutoHotkey process's output (UTF-8 bytes, in whatever blocks the pipe delivers) into lines: a
// line feed ends a line and one carriage return before it is dropped; a last line without a line feed is
// passed when the output ends, as it is.
//
// Thread: the one reading the pipe.
#include <functional>
#include <string>
#include <string_view>

namespace vn::scripting {

using AutoHotkeyLineCallback = std::function<void(std::u16string_view line)>;

class AutoHotkeyOutputSplitter {
public:
    // Passes every line the bytes complete to the callback (when set), in order.
    void Append(std::string_view bytes, const AutoHotkeyLineCallback& onLine);
    // The output ended: a non-empty remainder is the last line.
    void Finish(const AutoHotkeyLineCallback& onLine);

private:
    std::string pending_;
};

}  // namespace vn::scripting
