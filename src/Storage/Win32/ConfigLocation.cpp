/*
 * Decides which configuration path the program uses. LocateConfigFile first checks the
 * executable's folder for signs of portable use, and turns to the roaming folder only when both
 * names are certainly absent. An unclear answer keeps the path beside the executable and carries
 * the reason along as text.
 */
#include "Storage/Win32/ConfigLocation.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Storage/ConfigStore.h"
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
        // Strictly less, because a cut-short name reports the full buffer size: 260 from a
        // 260-unit buffer leads to another try with 520.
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

// A name that exists wins even after an earlier probe failed: with an unreadable marker and a
// present config.toml the answer is Portable.
PortableFolderCheck CheckPortableFolder(std::u16string_view folder) {
    PortableFolderCheck check;
    for (const std::u16string_view name : {kPortableMarkerName, kConfigFileName}) {
        std::u16string path = JoinPath(folder, name);
        const FileProbe probe = ProbeFile(path);
        switch (probe.state) {
            case FileProbeState::Exists: return {PortableFolderAnswer::Portable, {}, 0};
            case FileProbeState::Missing: break;
            case FileProbeState::Failed:
                // Keeps the first failure, so path and error belong to the same probe when both
                // fail. The loop goes on, as the other name may still settle the answer.
                if (check.answer != PortableFolderAnswer::Unknown) check = {PortableFolderAnswer::Unknown, std::move(path), probe.error};
                break;
        }
    }
    return check;
}

std::u16string RoamingAppDataFolder() {
    PWSTR path = nullptr;
    std::u16string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) && path) folder = base::ToUtf16(path);
    ::CoTaskMemFree(path);  // also after a failure, as the call asks
    return folder;
}

ConfigFileLocation LocateConfigFile(std::u16string_view exeFolder) {
    std::u16string besideExecutable = JoinPath(exeFolder, kConfigFileName);
    const PortableFolderCheck portable = CheckPortableFolder(exeFolder);
    switch (portable.answer) {
        case PortableFolderAnswer::Portable: return {std::move(besideExecutable), {}};
        case PortableFolderAnswer::Unknown:
            return {std::move(besideExecutable), base::Utf16ToUtf8(portable.unreadPath) + ": " + StatusFailedMessage(portable.error)};
        case PortableFolderAnswer::NotPortable: break;
    }
    const std::u16string roaming = RoamingAppDataFolder();
    // No failure text here: portable use is already ruled out, so the path beside the executable
    // is a plain fallback.
    if (roaming.empty()) return {std::move(besideExecutable), {}};
    return {JoinPath(JoinPath(roaming, kProductFolderName), kConfigFileName), {}};
}

}  // namespace vn::config
