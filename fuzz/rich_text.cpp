// The rich-text readers on any input: RTF read as UTF-16 units (two bytes each) with its code page found
// over the same bytes, and HTML, whose plain text may never be longer than the fragment.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "Builtins/String/RichTextToPlainText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::scripting;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    // Each byte as one unit too, so ASCII seeds reach the control words directly.
    const std::u16string widened(bytes.begin(), bytes.end());
    (void)FindRtfAnsiCodePage(bytes);
    for (const std::u16string* text : std::initializer_list<const std::u16string*>{&units, &widened}) {
        (void)FindRtfAnsiCodePage(*text);
        (void)RtfToPlainText(*text);
        if (HtmlToPlainText(*text).size() > text->size()) {
            std::fprintf(stderr, "rich text: HtmlToPlainText grew the text\n");
            std::abort();
        }
    }
    return 0;
}
