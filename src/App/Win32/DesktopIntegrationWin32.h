#pragma once
// The desktop links' Win32 side: the current user's registry, the file system's view of a path, the
// AutoHotkey dialog and its file picker. Thread: main.
#include <optional>
#include <string>

#include "App/Shell/DesktopIntegration.h"

namespace vn::app {

class WindowsUserRegistry final : public IUserRegistry {
public:
    RegistryRead Read(std::u16string_view key, std::u16string_view name, std::size_t maxBytes) override;
    bool WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) override;
    bool Delete(std::u16string_view key, std::u16string_view name) override;
};

// GetFileAttributesW.
class WindowsPathProbe final : public IPathProbe {
public:
    PathKind Probe(std::u16string_view path) override;
};

// kAutoHotkeyBrowse when chosen, kAutoHotkeyLeaveAsIs otherwise (also when closed).
std::int32_t ShowAutoHotkeyNotFoundDialog(std::u16string_view configuredPath);
std::optional<std::u16string> BrowseForAutoHotkeyExecutable();

}  // namespace vn::app
