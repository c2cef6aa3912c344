#pragma once
// The configuration window stand-in beside a portable Vantrel.exe, for the end-to-end cases of the
// control channel: the window's files, its log, the wire's hex as the log writes it, and a start of
// the program that opens the window from the tray.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/Utf.h"
#include "Harness/ProgramHarness.h"
#include "Support/Eventually.h"

namespace vn::testing {

using namespace std::chrono_literals;

inline constexpr WPARAM kTrayOpen = 40007;

// The configuration window program beside the executable in `folder`, with the .NET frameworks it
// needs, its steer and its request script.
inline bool AddConfigWindow(const TemporaryFolder& folder, std::string_view script, std::string_view steer = {}) {
    std::error_code error;
    std::filesystem::copy_file(TestBinaryFolder() + L"\\VantrelConfigWindowStandIn.exe", folder.File(L"Vantrel.UI.exe"),
                  std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
    for (const wchar_t* framework : {L"Microsoft.NETCore.App", L"Microsoft.WindowsDesktop.App"})
        std::filesystem::create_directories(std::filesystem::path(folder.Path()) / L"dotnet" / L"shared" / framework / L"10.0.1", error);
    return !error && folder.WriteFile(L"Vantrel.UI.script", script) &&
           folder.WriteFile(L"Vantrel.UI.steer", std::string(steer) + "\nhidden=no\n");
}

inline std::vector<std::string> StandInLog(const TemporaryFolder& folder) {
    std::vector<std::string> lines;
    std::istringstream text(folder.ReadFile(L"Vantrel.UI.log").value_or(""));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline bool HasLine(const std::vector<std::string>& lines, std::string_view prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

inline bool WaitForLine(const TemporaryFolder& folder, std::string_view prefix, std::chrono::milliseconds limit = 20s) {
    return Eventually([&] { return HasLine(StandInLog(folder), prefix); }, limit, 50ms);
}

// Hex of a UTF-16 text as the log writes wire bytes.
inline std::string Utf16Hex(std::string_view ascii) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : ascii) {
        hex += digits[(c >> 4) & 0xF];
        hex += digits[c & 0xF];
        hex += "00";
    }
    return hex;
}

inline std::string StringHex(std::string_view ascii) {
    static const char digits[] = "0123456789abcdef";
    const std::size_t n = ascii.size();
    std::string hex{digits[(n >> 4) & 0xF], digits[n & 0xF], digits[(n >> 12) & 0xF], digits[(n >> 8) & 0xF]};
    return hex + Utf16Hex(ascii);
}

// The program started from the install and, once it runs, the tray's Open: the configuration window
// starts, attaches and plays its script. The main window is null unless the window's log came to `line`.
struct StartedLink {
    std::optional<ProgramRun> run;
    HWND mainWindow = nullptr;
};

inline StartedLink StartAndOpen(const PortableInstall& install, std::string_view line) {
    StartedLink link{ProgramRun::Start(install.ExePath())};
    if (!link.run) return link;
    link.mainWindow = link.run->WaitUntilStarted();
    if (!link.mainWindow || !::PostMessageW(link.mainWindow, WM_COMMAND, kTrayOpen, 0) || !WaitForLine(install.Folder(), line))
        link.mainWindow = nullptr;
    return link;
}

// Files the program or a save left behind in the folder: a session's snapshot or a writer's temporary.
inline std::vector<std::wstring> LeftoverFiles(const TemporaryFolder& folder) {
    std::vector<std::wstring> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.find(L".bak") != std::wstring::npos || name.find(L".tmp") != std::wstring::npos) left.push_back(name);
    }
    return left;
}

inline bool ReplyStatusIs(const std::vector<std::string>& log, std::string_view prefix, std::string_view status) {
    return HasLine(log, std::string(prefix) + std::string(status));
}

// A reply's payload read back field by field from the hex the stand-in logs.
class ReplyFields {
public:
    explicit ReplyFields(std::string_view hex) {
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes_.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    std::uint32_t Number(std::size_t size) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Number(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Number(2)); }
    std::uint32_t U32() { return Number(4); }
    std::string Text() {
        const std::uint16_t units = U16();
        std::u16string text;
        for (std::uint16_t i = 0; i < units; ++i) text += static_cast<char16_t>(U16());
        return base::Utf16ToUtf8(text);
    }
    bool AtEnd() const { return ok_ && at_ == bytes_.size(); }

private:
    std::uint8_t Byte() {
        if (at_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[at_++];
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The payloads of the replies to requests of one type, in the order they came.
inline std::vector<std::string> RepliesTo(const std::vector<std::string>& log, std::uint16_t type) {
    const std::string prefix = "reply " + std::to_string(type) + " " + std::to_string(type + 1) + " 3 ";
    std::vector<std::string> payloads;
    for (const std::string& line : log)
        if (line.starts_with(prefix)) payloads.push_back(line.substr(prefix.size()));
    return payloads;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

}  // namespace vn::testing
