/*
 * Brings the configuration and its two companions, the console state and the autocorrect list,
 * into one protection state. The set derives its paths from the configuration path, and its
 * operations encrypt, decrypt or rekey the files one after another, going on after a failure and
 * reporting it in the result. Reconciliation compares the states on disk, gets a password if none
 * is given, and runs the chosen repair. Saving the console state also follows the protection of
 * the configuration.
 */
#include "Storage/Protection/ProtectedFileSet.h"

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Storage/ConfigBackups.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::config {
namespace {

// Same order as the constructor fills paths_, because JoinNames picks the name by the index of the
// state.
constexpr std::u16string_view kMemberNames[kProtectedMemberCount] = {u"config.toml", u"console.toml", u"autocorrect.txt"};

bool Exists(std::u16string_view path) { return ProbeFileBytes(path).state == FileProbeState::Exists; }

std::u16string JoinNames(const ProtectedFileStates& states, bool wantProtected) {
    std::u16string list;
    const std::u16string separator = base::LoadLocalizedString(base::StringId::FileNameListSeparator);
    for (std::size_t i = 0; i < kProtectedMemberCount; ++i) {
        // A missing file goes in neither list. With config.toml protected, console.toml plain and
        // no autocorrect.txt, the lists are config.toml and console.toml.
        const bool listed = wantProtected ? states[i].isProtected : states[i].exists && !states[i].isProtected;
        if (!listed) continue;
        if (!list.empty()) list += separator;
        list += kMemberNames[i];
    }
    return list.empty() ? std::u16string(u"\u2014") : list;
}

bool WriteProtectedText(std::u16string_view path, std::string_view text, std::u16string_view password) {
    return WriteProtectedFile(path, text, std::u16string(password)) == ProtectedWriteResult::Written;
}

}  // namespace

// The states agree when nothing is protected or every existing file is; missing files do not
// count. A protected config.toml beside a plain console.toml disagrees, but with the other two
// missing it agrees.
bool ProtectedStatesAgree(const ProtectedFileStates& states) {
    bool anyProtected = false;
    bool allExistingProtected = true;
    for (const ProtectedMemberState& state : states) {
        anyProtected = anyProtected || state.isProtected;
        if (state.exists && !state.isProtected) allExistingProtected = false;
    }
    return !anyProtected || allExistingProtected;
}

std::u16string ListEncryptedFileNames(const ProtectedFileStates& states) { return JoinNames(states, true); }
std::u16string ListUnencryptedFileNames(const ProtectedFileStates& states) { return JoinNames(states, false); }

ProtectedFileSet::ProtectedFileSet(std::u16string configPath)
    : paths_{std::move(configPath), {}, {}} {
    // Derived from paths_[0], since configPath has been moved from by now.
    paths_[1] = ConsoleSettingsPathFor(paths_[0]);
    paths_[2] = AutocorrectListPathFor(paths_[0]);
}

ProtectedFileStates ProtectedFileSet::QueryStates() const {
    ProtectedFileStates states;
    for (std::size_t i = 0; i < kProtectedMemberCount; ++i) {
        states[i].exists = Exists(paths_[i]);
        states[i].isProtected = states[i].exists && IsProtectedFile(paths_[i]);
    }
    return states;
}

bool ProtectedFileSet::ProtectAll(std::u16string_view password, const IConsoleSettingsStore& console) const {
    if (password.empty()) return false;  // an empty password protects nothing
    bool ok = true;
    const std::u16string& config = Path(ProtectedMember::Config);
    if (Exists(config) && !IsProtectedFile(config)) ok = EncryptFileInPlace(config, password);
    // Asked of the disk again, not of ok: the backups are also deleted when the configuration was
    // protected before this call, and stay when its encryption just failed.
    if (IsProtectedFile(config)) (void)DeletePlainConfigBackups(config);

    const std::u16string& consolePath = Path(ProtectedMember::Console);
    // A missing console file is created, protected, from the default state; a missing
    // configuration or autocorrect list stays missing.
    if (!Exists(consolePath)) {
        std::string text = console.DefaultStateText();
        ScopedWipe wipe(text);
        // No console in this build: there is no state to create the file from.
        if (!text.empty()) ok = WriteProtectedText(consolePath, text, password) && ok;
    } else if (!IsProtectedFile(consolePath)) {
        // The call stands left of &&, so it runs even when an earlier file failed; the other way
        // round it would be skipped.
        ok = EncryptFileInPlace(consolePath, password) && ok;
    }

    const std::u16string& autocorrect = Path(ProtectedMember::Autocorrect);
    if (Exists(autocorrect) && !IsProtectedFile(autocorrect)) {
        const FileProbe probe = ProbeFileBytes(autocorrect);
        // An empty text cannot be written protected; an empty list is the same as none.
        if (probe.state == FileProbeState::Exists && probe.size == 0) ok = DeleteFileBytes(autocorrect) && ok;
        else ok = EncryptFileInPlace(autocorrect, password) && ok;
    }
    return ok;
}

bool ProtectedFileSet::UnprotectAll(std::u16string_view password) const {
    bool ok = true;
    for (const std::u16string& path : paths_) {
        if (!Exists(path) || !IsProtectedFile(path)) continue;
        std::string plain;
        ScopedWipe wipe(plain);
        // The text is decrypted in full before the file is replaced, so a password that does not
        // open it leaves it encrypted, and the loop goes on to the next one.
        if (ReadProtectedFile(path, std::u16string(password), plain) != ProtectedReadResult::Decrypted) {
            ok = false;
            continue;
        }
        ok = WriteFileBytesAtomically(path, plain) && ok;
    }
    return ok;
}

// Plain files stay plain. A file that currentPassword does not open keeps its old password and
// makes the result false, so after a partial failure the set can hold two passwords.
bool ProtectedFileSet::RekeyAll(std::u16string_view currentPassword, std::u16string_view newPassword) const {
    if (newPassword.empty()) return false;
    bool ok = true;
    for (const std::u16string& path : paths_) {
        if (!Exists(path) || !IsProtectedFile(path)) continue;
        std::string plain;
        ScopedWipe wipe(plain);
        if (ReadProtectedFile(path, std::u16string(currentPassword), plain) != ProtectedReadResult::Decrypted) {
            ok = false;
            continue;
        }
        ok = WriteProtectedText(path, plain, newPassword) && ok;
    }
    return ok;
}

// The file must still be plain: nothing here looks for the magic, and a protected file would be
// encrypted a second time. ProtectAll tests IsProtectedFile first. An empty file gives false.
bool EncryptFileInPlace(std::u16string_view path, std::u16string_view password) {
    FileBytes file = ReadFileBytes(path, kMaxProtectedBody);
    ScopedWipe wipe(file.bytes);
    if (file.outcome != FileBytesOutcome::Read || file.bytes.empty()) return false;
    return WriteProtectedText(path, file.bytes, password);
}

bool MoveEncryptedFileAside(std::u16string_view path) {
    if (ProbeFileBytes(path).state == FileProbeState::Missing) return true;
    std::u16string aside(path);
    aside += u".encrypted-";
    aside += FormatFileStamp(LocalTimeNow());
    aside += u".bak";
    return RenameFileWithoutReplacing(path, aside);
}

void ReconcileProtectedFiles(const ProtectedFileSet& set, std::u16string& password, IPasswordPrompt& asker,
                             const RepairChooser& chooseRepair, const IConsoleSettingsStore& console) {
    const ProtectedFileStates states = set.QueryStates();
    if (ProtectedStatesAgree(states)) return;
    if (password.empty()) {
        // Asks for the first protected file only, in index order, and takes that password for the
        // whole repair. A member under another password stays as it is when decrypting.
        for (std::size_t i = 0; i < kProtectedMemberCount; ++i) {
            if (!states[i].isProtected) continue;
            const base::StringId prompt = static_cast<ProtectedMember>(i) == ProtectedMember::Console
                                              ? base::StringId::EnterPasswordConsolePrompt
                                              : base::StringId::EnterPasswordConfigPrompt;
            // Cancel ends the repair before a file is changed.
            if (!PromptForFilePassword(set.Path(static_cast<ProtectedMember>(i)), prompt, asker, password)) return;
            break;
        }
    }
    // Calling an empty std::function would throw, so a missing chooser counts as leaving the files
    // alone; so does an unknown answer.
    switch (chooseRepair ? chooseRepair(states) : kRepairLeave) {
        case kRepairEncryptAll: (void)set.ProtectAll(password, console); break;
        case kRepairDecryptAll: (void)set.UnprotectAll(password); break;
        default: break;
    }
}

ConsoleLoadResult LoadConsoleSettingsFile(const ProtectedFileSet& set, IConsoleSettingsStore& console,
                                          std::u16string_view candidate, std::u16string& passwordUsed) {
    const std::u16string& path = set.Path(ProtectedMember::Console);
    if (!Exists(path)) return ConsoleLoadResult::Missing;
    std::string text;
    ScopedWipe wipe(text);
    if (!IsProtectedFile(path)) {
        FileBytes file = ReadFileBytes(path, kMaxProtectedTextSize);
        text.swap(file.bytes);
        (void)console.LoadStateText(text);
        return ConsoleLoadResult::Loaded;
    }
    switch (DecryptFileWithKnownPassword(path, candidate, text, passwordUsed)) {
        case KnownPasswordResult::Decrypted: break;
        case KnownPasswordResult::NoWorkingPassword: return ConsoleLoadResult::NoWorkingPassword;
        case KnownPasswordResult::OtherFailure: return ConsoleLoadResult::OtherFailure;
    }
    (void)console.LoadStateText(text);  // a text that is not TOML gives the defaults
    return ConsoleLoadResult::Loaded;
}

bool SaveConsoleSettingsFile(const ProtectedFileSet& set, const IConsoleSettingsStore& console,
                             std::u16string_view givenPassword) {
    const std::u16string& path = set.Path(ProtectedMember::Console);
    std::u16string password = PasswordOrCached(givenPassword);
    ScopedWipe wipePassword(password);
    std::string text = console.CurrentStateText();
    ScopedWipe wipeText(text);
    if (text.empty()) return false;
    // While the configuration is protected its companion is never written in plain text; the file on
    // disk stays as it is until a password is at hand.
    if (password.empty() && IsProtectedFile(set.Path(ProtectedMember::Config))) {
        base::PrintSystemLine(base::LoadLocalizedString(base::StringId::ConsoleSettingsNotSavedNoPassword));
        return false;
    }
    // Without a given password the cached one must open the present file; otherwise the file is
    // renamed first, so its content outlives the new write. A given password replaces the file
    // untested. When the rename fails, nothing is written.
    if (IsProtectedFile(path) && givenPassword.empty() && !PasswordOpensFile(path, password) &&
        !MoveEncryptedFileAside(path))
        return false;
    // An empty password here means the configuration was not seen as protected, since the check
    // above has returned otherwise.
    if (password.empty()) return WriteFileBytesAtomically(path, text);
    return WriteProtectedText(path, text, password);
}

}  // namespace vn::config
