#pragma once
// Reading and writing the state files beside the configuration (formats in Storage/StateFiles.h). They
// are written through the atomic writer, flushed (they are small, and a file rewritten in place and cut
// short by a crash would lose the very windows it exists to restore), and never protected. Loads never
// fail: a missing, unreadable, oversized or invalid file reads as empty.
//
// Thread: any; the operations keep no state.
#include <string>
#include <string_view>
#include <vector>

#include "Storage/StateFiles.h"

namespace vn::config {

// A state file above this size is not read (it reads as empty): they hold a handful of entries.
inline constexpr std::uint64_t kMaxStateFileBytes = 8ull * 1024 * 1024;

std::string LoadGestureProfileState(std::u16string_view path);
bool SaveGestureProfileState(std::u16string_view path, std::string_view activeProfileIdUtf8);

std::vector<MinimizedTrayEntry> LoadMinimizedTrayState(std::u16string_view path);
bool SaveMinimizedTrayState(std::u16string_view path, const std::vector<MinimizedTrayEntry>& entries);

std::vector<HiddenWindowEntry> LoadHiddenWindowState(std::u16string_view path);
bool SaveHiddenWindowState(std::u16string_view path, const std::vector<HiddenWindowEntry>& entries);

}  // namespace vn::config
