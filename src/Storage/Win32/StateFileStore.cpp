/*
 * Loads and saves three small state files: the active gesture profile, the windows minimized to
 * the tray and the hidden windows. Loads share ReadStateFile and pass its text to the parser for
 * their format; without text they return an empty value. Saves format the whole state and replace
 * the file through the atomic writer, returning whether that worked.
 */
#include "Storage/Win32/StateFileStore.h"

#include <optional>

#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::config {
namespace {

// Turns each failure into nullopt, so callers cannot tell a missing file from an oversized one. An
// existing empty file is different: it gives an empty string, which still goes to the parser.
std::optional<std::string> ReadStateFile(std::u16string_view path) {
    if (ProbeFile(path).state != FileProbeState::Exists) return std::nullopt;
    FileReadResult read = ReadWholeFile(path, kMaxStateFileBytes);
    if (read.outcome != FileReadOutcome::Read) return std::nullopt;
    // The explicit move is needed because a member of a local is not moved automatically on
    // return.
    return std::move(read.bytes);
}

}  // namespace

std::string LoadGestureProfileState(std::u16string_view path) {
    const std::optional<std::string> text = ReadStateFile(path);
    return text ? ParseGestureProfileState(*text, path) : std::string();
}

bool SaveGestureProfileState(std::u16string_view path, std::string_view activeProfileIdUtf8) {
    return WriteFileAtomically(path, FormatGestureProfileState(activeProfileIdUtf8));
}

std::vector<MinimizedTrayEntry> LoadMinimizedTrayState(std::u16string_view path) {
    const std::optional<std::string> text = ReadStateFile(path);
    return text ? ParseMinimizedTrayState(*text, path) : std::vector<MinimizedTrayEntry>{};
}

bool SaveMinimizedTrayState(std::u16string_view path, const std::vector<MinimizedTrayEntry>& entries) {
    return WriteFileAtomically(path, FormatMinimizedTrayState(entries));
}

std::vector<HiddenWindowEntry> LoadHiddenWindowState(std::u16string_view path) {
    const std::optional<std::string> text = ReadStateFile(path);
    return text ? ParseHiddenWindowState(*text, path) : std::vector<HiddenWindowEntry>{};
}

bool SaveHiddenWindowState(std::u16string_view path, const std::vector<HiddenWindowEntry>& entries) {
    return WriteFileAtomically(path, FormatHiddenWindowState(entries));
}

}  // namespace vn::config
