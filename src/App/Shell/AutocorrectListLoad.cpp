#include "App/Shell/AutocorrectListLoad.h"

#include <algorithm>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app {

AutocorrectListLoad LoadStartupAutocorrectList(const config::Settings& settings, std::u16string_view configPath) {
    AutocorrectListLoad load;
    if (!settings.autocorrect.enabled || configPath.empty()) return load;
    std::u16string password;
    (void)config::PasswordCache::Instance().TryGet(password);
    std::string text;
    const auto read = config::ReadTextFileMaybeProtected(config::AutocorrectListPathFor(configPath), password, text);
    std::fill(password.begin(), password.end(), u'\0');
    if (read == config::MaybeProtectedReadResult::Read) {
        const input::AutocorrectLoadResult result = input::AutocorrectList::Load(text);
        load.list = result.list;
        if (result.rejectedLines != 0) {
            const std::u16string count = base::Utf8ToUtf16(std::to_string(result.rejectedLines));
            const std::u16string line = base::Utf8ToUtf16(std::to_string(result.firstRejectedLine));
            load.warning = base::FormatMessageText(
                base::LoadLocalizedString(base::StringId::ConfigIssueAutocorrectLinesSkipped), {count, u"", u"", line});
        }
    }
    std::fill(text.begin(), text.end(), '\0');
    return load;
}

}  // namespace vn::app
