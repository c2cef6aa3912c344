#pragma once
// The Engine builtins' rules that need no shell: the version text, the portable-copy test, the folder
// of the configuration in use, the state change of "let the next gesture through", and the one-at-a-time
// gate of reloads requested by scripts.
//
// Thread: any. The gate is shared by every run; the rest keeps no state.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "Resources/Version.h"

namespace vn::scripting {

inline constexpr std::u16string_view kEngineVersion = u"" VN_VERSION_TEXT;

// True when the configuration file lies in the executable's folder: both folders are normalised without
// touching the disk (separator runs become one backslash, "." goes, ".." takes the element before it,
// trailing separators go) and compared without regard to letter case. An empty folder is never portable.
bool IsPortableCopy(std::u16string_view executableFolder, std::u16string_view localConfigPath);

// The folder of a configuration file: the text before its last separator, without trailing separators,
// but a root keeps its separator ("C:\config.toml" -> "C:\").
std::u16string ConfigFolderOf(std::u16string_view configPath);

// From an active state (0, 3 or above 3) to 3; a disabled one (1, 2) is never overwritten, even by a
// disable that lands between the read and the write. True when the state is 3 afterwards, for the hooks
// to be told.
bool LetNextGestureThrough(std::atomic<std::uint8_t>& state) noexcept;

// Reloads requested by scripts, one at a time: a second caller waits in short slices, giving up when its
// run is asked to stop (the first reload stops every other run).
class EngineReloadGate {
public:
    // True when the caller holds the gate; false when its stop was requested first.
    bool Enter(const std::stop_token& stop);
    void Leave();

private:
    std::mutex mutex_;
    std::condition_variable turnFree_;
    bool busy_ = false;
};

EngineReloadGate& ProcessEngineReloadGate() noexcept;

}  // namespace vn::scripting
