#include "App/Win32/ConfigLoadFailureFlow.h"

#include "App/LocalizedStrings.h"
#include "App/Shell/MessageBox.h"
#include "App/Text/Utf.h"
#include "Config/ConfigPaths.h"

namespace vn::app {

std::u16string ConfigLoadFailureText(std::u16string_view localPath, std::u16string_view effectivePath,
                                     std::string_view detailsUtf8) {
    std::u16string text = LoadLocalizedString(StringId::ConfigLoadFailedText);
    text += u"\n\n";
    text += LoadLocalizedString(StringId::ConfigLoadFailedLocalFileLabel);
    text += u' ';
    text += localPath;
    if (config::NormalizePathLexically(localPath) != config::NormalizePathLexically(effectivePath)) {
        text += u'\n';
        text += LoadLocalizedString(StringId::ConfigLoadFailedRedirectedToLabel);
        text += u' ';
        text += effectivePath;
    }
    text += u"\n\n";
    text += LoadLocalizedString(StringId::ConfigLoadFailedDetailsHeading);
    text += u'\n';
    text += Utf8ToUtf16(detailsUtf8);
    return text;
}

ConfigLoadFailureChoice HandleConfigLoadFailure(std::u16string_view localPath, std::u16string_view effectivePath,
                                                std::string_view detailsUtf8, config::Settings&, std::u16string&,
                                                bool* rewriteRequested) {
    if (rewriteRequested) *rewriteRequested = false;
    MessageBoxOptions options;
    options.heading = LoadLocalizedString(StringId::ConfigLoadFailedHeading);
    options.bringToForeground = true;
    ShowMessageBox(LoadLocalizedString(StringId::ProductName), ConfigLoadFailureText(localPath, effectivePath, detailsUtf8),
                   MessageBoxButtons::Ok, MessageBoxIcon::Error, options);
    return ConfigLoadFailureChoice::Exit;
}

}  // namespace vn::app
