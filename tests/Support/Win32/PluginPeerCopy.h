#pragma once
// A copy of the test plugin in a folder of the test's: its steering file beside it, its command file to
// steer it while it runs, and its log read back line by line.
#include <windows.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Harness/ProgramHarness.h"

namespace vn::testing {

class PluginPeerCopy {
public:
    // Copies the console plugin (or its GUI twin) into the folder as `name` (with ".exe").
    PluginPeerCopy(const std::wstring& folder, std::wstring_view name, bool gui = false)
        : stem_(folder + L"\\" + std::wstring(name)) {
        const std::wstring source = TestBinaryFolder() + (gui ? L"\\VantrelPluginPeerGui.exe" : L"\\VantrelPluginPeer.exe");
        copied_ = ::CopyFileW(source.c_str(), ExePath().c_str(), FALSE) != FALSE;
    }
    bool Ready() const { return copied_; }
    std::wstring ExePath() const { return stem_ + L".exe"; }

    bool Steer(std::string_view lines) const { return WriteAll(stem_ + L".steer", lines, CREATE_ALWAYS); }
    bool Command(std::string_view line) const { return WriteAll(stem_ + L".commands", std::string(line) + "\n", OPEN_ALWAYS); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::optional<std::string> bytes = ReadSharedFile(stem_ + L".log");
        if (!bytes) return lines;
        std::istringstream stream(*bytes);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }
    // The first logged line that starts with the prefix, without it.
    std::optional<std::string> LoggedAfter(std::string_view prefix) const {
        for (const std::string& line : LogLines())
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        return std::nullopt;
    }
    // How many logged lines start with the prefix.
    std::size_t CountStartingWith(std::string_view prefix) const {
        std::size_t count = 0;
        for (const std::string& line : LogLines()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    bool Logged(std::string_view line) const {
        for (const std::string& logged : LogLines())
            if (logged == line) return true;
        return false;
    }
    // Ends its latest launch's process as a crash would, and waits for it to be gone.
    bool Kill() const {
        std::optional<std::string> pid;
        for (const std::string& line : LogLines())
            if (line.rfind("pid ", 0) == 0) pid = line.substr(4);
        if (!pid) return false;
        const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(*pid)));
        if (process == nullptr) return false;
        const bool ended = ::TerminateProcess(process, 9) && ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
        ::CloseHandle(process);
        return ended;
    }
    // The `launch <pid>` lines, one per normal start (probes are not counted); none before the first.
    std::vector<std::string> Launches() const {
        std::vector<std::string> lines;
        const std::optional<std::string> bytes = ReadSharedFile(stem_ + L".launches");
        if (!bytes) return lines;
        std::istringstream stream(*bytes);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }

private:
    static bool WriteAll(const std::wstring& path, std::string_view text, DWORD disposition) {
        HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
        ::CloseHandle(file);
        return ok;
    }

    std::wstring stem_;
    bool copied_ = false;
};

}  // namespace vn::testing
