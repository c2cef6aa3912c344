#pragma once
// Where config.toml lives: beside the executable in portable use (portable.txt or config.toml there),
// else in the product's folder under the user's roaming application-data folder. Nothing is created
// here; the atomic writer makes missing folders when the file is first written.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vn::config {

// The running executable's full path; empty on failure. Paths longer than MAX_PATH are found too.
std::u16string GetModuleFilePath();
// The growing-buffer read behind it: query fills the buffer as GetModuleFileNameW does (the number of
// units written; the buffer's size when the name was cut short; 0 on failure). Buffers of 260, 520, ...
// 16,640 and 33,280 units are tried; a name that fills even that gives the empty text.
std::u16string ReadNameWithGrowingBuffer(const std::function<std::uint32_t(wchar_t* buffer, std::uint32_t size)>& query);
// The executable's folder (a root such as C:\ stays whole); empty when the module path is.
std::u16string GetExecutableDirectory();
enum class PortableFolderAnswer : std::uint8_t {
    Portable,     // portable.txt or config.toml (a file, a folder, anything) is in the folder
    NotPortable,  // both are certainly absent
    Unknown,      // neither is there for sure, and the status of one of them could not be read
};

struct PortableFolderCheck {
    PortableFolderAnswer answer = PortableFolderAnswer::NotPortable;
    std::u16string unreadPath;  // Unknown: the file whose status could not be read
    std::uint32_t error = 0;    // Unknown: the Win32 error of that query
};

PortableFolderCheck CheckPortableFolder(std::u16string_view folder);

struct ConfigFileLocation {
    std::u16string path;
    // Not empty when it cannot be told whether the program runs portable: the reason, for the
    // load-failure flow. Starting from a new configuration in the roaming folder instead would silently
    // leave the user's portable configuration behind. path is then the portable candidate.
    std::string failure;
};

// The local configuration path for an executable in exeFolder. When the roaming folder cannot be had,
// the configuration stays beside the executable.
ConfigFileLocation LocateConfigFile(std::u16string_view exeFolder);
// The roaming application-data folder's path; empty when it cannot be obtained.
std::u16string RoamingAppDataFolder();

}  // namespace vn::config
