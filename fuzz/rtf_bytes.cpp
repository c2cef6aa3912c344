// RTF bytes from the clipboard decoded in the code page they name: any bytes give text, never a read
// past them. The same input as UTF-16 units escapes to bytes below 0x80 only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Builtins/Clipboard/RtfClipboardText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = vn::scripting::DecodeRtfBytes(bytes);
    if (!bytes.empty() && text.empty()) std::abort();  // the 1252 stand-in maps every byte
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    for (const char c : vn::scripting::EscapeRtfNonAscii(units))
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    return 0;
}
