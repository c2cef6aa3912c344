#pragma once
// Where script code running on a run thread reads the current settings snapshot. The shell owns the
// snapshot (the application controller on Windows) and registers a source for it once, before any
// run starts; portable code never reaches the controller itself.
//
// Thread: any. The source must be safe to call from any thread and return a record that stays valid
// while the pointer is held.
#include <memory>

namespace vn::config {
struct Settings;
}

namespace vn::scripting {

using ScriptSettingsSource = std::shared_ptr<const config::Settings> (*)();

// A null source (the default) means no settings are loaded: readers use the settings' defaults.
void SetScriptSettingsSource(ScriptSettingsSource source) noexcept;
// The current snapshot, or null when there is no source or it has no settings yet.
std::shared_ptr<const config::Settings> CurrentScriptSettings();

}  // namespace vn::scripting
