// Image file names from scripts: the format is read from the extension alone, a refusal fails the
// builtin with a message, and appending an accepted extension to any name is always accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Builtins/Capture/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string name;
    for (std::size_t i = 0; i + 1 < size; i += 2) name.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    vn::scripting::ImageFileFormat format = vn::scripting::ImageFileFormat::Bmp;
    vn::scripting::BuiltinResult result;
    const bool accepted = vn::scripting::ImageFormatFromFileName(name, format, result);
    if (accepted && static_cast<std::uint32_t>(format) > 2) std::abort();
    if (!accepted && result.error.empty()) std::abort();
    // A name with a colon after the last separator may be a stream name; only plain names are checked.
    if (name.find(u':') == std::u16string::npos) {
        vn::scripting::BuiltinResult again;
        if (!vn::scripting::ImageFormatFromFileName(name + u".PnG", format, again) ||
            format != vn::scripting::ImageFileFormat::Png)
            std::abort();
    }
    return 0;
}
