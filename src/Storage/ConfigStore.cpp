/*
 * Turns configuration text into a checked record and back, and decides from a file's status
 * whether it is worth reading. A load goes through LoadDecisionForProbe, the caller's read,
 * LoadDecisionAfterRead and ParseConfigText; an empty optional means "go on", a filled one is the
 * final result. The redirect stub takes a parallel path through RedirectDecisionForProbe and
 * ParseConfigRedirectText, which reads what BuildRedirectStubText writes. Nothing is kept between
 * calls.
 */
#include "Storage/ConfigStore.h"

#include "Settings/Toml.h"

#include "Base/Text/Utf.h"
#include "Storage/ConfigPaths.h"
#include "Settings/ConfigText.h"
#include "Settings/LoadTimePasses.h"
#include "Settings/SettingsDocument.h"

namespace vn::config {
namespace {

// The comment itself contains "config_location", so a stub whose section was deleted still passes
// the text search in ParseConfigRedirectText; the parse then finds no table and the file counts as
// ordinary.
constexpr std::string_view kRedirectStubHeader =
    "# Vantrel configuration -- redirect stub\n"
    "# This file only points at your real configuration file; it is not read\n"
    "# for settings itself (see [config_location] below). Delete this section\n"
    "# and this file will go back to holding settings directly.\n"
    "\n";

// Relies on the initializers of ConfigLoadResult, whose status starts as Defaults.
ConfigLoadResult DefaultsLoad() { return {}; }

toml::parse_result ParseWithSource(std::string_view utf8Text, std::u16string_view sourcePath) {
    if (sourcePath.empty()) return toml::parse(utf8Text);
    return toml::parse(utf8Text, base::Utf16ToUtf8(sourcePath));
}

// Serves ConfigLoadResult and ConfigRedirect, so both must keep these four fields under the same
// names. The status is left to the caller.
template <typename Result>
void FillSyntaxError(Result& result, const toml::parse_error& error) {
    result.line = static_cast<std::uint32_t>(error.source().begin.line);
    result.column = static_cast<std::uint32_t>(error.source().begin.column);
    result.parseErrorText = std::string(error.description());
    result.message = SyntaxErrorMessage(result.parseErrorText, result.line, result.column);
}

// A relative stub target against the stub's folder, as the path library joins paths: a target with a
// root directory of its own keeps only the folder's drive, one with another drive stays as it is.
std::u16string ResolveAgainst(std::u16string_view folder, std::u16string_view target) {
    // A target such as "D:x" is returned untouched, not even normalized.
    const bool hasDrive = target.size() >= 2 && target[1] == u':';
    if (hasDrive) return std::u16string(target);
    if (!target.empty() && IsPathSeparator(target.front())) {
        // "\cfg\config.toml" named by a stub in "C:\stub" becomes "C:\cfg\config.toml". A folder
        // on a network share has no drive to lend, so the target then keeps only its own root.
        const std::u16string_view folderDrive =
            folder.size() >= 2 && folder[1] == u':' ? folder.substr(0, 2) : std::u16string_view{};
        return NormalizePathLexically(std::u16string(folderDrive) + std::u16string(target));
    }
    return NormalizePathLexically(JoinPath(folder, target));
}

std::string GroupedDecimal(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so positions still to come are not shifted: "67108864" becomes
    // "67108,864", then "67,108,864". Stopping at 3 avoids a leading comma.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    return digits;
}

}  // namespace

std::string StatusFailedMessage(std::uint32_t win32Error) {
    return "could not query the file's status (Windows error " + std::to_string(win32Error) + ")";
}

// The byte count follows kMaxConfigFileBytes, but "64 MiB" is fixed text and has to be changed
// along with it.
std::string TooLargeMessage() {
    return "the file is larger than " + GroupedDecimal(kMaxConfigFileBytes) +
           " bytes (64 MiB), the most that is read as a configuration";
}

std::string SyntaxErrorMessage(std::string_view description, std::uint32_t line, std::uint32_t column) {
    std::string message(description);
    message += " (line ";
    message += std::to_string(line);
    message += ", column ";
    message += std::to_string(column);
    message += ")";
    return message;
}

ConfigLoadResult FailedLoad(std::string message, bool openFailed) {
    ConfigLoadResult result;
    result.status = ConfigLoadStatus::Failed;
    result.message = std::move(message);
    result.openFailed = openFailed;
    return result;
}

ConfigLoadResult ParseConfigText(std::string_view utf8Text, Settings& settings, std::u16string_view sourcePath,
                                 bool* rewriteRequested) {
    // Cleared first so that the syntax-error return below leaves false behind rather than the
    // caller's old value.
    if (rewriteRequested) *rewriteRequested = false;
    toml::parse_result parsed = ParseWithSource(utf8Text, sourcePath);
    if (!parsed) {
        // The old record must not survive a failed parse: the caller gets defaults together with
        // the Failed status.
        settings = Settings{};
        ConfigLoadResult result;
        result.status = ConfigLoadStatus::Failed;
        FillSyntaxError(result, parsed.error());
        return result;
    }

    Settings loaded;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(parsed.table(), loaded, issues, rewrite);
    // Takes over the reader's issues and hands them back sorted into repairs and warnings, so
    // `issues` is spent after this call. It has to run before `loaded` is moved into the caller's
    // record.
    LoadTimePassResult passes = RunLoadTimePasses(loaded, std::move(issues));

    ConfigLoadResult result;
    result.discardedGlobalGroups = passes.multiple_global_groups;
    result.removedProfileIds = passes.removed_profile_references;
    result.profileIdCleanups = std::move(passes.cleaned_profile_paths);
    result.loadIssues = std::move(passes.repair_issues);
    result.checkIssues = std::move(passes.warning_issues);

    settings = std::move(loaded);
    result.status = ConfigLoadStatus::Loaded;
    // Repairs come before checks in the message. A Loaded result can therefore carry text, and
    // callers have to judge success by the status, not by an empty message.
    for (const ConfigIssueList* list : {&result.loadIssues, &result.checkIssues}) {
        for (const ConfigIssue& issue : *list) {
            if (!result.message.empty()) result.message += "; ";
            result.message += FormatConfigIssue(issue);
        }
    }
    // Comes from ReadSettings alone; the load-time passes have no part in it, even when they
    // repaired something.
    result.rewriteRequested = rewrite;
    if (rewriteRequested) *rewriteRequested = rewrite;
    return result;
}

// The size is not checked here; FitsConfigFile tells whether the text may be written.
std::string SerializeConfig(const Settings& settings) { return FormatConfigText(settings); }

std::optional<ConfigLoadResult> LoadDecisionForProbe(const FileProbe& probe) {
    switch (probe.state) {
        case FileProbeState::Missing: return DefaultsLoad();
        case FileProbeState::Failed: return FailedLoad(StatusFailedMessage(probe.error), true);
        case FileProbeState::Exists: break;
    }
    // A folder has no size of its own: opening it fails, which is the report it gets.
    if (probe.isDirectory) return std::nullopt;
    // Has to come after the folder test, since a folder reported with size 0 would otherwise pass
    // for an empty file and load defaults.
    if (probe.size == 0) {
        ConfigLoadResult empty = DefaultsLoad();
        empty.emptyFile = true;
        return empty;
    }
    // The limit itself is allowed: 67,108,864 bytes are read, one more is refused.
    if (probe.size > kMaxConfigFileBytes) return FailedLoad(TooLargeMessage(), false);
    return std::nullopt;
}

std::optional<ConfigLoadResult> LoadDecisionAfterRead(const FileProbe& probe, std::uint64_t bytesRead) {
    // Needs the probe taken before the read. 5000 bytes reported and 0 received is a failure; a
    // file that has grown since is accepted.
    if (bytesRead < probe.size) return FailedLoad(std::string(kChangedWhileReadMessage), false);
    return std::nullopt;
}

// Follows LoadDecisionForProbe case by case and should change with it. Missing and empty files
// need no telling apart here: both return the untouched record, which says NotAStub.
std::optional<ConfigRedirect> RedirectDecisionForProbe(const FileProbe& probe) {
    ConfigRedirect redirect;
    switch (probe.state) {
        case FileProbeState::Missing: return redirect;
        case FileProbeState::Failed:
            redirect.status = ConfigRedirectStatus::Failed;
            redirect.message = StatusFailedMessage(probe.error);
            redirect.openFailed = true;
            return redirect;
        case FileProbeState::Exists: break;
    }
    if (probe.isDirectory) return std::nullopt;
    if (probe.size == 0) return redirect;
    if (probe.size > kMaxConfigFileBytes) {
        redirect.status = ConfigRedirectStatus::Failed;
        redirect.message = TooLargeMessage();
        return redirect;
    }
    return std::nullopt;
}

ConfigRedirect ParseConfigRedirectText(std::string_view utf8Text, std::u16string_view stubPath) {
    ConfigRedirect redirect;
    // Broken TOML without this word is thus reported as NotAStub, not as Failed; the syntax error
    // surfaces when the text is loaded as settings.
    if (utf8Text.find("config_location") == std::string_view::npos) return redirect;
    toml::parse_result parsed = ParseWithSource(utf8Text, stubPath);
    if (!parsed) {
        redirect.status = ConfigRedirectStatus::Failed;
        FillSyntaxError(redirect, parsed.error());
        return redirect;
    }
    const toml::table* location = parsed.table().get_as<toml::table>("config_location");
    // Null when the key is absent or holds something other than a table; either way the file is an
    // ordinary configuration.
    if (!location) return redirect;
    const toml::value<std::string>* path = location->get_as<std::string>("path");
    if (!path || path->get().empty()) return redirect;

    redirect.status = ConfigRedirectStatus::Stub;
    redirect.targetPath = base::Utf8ToUtf16(path->get());
    // An absolute target stays exactly as written. A stub path without a folder gives nothing to
    // resolve against, so a relative target stays relative.
    const std::u16string_view folder = ParentPath(stubPath);
    if (!IsAbsolutePath(redirect.targetPath) && !folder.empty())
        redirect.targetPath = ResolveAgainst(folder, redirect.targetPath);
    return redirect;
}

// An empty target would produce a stub that reads back as NotAStub. A relative one is written
// unchanged and resolved against the stub's folder when it is read.
std::string BuildRedirectStubText(std::u16string_view targetPath) {
    toml::table location;
    location.insert_or_assign("path", base::Utf16ToUtf8(targetPath));
    toml::table root;
    root.insert_or_assign("config_location", std::move(location));
    std::string text(kRedirectStubHeader);
    text += PrintTomlDocument(std::move(root));
    text += '\n';
    return text;
}

}  // namespace vn::config
