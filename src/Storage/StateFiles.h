#pragma once
// The small state files beside the configuration: gesture_profile.dat (the active gesture profile),
// minimized_tray.dat (windows minimized to the notification area) and hidden_windows.dat (windows hidden
// by scripts), kept so that a restart or a crash loses nothing. They are not configuration: each is
// regenerated in full on every save behind a comment header, and reading them is forgiving (a file
// that is not valid TOML reads as empty; entries without their required keys are dropped one by one).
// The text formats are here; reading and writing the files is Storage/Win32/StateFileStore.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::config {

struct MinimizedTrayEntry {
    std::uint64_t hwnd = 0;      // the window handle's value
    std::u16string exe_path;     // the executable that owns the window
    std::u16string title;
    std::int32_t left = 0;       // the window rectangle when it was minimized to the tray
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const MinimizedTrayEntry&) const = default;
};

struct HiddenWindowEntry {
    std::uint64_t hwnd = 0;
    std::u16string exe_path;

    bool operator==(const HiddenWindowEntry&) const = default;
};

// gesture_profile.dat in the folder of that configuration file.
std::u16string GestureProfileStatePath(std::u16string_view configPath);

// In the parsers, sourcePath names the file in parser messages; it may be empty.
std::string FormatGestureProfileState(std::string_view activeProfileIdUtf8);
// The id when `active_profile_id` is a string; empty otherwise (also for text that is not TOML).
std::string ParseGestureProfileState(std::string_view utf8Text, std::u16string_view sourcePath);

std::string FormatMinimizedTrayState(const std::vector<MinimizedTrayEntry>& entries);
std::vector<MinimizedTrayEntry> ParseMinimizedTrayState(std::string_view utf8Text, std::u16string_view sourcePath);

std::string FormatHiddenWindowState(const std::vector<HiddenWindowEntry>& entries);
std::vector<HiddenWindowEntry> ParseHiddenWindowState(std::string_view utf8Text, std::u16string_view sourcePath);

}  // namespace vn::config
