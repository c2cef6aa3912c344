#include "App/Win32/ConfigLoadFailureFlow.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Base/Text/Utf.h"
#include "Storage/ConfigPaths.h"

namespace vn::app {

std::u16string ConfigLoadFailureText(std::u16string_view localPath, std::u16string_view effectivePath,
                                     std::string_view detailsUtf8) {
    std::u16string text = base::LoadLocalizedString(base::StringId::ConfigLoadFailedText);
    text += u"\n\n";
    text += base::LoadLocalizedString(base::StringId::ConfigLoadFailedLocalFileLabel);
    text += u' ';
    text += localPath;
    if (config::NormalizePathLexically(localPath) != config::NormalizePathLexically(effectivePath)) {
        text += u'\n';
        text += base::LoadLocalizedString(base::StringId::ConfigLoadFailedRedirectedToLabel);
        text += u' ';
        text += effectivePath;
    }
    text += u"\n\n";
    text += base::LoadLocalizedString(base::StringId::ConfigLoadFailedDetailsHeading);
    text += u'\n';
    text += base::Utf8ToUtf16(detailsUtf8);
    return text;
}

ConfigLoadFailureChoice HandleConfigLoadFailure(std::u16string_view localPath, std::u16string_view effectivePath,
                                                std::string_view detailsUtf8, config::Settings&, std::u16string&,
                                                bool* rewriteRequested) {
    if (rewriteRequested) *rewriteRequested = false;
    MessageBoxOptions options;
    options.heading = base::LoadLocalizedString(base::StringId::ConfigLoadFailedHeading);
    options.bringToFront = true;
    ShowMessageBox(base::LoadLocalizedString(base::StringId::ProductName), ConfigLoadFailureText(localPath, effectivePath, detailsUtf8),
                   MessageBoxButtonSet::Ok, MessageBoxIcon::Error, options);
    return ConfigLoadFailureChoice::Exit;
}

}  // namespace vn::app
