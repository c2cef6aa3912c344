// The native build starts no processes: every AutoHotkey start fails (no process, no error code), so the
// runs and builtins that use it take their failure paths honestly.
#include <filesystem>

#include "Base/Text/Utf.h"
#include "Scripting/AutoHotkey/AutoHotkeyBridge.h"
#include "Scripting/AutoHotkey/AutoHotkeyProcessTracker.h"

namespace vn::scripting {

bool AutoHotkeyExecutableExists(std::u16string_view path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(base::Utf16ToUtf8(path)), error);
}

void ReadAutoHotkeyOutput(void*, const AutoHotkeyLineCallback& onLine) { AutoHotkeyOutputSplitter().Finish(onLine); }

AutoHotkeyStartResult RunAutoHotkeyAndWait(std::u16string_view, std::u16string_view, std::stop_token,
                                           AutoHotkeyLineCallback) {
    return {false, static_cast<std::uint32_t>(-1), 0};
}

AutoHotkeyStartResult StartAutoHotkeyDetached(std::u16string_view, std::u16string_view, bool, std::stop_token) {
    return {false, 0, 0};
}

AutoHotkeyProcessTracker& AutoHotkeyProcessTracker::Instance() {
    static AutoHotkeyProcessTracker tracker;
    return tracker;
}

AutoHotkeyProcessTracker::~AutoHotkeyProcessTracker() = default;

bool AutoHotkeyProcessTracker::Track(void*, bool) { return false; }
void AutoHotkeyProcessTracker::EndLoadEventProcesses() {}
void AutoHotkeyProcessTracker::EndAll() {}
std::size_t AutoHotkeyProcessTracker::TrackedCount() { return 0; }

bool TrackAutoHotkeyProcess(void* process, bool startedByLoadEvent) {
    return AutoHotkeyProcessTracker::Instance().Track(process, startedByLoadEvent);
}

}  // namespace vn::scripting
