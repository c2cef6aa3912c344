#pragma once
// The program's small links with the desktop it runs on: the autostart entry under the user's Run key,
// repaired when it names a file that is gone; the configured AutoHotkey executable, reported when it is
// missing and located again on request; and the one-time first-run presentation choice left in the
// registry by the installer. The rules are here over seams (the user's registry, the file system, the
// dialogs); Win32 provides the real ones.
//
// Thread: main.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::config {
struct Settings;
}

namespace vn::app {

inline constexpr std::u16string_view kRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::u16string_view kAutostartValueName = u"Vantrel";
inline constexpr std::u16string_view kProgramKey = u"Software\\Vantrel";
inline constexpr std::u16string_view kFirstRunPresentationValueName = u"FirstRunPresentation";
// The buffers the values are read into, in bytes, less the room for a terminating zero.
inline constexpr std::size_t kAutostartValueBytes = 524;
inline constexpr std::size_t kFirstRunValueBytes = 62;

enum class RegistryReadStatus { KeyUnavailable, Read, Missing, TooLong, Failed };

struct RegistryRead {
    RegistryReadStatus status = RegistryReadStatus::Failed;
    bool isText = false;  // REG_SZ
    std::u16string text;  // a text value up to its first zero, within what was read
};

// Values under keys of the current user, each key opened with query and set-value access.
class IUserRegistry {
public:
    virtual ~IUserRegistry() = default;
    // At most maxBytes are read; a longer value is TooLong.
    virtual RegistryRead Read(std::u16string_view key, std::u16string_view name, std::size_t maxBytes) = 0;
    virtual bool WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) = 0;
    virtual bool Delete(std::u16string_view key, std::u16string_view name) = 0;
};

enum class PathKind { Missing, File, Folder };

class IPathProbe {
public:
    virtual ~IPathProbe() = default;
    virtual PathKind Probe(std::u16string_view path) = 0;
};

// The program path at the start of a command: inside its quotation marks when it starts with one (to the
// end without a closing one), else up to the first space.
std::u16string ExtractProgramPath(std::u16string_view command);

enum class AutostartOutcome { NoRunKey, NoEntry, NoModulePath, Kept, Rewritten, RewriteFailed };

// Leaves a value naming an existing file alone, even another program's or another copy's; rewrites any
// other (gone, a folder, too long, not REG_SZ) to the quoted module path. Never creates the value.
AutostartOutcome RefreshAutostartEntry(IUserRegistry& registry, IPathProbe& files, std::u16string_view modulePath);

enum class FirstRunChoice : std::int32_t { None = 0, Styles = 1, Classic = 2 };

// Read once: a value that was read (whatever its type) or was too long is deleted.
FirstRunChoice ReadFirstRunPresentationChoice(IUserRegistry& registry);

inline constexpr std::int32_t kAutoHotkeyBrowse = 1001;
inline constexpr std::int32_t kAutoHotkeyLeaveAsIs = 1002;

class IAutoHotkeyCheckUi {
public:
    virtual ~IAutoHotkeyCheckUi() = default;
    // kAutoHotkeyBrowse or kAutoHotkeyLeaveAsIs.
    virtual std::int32_t ShowNotFoundDialog(std::u16string_view configuredPath) = 0;
    virtual std::optional<std::u16string> BrowseForExecutable() = 0;
    // Publishes the settings with the new path and queues their save.
    virtual void StoreExecutablePath(std::u16string path) = 0;
    virtual void PrintSystemLine(std::u16string_view line) = 0;
};

enum class AutoHotkeyCheckOutcome { NotChecked, Busy, Found, PathStored, Reported };

// The check of the configured AutoHotkey executable. One at a time: the dialog's message loop runs posted
// calls, and a check arriving meanwhile (a second settings apply) is dropped, not stacked.
class AutoHotkeyCheck {
public:
    AutoHotkeyCheckOutcome Run(const config::Settings& settings, bool safeMode, IPathProbe& files, IAutoHotkeyCheckUi& ui);

private:
    bool running_ = false;
};

// String 256 with the path, cut to 1,023 characters.
std::u16string AutoHotkeyNotFoundLine(std::u16string_view configuredPath);

}  // namespace vn::app
