#pragma once
// The way out of a configuration that cannot be loaded: the dialog offers to browse for another file
// (remembered through a redirect stub at the usual location), to start fresh with a default
// configuration (the broken file is moved aside, never deleted), or to close; it comes back until one
// way succeeds. The dialog, the picker and the files are reached through the two interfaces below, so
// the loop itself is plain logic.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"

namespace vn::app {

enum class ConfigLoadFailureChoice : int {
    Continue = 0,  // settings and chosenPath hold the configuration to run with
    Exit = 1,      // the program is to close
};

// The dialog's choices; they are also the ids of its choice buttons.
inline constexpr std::int32_t kLoadFailureBrowse = 1001;
inline constexpr std::int32_t kLoadFailureStartFresh = 1002;
inline constexpr std::int32_t kLoadFailureClose = 1003;

inline constexpr std::string_view kSelectedFileMissingDetails = "the selected file no longer exists";
inline constexpr std::string_view kRememberSelectionFailedDetails =
    "could not save a pointer to the selected file in the local configuration file";
inline constexpr std::string_view kRenameAsideFailedDetails =
    "could not rename the existing configuration file aside, so no new one was written";
inline constexpr std::string_view kDefaultWriteFailedDetails =
    "could not write a new default configuration file at this location";

// Thread: main.
class ILoadFailureUi {
public:
    virtual ~ILoadFailureUi() = default;
    // 1001, 1002 or 1003 (anything else counts as 1003).
    virtual std::int32_t ShowDialog(std::u16string_view localPath, std::u16string_view effectivePath,
                                    std::string_view detailsUtf8) = 0;
    virtual std::optional<std::u16string> BrowseForConfigFile() = 0;
    virtual void ShowErrorBox(base::StringId text) = 0;
};

enum class StubOutcome { Written, SameFile, MoveAsideFailed, WriteFailed };
enum class FreshOutcome { Written, MoveAsideFailed, WriteFailed };

class ILoadFailureFiles {
public:
    virtual ~ILoadFailureFiles() = default;
    virtual config::ConfigLoadResult Load(std::u16string_view path, config::Settings& settings) = 0;
    // The chosen file asked to be written back at once; the result is not examined.
    virtual void WriteBack(std::u16string_view path, const config::Settings& settings) = 0;
    // Makes the local configuration file a stub naming chosenPath.
    virtual StubOutcome RedirectTo(std::u16string_view localPath, std::u16string_view chosenPath) = 0;
    // Moves the file at path aside and writes settings there as a new configuration.
    virtual FreshOutcome ReplaceWith(std::u16string_view path, const config::Settings& settings) = 0;
};

struct LoadFailureInputs {
    std::u16string localPath;      // where the configuration or its redirect stub lives
    std::u16string effectivePath;  // the file that failed (the local file or the redirect target)
    std::string detailsUtf8;
};

// Continue: settings and chosenPath are set; rewriteRequested (may be null) receives whether the chosen
// file asked to be written back (then it is not written here: the caller queues the save); chosenLoad
// (may be null) the load of the chosen file, whose issues the caller reports (an empty result after
// starting fresh).
ConfigLoadFailureChoice RunLoadFailureLoop(const LoadFailureInputs& inputs, ILoadFailureUi& ui,
                                           ILoadFailureFiles& files, config::Settings& settings,
                                           std::u16string& chosenPath, bool* rewriteRequested,
                                           config::ConfigLoadResult* chosenLoad = nullptr);

}  // namespace vn::app
