/*
 * Decodes the agreement's UTF-8 bytes and rewrites its line ends in one pass.
 */
#include "Presentation/Dialogs/LicenseTerms.h"

#include "Base/Text/Utf.h"

namespace vn::app {

std::u16string NormalizeLicenseTermsText(std::string_view utf8Bytes) {
    if (utf8Bytes.size() > 2 && utf8Bytes.substr(0, 3) == "\xEF\xBB\xBF") utf8Bytes.remove_prefix(3);
    const std::u16string text = base::Utf8ToUtf16(utf8Bytes);
    std::u16string normalized;
    normalized.reserve(text.size() + text.size() / 32);
    for (char16_t c : text) {
        // A CR without an LF vanishes too, joining the text on either side of it.
        if (c == u'\r') continue;
        if (c == u'\n') normalized += u'\r';
        normalized += c;
    }
    return normalized;
}

}  // namespace vn::app
