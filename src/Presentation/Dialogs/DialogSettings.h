#pragma once
// Where the dialogs read the current settings snapshot (theme and fonts). The shell owns the snapshot
// and registers a source once at start; until then, and without a source, dialogs use the settings'
// defaults.
//
// Thread: any. The source must be safe to call from any thread.
#include <memory>

#include "Settings/Settings.h"

namespace vn::app::dialogs {

using DialogSettingsSource = std::shared_ptr<const config::Settings> (*)();

void SetDialogSettingsSource(DialogSettingsSource source) noexcept;
// Never null: the source's snapshot, or default settings.
std::shared_ptr<const config::Settings> CurrentDialogSettings();

}  // namespace vn::app::dialogs
