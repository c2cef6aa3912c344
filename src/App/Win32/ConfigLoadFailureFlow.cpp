/*
 * Connects the load-failure loop to the real dialogs and the real configuration files.
 * HandleConfigLoadFailure makes two stateless adapters, one for the screen and one for storage,
 * and runs the loop with them; the loop calls back through their interfaces. The storage adapter
 * translates the store's outcomes into the loop's own, and an outcome it does not know counts as a
 * failed write. The dialog reduces whatever ends it to one of three choices.
 */
#include "App/Win32/ConfigLoadFailureFlow.h"

#include <windows.h>
#include <shobjidl.h>

#include "App/Win32/FileOpenDialog.h"
#include "App/Win32/ShellNotices.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Storage/ConfigPaths.h"
#include "Storage/ConfigStore.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/ConfigFiles.h"

namespace vn::app {
namespace {

using base::StringId;

// Passes the loop's questions to the free functions. Two of these share their member's name and
// need the vn::app qualifier, without which the member would call itself.
class DialogUi final : public ILoadFailureUi {
public:
    std::int32_t ShowDialog(std::u16string_view localPath, std::u16string_view effectivePath,
                            std::string_view detailsUtf8) override {
        return ShowConfigLoadFailureDialog(localPath, effectivePath, detailsUtf8);
    }
    std::optional<std::u16string> BrowseForConfigFile() override { return vn::app::BrowseForConfigFile(); }
    void ShowErrorBox(StringId text) override { vn::app::ShowErrorBox(text); }
};

// Keeps the store's types away from the loop: results leave here as the loop's own outcomes, apart
// from a load, which is passed on as it is.
class StoreFiles final : public ILoadFailureFiles {
public:
    config::ConfigLoadResult Load(std::u16string_view path, config::Settings& settings) override {
        return config::LoadConfigFile(path, settings);
    }
    // The interface has no result for this step, so the outcome of the atomic write stays here.
    void WriteBack(std::u16string_view path, const config::Settings& settings) override {
        (void)config::WriteFileAtomically(path, config::SerializeConfig(settings));
    }
    StubOutcome RedirectTo(std::u16string_view localPath, std::u16string_view chosenPath) override {
        // With no default label, the compiler can warn when the store gains an outcome that is not
        // translated here.
        switch (config::RedirectConfigToFile(localPath, chosenPath).outcome) {
            case config::RedirectConfigOutcome::StubWritten: return StubOutcome::Written;
            case config::RedirectConfigOutcome::SameFile: return StubOutcome::SameFile;
            case config::RedirectConfigOutcome::MoveAsideFailed: return StubOutcome::MoveAsideFailed;
            case config::RedirectConfigOutcome::StubWriteFailed: return StubOutcome::WriteFailed;
        }
        // Reached only by a value outside the cases above; it is reported as a failure so that it
        // cannot pass for a written stub.
        return StubOutcome::WriteFailed;
    }
    FreshOutcome ReplaceWith(std::u16string_view path, const config::Settings& settings) override {
        switch (config::ReplaceConfigWithSettings(path, settings).outcome) {
            case config::ReplaceConfigOutcome::Written: return FreshOutcome::Written;
            case config::ReplaceConfigOutcome::MoveAsideFailed: return FreshOutcome::MoveAsideFailed;
            case config::ReplaceConfigOutcome::WriteFailed: return FreshOutcome::WriteFailed;
        }
        // As in RedirectTo, an unknown value must not look like a written file.
        return FreshOutcome::WriteFailed;
    }
};

}  // namespace

// Builds the dialog from localized texts, the paths and the failure's details, and returns the
// choice after it closes.
std::int32_t ShowConfigLoadFailureDialog(std::u16string_view localPath, std::u16string_view effectivePath,
                                         std::string_view detailsUtf8) {
    MessageDialog dialog;
    dialog.title = base::LoadLocalizedString(StringId::ProductName);
    dialog.heading = base::LoadLocalizedString(StringId::ConfigLoadFailedHeading);
    dialog.text = base::LoadLocalizedString(StringId::ConfigLoadFailedText);
    dialog.icon = MessageBoxIcon::Error;
    dialog.details.emplace_back(base::LoadLocalizedString(StringId::ConfigLoadFailedLocalFileLabel), std::u16string(localPath));
    // Both paths are normalized before the comparison, so two spellings with the same normal form
    // do not look like a redirect. The second row appears only when the paths really differ.
    if (config::NormalizePathLexically(localPath) != config::NormalizePathLexically(effectivePath)) {
        dialog.details.emplace_back(base::LoadLocalizedString(StringId::ConfigLoadFailedRedirectedToLabel),
                                    std::u16string(effectivePath));
    }
    dialog.detailsHeading = base::LoadLocalizedString(StringId::ConfigLoadFailedDetailsHeading);
    // The details arrive as UTF-8, while the dialog's texts are UTF-16.
    dialog.detailsText = base::Utf8ToUtf16(detailsUtf8);
    // The first value of each entry is the id that Show returns for it, and the check at the end
    // relies on these same constants.
    dialog.choices = {
        {kLoadFailureBrowse, base::LoadLocalizedString(StringId::ConfigLoadFailedBrowseTitle),
         base::LoadLocalizedString(StringId::ConfigLoadFailedBrowseDescription)},
        {kLoadFailureStartFresh, base::LoadLocalizedString(StringId::ConfigLoadFailedStartFreshTitle),
         base::LoadLocalizedString(StringId::ConfigLoadFailedStartFreshDescription)},
        {kLoadFailureClose, base::LoadLocalizedString(StringId::ConfigLoadFailedCloseTitle),
         base::LoadLocalizedString(StringId::ConfigLoadFailedCloseDescription)},
    };
    dialog.defaultId = kLoadFailureBrowse;
    // Dismissing the dialog counts as choosing to close, so it never starts a fresh configuration.
    dialog.cancelResult = kLoadFailureClose;
    dialog.bringToFront = true;
    const std::int32_t choice = dialog.Show();
    // Any other id becomes kLoadFailureClose, so callers need to handle just the three choices.
    return choice == kLoadFailureBrowse || choice == kLoadFailureStartFresh ? choice : kLoadFailureClose;
}

std::optional<std::u16string> BrowseForConfigFile() {
    // Not localized: the pattern names stay as the file system shows them.
    const COMDLG_FILTERSPEC types[] = {{L"Configuration files (*.toml)", L"*.toml"}, {L"All files (*.*)", L"*.*"}};
    // The second filter lets the user reach a configuration file that does not end in .toml.
    return BrowseForExistingFile(types);
}

ConfigLoadFailureChoice HandleConfigLoadFailure(std::u16string_view localPath, std::u16string_view effectivePath,
                                                std::string_view detailsUtf8, config::Settings& settings,
                                                std::u16string& chosenPath, bool* rewriteRequested,
                                                config::ConfigLoadResult* chosenLoad) {
    // Both adapters live on this stack frame, which lasts until the loop returns.
    DialogUi ui;
    StoreFiles files;
    // Owned copies of the texts, so the loop's inputs do not depend on the caller's buffers while
    // it fills settings and chosenPath.
    const LoadFailureInputs inputs{std::u16string(localPath), std::u16string(effectivePath), std::string(detailsUtf8)};
    return RunLoadFailureLoop(inputs, ui, files, settings, chosenPath, rewriteRequested, chosenLoad);
}

}  // namespace vn::app
