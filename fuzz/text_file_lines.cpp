// The streamed line scan against the whole-file decode: for any bytes, the scan's count and each line
// (the first 16) must equal the decoded text split at CR, LF and CR LF, and the scan must refuse exactly
// the contents the decode refuses.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Builtins/File/TextFileDecoding.h"

namespace {

using namespace vn::scripting;


[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "text file lines: %s\n", what);
    std::abort();
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::u16string current;
    bool content = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(std::exchange(current, {}));
            content = false;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            continue;
        }
        current.push_back(c);
        content = true;
    }
    if (content) lines.push_back(current);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = DecodeTextFileBytes(bytes);
    MemoryChunkSource counting(bytes);
    const LineScanResult count = ScanTextLines(counting, -1);
    if (!text) {
        if (count.status == LineScanStatus::Ok) Fail("a refused content was counted");
        return 0;
    }
    if (count.status != LineScanStatus::Ok) Fail("a text was refused by the count");
    const std::vector<std::u16string> lines = SplitLines(*text);
    if (count.lineCount != static_cast<std::int64_t>(lines.size())) Fail("the count differs");
    for (std::size_t i = 0; i < lines.size() && i < 16; ++i) {
        MemoryChunkSource source(bytes);
        const LineScanResult line = ScanTextLines(source, static_cast<std::int64_t>(i));
        if (line.status != LineScanStatus::Ok || !line.lineFound) Fail("a line was not found");
        if (line.lineText != lines[i]) Fail("a line differs");
    }
    MemoryChunkSource beyond(bytes);
    if (ScanTextLines(beyond, static_cast<std::int64_t>(lines.size())).lineFound) Fail("a line past the end");
    return 0;
}
