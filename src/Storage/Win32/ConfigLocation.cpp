#include "Storage/Win32/ConfigLocation.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "Base/Win32/WideText.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::config {
namespace {

// The longest path Windows knows; the module-name buffer grows until it holds the name or reaches it.
constexpr std::size_t kMaxPathUnits = 32768;

}  // namespace

std::u16string ReadNameWithGrowingBuffer(const std::function<std::uint32_t(wchar_t*, std::uint32_t)>& query) {
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    for (;;) {
        const std::uint32_t length = query(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return base::ToUtf16(std::wstring_view(buffer.data(), length));
        // The name filled the buffer: it may have been cut short.
        if (buffer.size() >= kMaxPathUnits) return {};
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

std::u16string GetModuleFilePath() {
    return ReadNameWithGrowingBuffer([](wchar_t* buffer, std::uint32_t size) -> std::uint32_t {
        return ::GetModuleFileNameW(nullptr, buffer, size);
    });
}

std::u16string GetExecutableDirectory() {
    const std::u16string modulePath = GetModuleFilePath();
    if (modulePath.empty()) return {};
    return std::u16string(config::ParentPath(modulePath));
}

bool IsPortableFolder(std::u16string_view folder) {
    for (const std::u16string_view name : {config::kPortableMarkerName, config::kConfigFileName})
        if (config::ProbeFile(config::JoinPath(folder, name)).state == config::FileProbeState::Exists) return true;
    return false;
}

std::u16string RoamingAppDataFolder() {
    PWSTR path = nullptr;
    std::u16string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) && path) folder = base::ToUtf16(path);
    ::CoTaskMemFree(path);  // also after a failure, as the call asks
    return folder;
}

std::u16string LocateConfigFile(std::u16string_view exeFolder) {
    if (IsPortableFolder(exeFolder)) return config::JoinPath(exeFolder, config::kConfigFileName);
    const std::u16string roaming = RoamingAppDataFolder();
    if (roaming.empty()) return config::JoinPath(exeFolder, config::kConfigFileName);
    return config::JoinPath(config::JoinPath(roaming, config::kProductFolderName), config::kConfigFileName);
}

}  // namespace vn::config
