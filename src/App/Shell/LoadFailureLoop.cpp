/*
 * Keeps asking the user what to do about a configuration that could not be loaded, until one is
 * ready to run with or the program is to close. Each pass shows the dialog with the current path
 * and details; the chosen branch either returns or leaves its failure text in those variables for
 * the next pass. Apart from the rewrite flag, the output parameters are written just before a
 * Continue return, so a failed attempt or an Exit leaves the caller's settings as they were.
 */
#include "App/Shell/LoadFailureLoop.h"

namespace vn::app {

ConfigLoadFailureChoice RunLoadFailureLoop(const LoadFailureInputs& inputs, ILoadFailureUi& ui,
                                           ILoadFailureFiles& files, config::Settings& settings,
                                           std::u16string& chosenPath, bool* rewriteRequested,
                                           config::ConfigLoadResult* chosenLoad) {
    if (rewriteRequested) *rewriteRequested = false;
    // The path shown under "Redirected to:" follows a browsed file that failed; starting fresh still
    // replaces the file the configuration came from, never a file the user only looked at.
    std::u16string shownPath = inputs.effectivePath;
    std::string details = inputs.detailsUtf8;
    for (;;) {
        switch (ui.ShowDialog(inputs.localPath, shownPath, details)) {
            case kLoadFailureBrowse: {
                const std::optional<std::u16string> picked = ui.BrowseForConfigFile();
                // A cancelled picker leaves the switch but not the loop, so the dialog comes back
                // with its path and details unchanged.
                if (!picked) break;
                // Loaded into a local record, so a file that fails to load, or that cannot be
                // remembered, puts no partial values into settings.
                config::Settings loaded;
                config::ConfigLoadResult result = files.Load(*picked, loaded);
                if (result.status != config::ConfigLoadStatus::Loaded) {
                    shownPath = *picked;
                    // The full reason (with line and column) also covers a file that could not be opened,
                    // whose parser description is empty.
                    details = result.status == config::ConfigLoadStatus::Failed ? result.message
                                                                                 : std::string(kSelectedFileMissingDetails);
                    break;
                }
                // Without a flag to report through, the caller would not learn that a save is
                // wanted, so the file is written back here.
                if (result.rewriteRequested && !rewriteRequested) files.WriteBack(*picked, loaded);
                switch (files.RedirectTo(inputs.localPath, *picked)) {
                    case StubOutcome::Written:
                    case StubOutcome::SameFile:
                        settings = std::move(loaded);
                        chosenPath = *picked;
                        // Read before the next line moves from result.
                        if (rewriteRequested) *rewriteRequested = result.rewriteRequested;
                        if (chosenLoad) *chosenLoad = std::move(result);
                        return ConfigLoadFailureChoice::Continue;
                    case StubOutcome::MoveAsideFailed:
                    case StubOutcome::WriteFailed:
                        // The picked file itself loaded, so shownPath stays as it was and only the
                        // details change.
                        details = std::string(kRememberSelectionFailedDetails);
                        ui.ShowErrorBox(base::StringId::ConfigRememberSelectionFailedText);
                        break;
                }
                break;
            }
            case kLoadFailureStartFresh: {
                config::Settings fresh;  // the default record, without the seed
                switch (files.ReplaceWith(inputs.effectivePath, fresh)) {
                    case FreshOutcome::MoveAsideFailed:
                        details = std::string(kRenameAsideFailedDetails);
                        ui.ShowErrorBox(base::StringId::ConfigRenameAsideFailedText);
                        break;
                    case FreshOutcome::WriteFailed:
                        details = std::string(kDefaultWriteFailedDetails);
                        ui.ShowErrorBox(base::StringId::ConfigDefaultWriteFailedText);
                        break;
                    case FreshOutcome::Written:
                        settings = std::move(fresh);
                        chosenPath = inputs.effectivePath;
                        if (chosenLoad) *chosenLoad = {};
                        return ConfigLoadFailureChoice::Continue;
                }
                break;
            }
            // Takes in kLoadFailureClose and every unlisted value, so an unexpected dialog result
            // ends the loop instead of repeating it.
            default: return ConfigLoadFailureChoice::Exit;
        }
    }
}

}  // namespace vn::app
