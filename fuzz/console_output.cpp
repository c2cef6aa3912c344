// What a console program printed, decoded: never fails, never reads past the bytes, and output that is
// valid UTF-8 (after a dropped byte-order mark) decodes to exactly that text. The first byte picks the
// truncated flag and the code page (1252, which the native build converts, or one it cannot).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Builtins/Shell/ConsoleOutput.h"
#include "Builtins/String/StrictUtf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool truncated = (data[0] & 1) != 0;
    const std::uint32_t codePage = (data[0] & 2) != 0 ? 1252 : 437;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string text = vn::scripting::DecodeConsoleOutput(bytes, codePage, truncated);
    std::string_view body = bytes;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    if (vn::scripting::IsStrictUtf8(body) && text != vn::base::Utf8ToUtf16(body)) std::abort();
    if (!body.empty() && text.empty()) std::abort();
    return 0;
}
