/*
 * Turns the autocorrect file into a list, and rereads it only when the file looks different. The
 * cache probes the file first and compares path, size and write time with those of the last good
 * read; on a match it hands back the kept result, otherwise it calls the plain load. That load
 * picks a password, reads the text, parses it and sorts the outcome into a new list, no list, or
 * "keep what is installed".
 */
#include "App/Shell/AutocorrectListLoad.h"

#include <algorithm>
#include <utility>

#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app {

namespace {

class StorageFile final : public IAutocorrectListFile {
public:
    config::FileProbe Probe(std::u16string_view path) override { return config::ProbeFileBytes(path); }
    config::MaybeProtectedReadResult Read(std::u16string_view path, std::u16string password, std::string& text) override {
        return config::ReadTextFileMaybeProtected(path, std::move(password), text);
    }
};

}  // namespace

IAutocorrectListFile& StorageAutocorrectListFile() {
    static StorageFile file;
    return file;
}

AutocorrectListLoad LoadStartupAutocorrectList(const config::Settings& settings, std::u16string_view configPath,
                                               IAutocorrectListFile& file, std::u16string_view givenPassword) {
    AutocorrectListLoad load;
    if (!settings.autocorrect.enabled || configPath.empty()) return load;
    std::u16string password(givenPassword);
    // Without a cached password it stays empty, and the read then reports whether one was needed.
    if (password.empty()) (void)config::PasswordCache::Instance().TryGet(password);
    std::string text;
    const auto read = file.Read(config::AutocorrectListPathFor(configPath), password, text);
    // Overwrites this function's copy only; Read received its own by value.
    std::fill(password.begin(), password.end(), u'\0');
    switch (read) {
        case config::MaybeProtectedReadResult::Read: {
            const input::AutocorrectLoadResult result = input::AutocorrectList::Load(text);
            load.list = result.list;
            if (result.rejectedLines != 0) {
                config::IssueLocation location;
                location.location_kind = config::IssueLocationKind::Autocorrect;
                load.skippedLines = config::ConfigIssue(location, config::ConfigIssueCode::AutocorrectLinesSkipped,
                                                        std::to_string(result.firstRejectedLine),
                                                        std::to_string(result.rejectedLines));
            }
            break;
        }
        // A missing file leaves keepInstalled false with no list, so it differs from the failures
        // below: the installed list is not asked to stay.
        case config::MaybeProtectedReadResult::Missing: break;
        case config::MaybeProtectedReadResult::TooLarge:
        case config::MaybeProtectedReadResult::NoPassword:
        case config::MaybeProtectedReadResult::WrongPassword:
        case config::MaybeProtectedReadResult::Failed: load.keepInstalled = true; break;
    }
    std::fill(text.begin(), text.end(), '\0');
    return load;
}

AutocorrectListLoad AutocorrectListCache::Load(const config::Settings& settings, std::u16string_view configPath,
                                               std::u16string_view password) {
    // Returns before the stamp is touched, so switching autocorrect off and on again with an
    // unchanged file still finds the kept list.
    if (!settings.autocorrect.enabled || configPath.empty()) return {};
    const std::u16string path = config::AutocorrectListPathFor(configPath);
    const config::FileProbe probe = file_.Probe(path);
    std::optional<Stamp> stamp;
    if (probe.state == config::FileProbeState::Exists && !probe.isDirectory)
        stamp = Stamp{path, probe.size, probe.lastWriteTime};
    // Without a stamp (no file, or a directory) this cannot match, so the load runs and reports
    // the state itself. A match returns the whole kept result, including its skipped-lines
    // warning, and does not look at the password.
    if (stamp && stamp == stamp_) return kept_;
    AutocorrectListLoad load = LoadStartupAutocorrectList(settings, configPath, file_, password);
    // Kept only when the file was there and gave a list; the stamp is the one taken before the read, so a
    // write during the read makes the next load read again.
    if (stamp && load.list) {
        stamp_ = std::move(stamp);
        kept_ = load;
    } else {
        // Both go together: a stamp left without its list would make the next call return an empty
        // result as if it were current.
        stamp_.reset();
        kept_ = {};
    }
    return load;
}

}  // namespace vn::app
