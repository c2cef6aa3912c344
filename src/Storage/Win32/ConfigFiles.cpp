/*
 * Loads, saves and swaps the configuration file. Reads probe the path first, so that an absent
 * file is told apart from one whose status is unknown, and then pass the bytes to the parsers.
 * Writes end in the atomic writer. The two swaps build on these steps in a fixed order: move the
 * old file aside, write the new one, and rename the old one back if the write fails.
 */
#include "Storage/Win32/ConfigFiles.h"

#include <windows.h>

#include "Storage/ConfigPaths.h"
#include "Storage/ProtectedFileMagic.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::config {
namespace {

// Puts a moved-aside file back after the step that needed it out of the way failed. Returns the path
// the file still has when it could not be put back (empty when it was, or when nothing had moved).
std::u16string MoveBack(std::optional<std::u16string>& movedTo, std::u16string_view original) {
    // Zero means the rename worked. As it never replaces, a file that has since appeared at the
    // original path stays, and the moved one keeps its aside name.
    if (!movedTo || RenameWithoutReplacing(*movedTo, original) == 0) return {};
    return std::move(*movedTo);
}

}  // namespace

ConfigLoadResult LoadConfigFile(std::u16string_view path, Settings& settings) {
    // Done before anything can return, so a load that ends before parsing leaves defaults, not the
    // caller's former values.
    settings = Settings{};
    const FileProbe probe = ProbeFile(path);
    // A result here settles the load from the file's status alone, without opening it; an empty
    // optional means the file is to be read.
    if (std::optional<ConfigLoadResult> early = LoadDecisionForProbe(probe)) return std::move(*early);

    FileReadResult read = ReadWholeFile(path, kMaxConfigFileBytes);
    switch (read.outcome) {
        case FileReadOutcome::Read: break;
        // The flag is true for the two access failures and false for a file over the cap, the same
        // split ReadConfigRedirect makes with openFailed.
        case FileReadOutcome::OpenFailed: return FailedLoad(std::string(kOpenFailedMessage), true);
        case FileReadOutcome::ReadFailed: return FailedLoad(std::string(kReadFailedMessage), true);
        case FileReadOutcome::TooLarge: return FailedLoad(TooLargeMessage(), false);
    }
    if (std::optional<ConfigLoadResult> changed = LoadDecisionAfterRead(probe, read.bytes.size()))
        return std::move(*changed);
    return ParseConfigText(read.bytes, settings, path);
}

bool WriteConfigText(std::u16string_view path, std::string_view utf8Text, ConfigWriteMode mode) {
    if (!FitsConfigFile(utf8Text)) return false;
    switch (mode) {
        case ConfigWriteMode::ReplaceExisting: return WriteFileAtomically(path, utf8Text);
        case ConfigWriteMode::CreateNew: return CreateFileAtomically(path, utf8Text);
    }
    // Reached only when mode matches neither case; nothing has been written then.
    return false;
}

bool SaveConfigFile(std::u16string_view path, const Settings& settings, ConfigWriteMode mode) {
    return WriteConfigText(path, SerializeConfig(settings), mode);
}

ConfigRedirect ReadConfigRedirect(std::u16string_view path) {
    const FileProbe probe = ProbeFile(path);
    if (std::optional<ConfigRedirect> early = RedirectDecisionForProbe(probe)) return std::move(*early);

    ConfigRedirect failed;
    failed.status = ConfigRedirectStatus::Failed;
    FileReadResult read = ReadWholeFile(path, kMaxConfigFileBytes);
    switch (read.outcome) {
        case FileReadOutcome::Read: break;
        case FileReadOutcome::OpenFailed:
        case FileReadOutcome::ReadFailed:
            failed.message = read.outcome == FileReadOutcome::OpenFailed ? kOpenFailedMessage : kReadFailedMessage;
            // Set for a failed read as well as a failed open, despite the name.
            failed.openFailed = true;
            return failed;
        case FileReadOutcome::TooLarge:
            failed.message = TooLargeMessage();
            return failed;
    }
    // Only a shorter read counts as a change: 300 bytes after a probed 500 fail here, while 600
    // would go on to the parser.
    if (read.bytes.size() < probe.size) {
        failed.message = kChangedWhileReadMessage;
        return failed;
    }
    return ParseConfigRedirectText(read.bytes, path);
}

// Replaces whatever file is at stubPath, so a caller that wants to keep it must move it aside
// first.
bool WriteConfigRedirectStub(std::u16string_view stubPath, std::u16string_view targetPath) {
    return WriteFileAtomically(stubPath, BuildRedirectStubText(targetPath));
}

std::optional<std::u16string> MoveBrokenConfigAside(std::u16string_view path) {
    if (ProbeFile(path).state != FileProbeState::Exists) return std::nullopt;
    // Taken once, so the candidate names of one call differ only by the attempt number.
    const std::u16string stamp = FormatFileStamp(CurrentLocalTimeStamp());
    for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
        std::u16string candidate = BrokenFileName(path, stamp, attempt);
        const std::uint32_t error = RenameWithoutReplacing(path, candidate);
        if (error == 0) return candidate;
        // Only a taken name is worth another attempt; a different name would not cure other
        // errors. The rename itself detects the collision, so no separate existence check can go
        // stale.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

FileProtection ProbeFileProtection(std::u16string_view path) {
    const FileProbe probe = ProbeFile(path);
    switch (probe.state) {
        case FileProbeState::Missing: return FileProtection::Plain;
        case FileProbeState::Failed: return FileProtection::Unknown;
        case FileProbeState::Exists: break;
    }
    // Answered before the read, because a folder has no bytes to read and would otherwise end as
    // Unknown.
    if (probe.isDirectory) return FileProtection::Plain;
    const std::optional<std::string> start = ReadFileStart(path, kProtectedFileMagic.size());
    if (!start) return FileProtection::Unknown;
    return StartsWithProtectedFileMagic(*start) ? FileProtection::Protected : FileProtection::Plain;
}


RedirectConfigResult RedirectConfigToFile(std::u16string_view configPath, std::u16string_view targetPath) {
    RedirectConfigResult result;
    // Must come first: otherwise the chosen file would itself be moved aside and replaced by a
    // stub that names its own path.
    if (AreSameExistingFile(configPath, targetPath)) {
        result.outcome = RedirectConfigOutcome::SameFile;
        return result;
    }
    const FileProbe probe = ProbeFile(configPath);
    // With the status unknown there may be a file here, and writing the stub could replace it
    // without a backup.
    if (probe.state == FileProbeState::Failed) {
        result.outcome = RedirectConfigOutcome::MoveAsideFailed;
        return result;
    }
    std::optional<std::u16string> movedTo;
    // A stub is overwritten without a backup. A file that cannot be read does not count as a stub,
    // so it is moved aside and kept.
    if (probe.state == FileProbeState::Exists && ReadConfigRedirect(configPath).status != ConfigRedirectStatus::Stub) {
        movedTo = MoveBrokenConfigAside(configPath);
        if (!movedTo) {
            result.outcome = RedirectConfigOutcome::MoveAsideFailed;
            return result;
        }
    }
    if (!WriteConfigRedirectStub(configPath, targetPath)) {
        // When an old stub was being overwritten, nothing had moved and backupPath stays empty.
        result.backupPath = MoveBack(movedTo, configPath);
        result.outcome = RedirectConfigOutcome::StubWriteFailed;
        return result;
    }
    result.outcome = RedirectConfigOutcome::StubWritten;
    if (movedTo) result.backupPath = std::move(*movedTo);
    return result;
}

// Unlike RedirectConfigToFile, this moves an existing stub aside too, so the settings land at
// configPath itself and not in the file the stub names.
ReplaceConfigResult ReplaceConfigWithSettings(std::u16string_view configPath, const Settings& settings) {
    ReplaceConfigResult result;
    const FileProbe probe = ProbeFile(configPath);
    if (probe.state == FileProbeState::Failed) {
        result.outcome = ReplaceConfigOutcome::MoveAsideFailed;
        return result;
    }
    std::optional<std::u16string> movedTo;
    if (probe.state == FileProbeState::Exists) {
        movedTo = MoveBrokenConfigAside(configPath);
        if (!movedTo) {
            result.outcome = ReplaceConfigOutcome::MoveAsideFailed;
            return result;
        }
    }
    if (!SaveConfigFile(configPath, settings)) {
        result.backupPath = MoveBack(movedTo, configPath);
        result.outcome = ReplaceConfigOutcome::WriteFailed;
        return result;
    }
    result.outcome = ReplaceConfigOutcome::Written;
    if (movedTo) result.backupPath = std::move(*movedTo);
    return result;
}

}  // namespace vn::config
