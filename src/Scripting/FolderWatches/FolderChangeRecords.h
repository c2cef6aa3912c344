#pragma once
// The change records that one completed folder read leaves in its buffer, decoded into the changes a
// watch's script is run for. The walker trusts nothing in the buffer: every record and name must lie
// wholly within the bytes the read reported, and each next-record offset must move past the record
// (records never overlap), so a damaged buffer ends the walk instead of reading past it.
//
// Thread: any; pure.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

// One change as a script sees it: the action text and the path relative to the watched folder, exactly
// as Windows reports it (empty for an overflow).
struct FolderWatchEvent {
    std::u16string_view action;  // one of the static texts below
    std::u16string path;

    bool operator==(const FolderWatchEvent&) const = default;
};

inline constexpr std::u16string_view kFolderWatchOverflow = u"overflow";

// "created", "deleted", "renamed-old-name", "renamed-new-name" for the Windows actions 1, 2, 4 and 5;
// "modified" for 3 and any other value.
std::u16string_view FolderWatchActionText(std::uint32_t action);

// Walks the FILE_NOTIFY_INFORMATION records (next offset, action, name length in bytes, then the
// UTF-16 name) from offset 0 over the bytes the read reported. A record that does not fit, or an offset
// that does not pass the record, ends the walk; the changes before it stay. Offsets need not be
// multiples of 4 (Wine packs its records tightly).
std::vector<FolderWatchEvent> DecodeFolderChangeRecords(std::span<const std::byte> bytes);

}  // namespace vn::scripting
