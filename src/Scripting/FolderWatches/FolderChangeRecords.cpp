#include "Scripting/FolderWatches/FolderChangeRecords.h"

#include <cstring>

namespace vn::scripting {
namespace {

constexpr std::size_t kHeaderBytes = 12;  // next offset, action, name length: three 32-bit fields

std::uint32_t ReadWord(std::span<const std::byte> bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

}  // namespace

std::u16string_view FolderWatchActionText(std::uint32_t action) {
    switch (action) {
    case 1: return u"created";
    case 2: return u"deleted";
    case 4: return u"renamed-old-name";
    case 5: return u"renamed-new-name";
    default: return u"modified";
    }
}

std::vector<FolderWatchEvent> DecodeFolderChangeRecords(std::span<const std::byte> bytes) {
    std::vector<FolderWatchEvent> events;
    events.reserve(bytes.size() / 64);  // a typical record; more grow the list
    std::size_t at = 0;
    while (bytes.size() - at >= kHeaderBytes) {
        const std::uint32_t next = ReadWord(bytes, at);
        const std::uint32_t action = ReadWord(bytes, at + 4);
        const std::size_t nameBytes = ReadWord(bytes, at + 8);
        if (nameBytes > bytes.size() - at - kHeaderBytes) break;
        std::u16string name(nameBytes / 2, u'\0');
        if (!name.empty()) std::memcpy(name.data(), bytes.data() + at + kHeaderBytes, name.size() * 2);
        events.push_back({FolderWatchActionText(action), std::move(name)});
        // Windows rounds offsets to 4 bytes, Wine does not: the fields are read unaligned either way.
        if (next == 0 || next < kHeaderBytes + nameBytes || next > bytes.size() - at) break;
        at += next;
    }
    return events;
}

}  // namespace vn::scripting
