// The folder-change record walker over arbitrary bytes: it never reads outside the buffer (the
// sanitizers watch a copy of exactly the given size), every change it reports has a known action text,
// and a name never has more units than the buffer has bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "Scripting/FolderWatches/FolderChangeRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size heap copy, so a read one byte past the end is caught.
    std::unique_ptr<std::byte[]> bytes(new std::byte[size == 0 ? 1 : size]);
    if (size) std::memcpy(bytes.get(), data, size);
    const auto events = vn::scripting::DecodeFolderChangeRecords(std::span<const std::byte>(bytes.get(), size));
    for (const auto& event : events) {
        const std::u16string_view action = event.action;
        if (action != u"created" && action != u"deleted" && action != u"modified" && action != u"renamed-old-name" &&
            action != u"renamed-new-name")
            std::abort();
        if (event.path.size() * 2 > size) std::abort();
    }
    if (events.size() > size / 12) std::abort();
    return 0;
}
