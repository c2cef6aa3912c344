/*
 * Tries decodings from the strictest to the most forgiving and returns the first that succeeds:
 * strict UTF-8, strict UTF-8 less a cut tail, the code page, then lenient UTF-8.
 */
#include "Builtins/Shell/ConsoleOutput.h"

#include "Base/Text/Utf.h"
#include "Builtins/String/CodePages.h"
#include "Builtins/String/StrictUtf8.h"

namespace vn::scripting {

std::optional<std::u16string> DecodeInCodePage(std::uint32_t codePage, std::string_view bytes) {
    return ConvertCodePageBytes(codePage, bytes, CodePageStrictness::Lenient);
}

std::u16string DecodeConsoleOutput(std::string_view bytes, std::uint32_t codePage, bool truncated,
                                   CodePageDecoder decode) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (bytes.empty()) return {};
    if (bytes.size() >= kMaxEightBitRun) return {};
    if (auto text = DecodeStrictUtf8(bytes)) return std::move(*text);
    if (truncated) {
        // The cap may have cut the last character: try without 1, 2, then 3 bytes, never all of them.
        for (std::size_t cut = 1; cut <= 3 && cut < bytes.size(); ++cut) {
            // Output cut to E2 82 from the three bytes E2 82 AC fails whole and with cut 1, which
            // leaves a lone E2, then decodes with cut 2.
            if (auto text = DecodeStrictUtf8(bytes.substr(0, bytes.size() - cut))) return std::move(*text);
        }
    }
    if (decode != nullptr) {
        if (auto text = decode(codePage, bytes)) return std::move(*text);
    }
    return base::Utf8ToUtf16(bytes);
}

}  // namespace vn::scripting
