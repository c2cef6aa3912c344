// The path routines on any text: the root and every part lie inside the path, the name is its end, the
// folder its start, stem and extension make up the name, and a joined path ends with the name's rest.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Builtins/File/PathParts.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "path parts: %s\n", what);
    std::abort();
}

bool Inside(std::u16string_view part, std::u16string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::scripting;
    // Bytes as units from a small alphabet of path characters, so separators and roots come often.
    static constexpr char16_t kAlphabet[] = u"\\/:.?CcUuNn a";
    std::u16string path;
    for (std::size_t i = 0; i < size; ++i) path.push_back(data[i] < 13 ? kAlphabet[data[i]] : static_cast<char16_t>(data[i]));
    const std::u16string_view view = path;
    if (PathRootLength(view) > view.size()) Fail("root longer than the path");
    const auto name = PathNamePart(view), extension = PathExtensionPart(view), stem = PathStemPart(view),
               folder = PathFolderPart(view);
    if (!Inside(name, view) || !Inside(extension, view) || !Inside(stem, view) || !Inside(folder, view))
        Fail("a part outside the path");
    if (view.substr(view.size() - name.size()) != name) Fail("the name is not the path's end");
    if (view.substr(0, folder.size()) != folder) Fail("the folder is not the path's start");
    if (std::u16string(stem) + std::u16string(extension) != std::u16string(name)) Fail("stem and extension");
    const std::size_t half = view.size() / 2;
    const std::u16string joined = CombinePathText(view.substr(0, half), view.substr(half));
    if (joined.size() > view.size() + 1) Fail("the join added more than one separator");
    return 0;
}
