/*
 * Opens, checks and saves password-protected files, trying the process-wide password cache before
 * a given or typed password. ReadProtectedFile does the decrypting; LoadProtectedConfig adds the
 * parsing on top, and the checks and the startup flow for a configuration go through it. A typed
 * password enters the cache only after it has opened its file. Decrypted text and passwords are
 * held in locals that are wiped or moved out on the way back.
 */
#include "Storage/Protection/PasswordOperations.h"

#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::config {

// One count for the whole process, so wrong entries add up across separate calls of the startup
// unlock.
std::atomic<int>& WrongPasswordCount() {
    static std::atomic<int> count{0};
    return count;
}

// A given password wins over the cached one. The result is not tried on any file, and it is empty
// when there is neither.
std::u16string PasswordOrCached(std::u16string_view given) {
    if (!given.empty()) return std::u16string(given);
    std::u16string cached;
    (void)PasswordCache::Instance().TryGet(cached);
    return cached;
}

// Only the outcome counts: the decrypted text is wiped at once and the cache is left as it was, so
// a caller that wants the password remembered must store it.
bool PasswordOpensFile(std::u16string_view path, std::u16string_view password) {
    if (password.empty()) return false;
    std::string plain;
    const bool opens = ReadProtectedFile(path, std::u16string(password), plain) == ProtectedReadResult::Decrypted;
    WipeBytes(plain);
    return opens;
}

// Tries the cached password first and the candidate second. Any failure of the cached one, not
// just a mismatch, leads on to the candidate. passwordUsed is set only together with Decrypted,
// and tells the caller which of the two worked.
KnownPasswordResult DecryptFileWithKnownPassword(std::u16string_view path, std::u16string_view candidate,
                                                 std::string& plain, std::u16string& passwordUsed) {
    std::u16string cached;
    ScopedWipe wipeCached(cached);
    if (PasswordCache::Instance().TryGet(cached) &&
        ReadProtectedFile(path, cached, plain) == ProtectedReadResult::Decrypted) {
        MoveText(passwordUsed, cached);
        return KnownPasswordResult::Decrypted;
    }
    if (candidate.empty()) return KnownPasswordResult::NoWorkingPassword;
    switch (ReadProtectedFile(path, std::u16string(candidate), plain)) {
        case ProtectedReadResult::Decrypted:
            // Replaces a cached password that did not open this file, so the next operation finds
            // the working one first.
            PasswordCache::Instance().Store(candidate);
            // Wiped before the assignment, which could otherwise free the old buffer or leave the
            // tail of a longer old password in it.
            WipeText(passwordUsed);
            passwordUsed.assign(candidate);
            return KnownPasswordResult::Decrypted;
        case ProtectedReadResult::AuthenticationFailed: return KnownPasswordResult::NoWorkingPassword;
        case ProtectedReadResult::NotProtected:
        case ProtectedReadResult::UnsupportedVersion:
        case ProtectedReadResult::Unavailable: break;
    }
    return KnownPasswordResult::OtherFailure;
}

// Asks until a password opens the file or the user cancels. The cached password is tried silently
// first, so the user may see no prompt at all. Only a failed authentication asks again; for a file
// that is unavailable, unprotected or of an unsupported version, another password would not help,
// so those end the loop.
bool PromptForFilePassword(std::u16string_view path, base::StringId prompt, IPasswordPrompt& asker,
                           std::u16string& password) {
    std::u16string cached;
    ScopedWipe wipeCached(cached);
    if (PasswordCache::Instance().TryGet(cached) && PasswordOpensFile(path, cached)) {
        MoveText(password, cached);
        return true;
    }
    bool retry = false;
    for (;;) {
        std::optional<std::u16string> entered = asker.AskForPassword(retry, prompt);
        if (!entered) return false;
        ScopedWipe wipeEntered(*entered);
        std::string plain;
        const ProtectedReadResult read = ReadProtectedFile(path, *entered, plain);
        WipeBytes(plain);
        switch (read) {
            case ProtectedReadResult::Decrypted:
                PasswordCache::Instance().Store(*entered);
                MoveText(password, *entered);
                return true;
            // The continue belongs to the for loop, not the switch: it goes back to the prompt,
            // now with retry set.
            case ProtectedReadResult::AuthenticationFailed: retry = true; continue;
            case ProtectedReadResult::NotProtected:
            case ProtectedReadResult::UnsupportedVersion:
            case ProtectedReadResult::Unavailable: return false;
        }
        return false;
    }
}

// A cached password is returned without being tried on the file, while the candidate has to open
// it first. An accepted candidate is not put in the cache here. The output is wiped up front, so a
// failure does not leave an earlier password in it.
bool ResolvePasswordForFile(std::u16string_view path, std::u16string_view candidate, std::u16string& password) {
    WipeText(password);
    if (PasswordCache::Instance().TryGet(password)) return true;
    if (!candidate.empty() && PasswordOpensFile(path, candidate)) {
        password.assign(candidate);
        return true;
    }
    return false;
}

// A false result has two meanings, told apart by wrongPassword: it stays false when there was no
// candidate to try, and is true when a candidate was tried and did not load the configuration.
bool CheckConfigPassword(std::u16string_view path, std::u16string_view candidate, bool& wrongPassword) {
    wrongPassword = false;
    std::u16string cached;
    ScopedWipe wipeCached(cached);
    if (PasswordCache::Instance().TryGet(cached)) {
        Settings scratch;
        // Report mode keeps this check from writing the file back, and the scratch settings are
        // thrown away.
        if (LoadProtectedConfig(path, cached, scratch, ProtectedRewrite::Report).status == ProtectedConfigStatus::Loaded)
            return true;
    }
    if (candidate.empty()) return false;
    Settings scratch;
    if (LoadProtectedConfig(path, candidate, scratch, ProtectedRewrite::Report).status == ProtectedConfigStatus::Loaded) {
        PasswordCache::Instance().Store(candidate);
        return true;
    }
    wrongPassword = true;
    return false;
}

// Decrypts, parses and, when asked, writes the file back. The caller's settings change only after
// both decrypting and parsing have succeeded, so every other status leaves them as they were.
ProtectedConfigLoadResult LoadProtectedConfig(std::u16string_view path, std::u16string_view password, Settings& settings,
                                              ProtectedRewrite rewrite) {
    ProtectedConfigLoadResult result;
    std::string plain;
    ScopedWipe wipePlain(plain);
    // Passed to ReadProtectedFile to be replaced by the file's own count, which the write-back
    // below then uses.
    std::uint32_t iterations = kProtectedFileIterations;
    switch (ReadProtectedFile(path, std::u16string(password), plain, &iterations)) {
        case ProtectedReadResult::Decrypted: break;
        case ProtectedReadResult::AuthenticationFailed: result.status = ProtectedConfigStatus::WrongPassword; return result;
        case ProtectedReadResult::NotProtected: result.status = ProtectedConfigStatus::NotProtected; return result;
        case ProtectedReadResult::UnsupportedVersion: result.status = ProtectedConfigStatus::UnsupportedVersion; return result;
        case ProtectedReadResult::Unavailable: result.status = ProtectedConfigStatus::Failed; return result;
    }
    Settings parsed;
    bool rewriteRequested = false;
    ConfigLoadResult load = ParseConfigText(plain, parsed, path, &rewriteRequested);
    // Text that decrypts but does not parse gets the same status as a failed authentication, so
    // callers cannot tell the two apart.
    if (load.status == ConfigLoadStatus::Failed) {
        result.status = ProtectedConfigStatus::WrongPassword;
        return result;
    }
    settings = std::move(parsed);
    result.status = ProtectedConfigStatus::Loaded;
    // Tells the caller that a rewrite is still due; it is cleared below only once the write has
    // succeeded.
    load.rewriteRequested = rewriteRequested;
    result.load = std::move(load);
    if (rewriteRequested && rewrite == ProtectedRewrite::WriteBack) {
        // Best effort, with the file's own count: a failure leaves the old file, rewritten next time.
        if (SaveProtectedConfig(path, settings, password, iterations) == ProtectedWriteResult::Written)
            result.load.rewriteRequested = false;
    }
    return result;
}

// Requires the text to parse as well as decrypt, which is stricter than PasswordOpensFile. Neither
// the file nor the cache is changed.
bool CanUnlockConfig(std::u16string_view path, std::u16string_view password) {
    Settings scratch;
    return LoadProtectedConfig(path, password, scratch, ProtectedRewrite::Report).status == ProtectedConfigStatus::Loaded;
}

ProtectedWriteResult SaveProtectedConfig(std::u16string_view path, const Settings& settings, std::u16string_view password,
                                         std::uint32_t iterations) {
    std::string text = SerializeConfig(settings);
    ScopedWipe wipeText(text);
    // Checked before anything is written, so a text that does not fit leaves the existing file
    // alone. It shares the CryptoFailed result.
    if (!FitsConfigFile(text)) return ProtectedWriteResult::CryptoFailed;
    return WriteProtectedFile(path, text, std::u16string(password), iterations);
}

// Reads a configuration's text whether it is protected or plain. The text is filled only with the
// Read result and is otherwise left wiped.
ConfigTextReadResult ReadConfigTextMaybeProtected(std::u16string_view path, const std::u16string* password,
                                                  std::string& text, bool& wasProtected) {
    WipeBytes(text);
    wasProtected = false;
    const FileProbe probe = ProbeFileBytes(path);
    // Kept apart from Failed: only a file known to be absent may be reported as Missing, since a
    // caller could take that as leave to create one.
    if (probe.state == FileProbeState::Missing) return ConfigTextReadResult::Missing;
    if (probe.state == FileProbeState::Failed || probe.isDirectory) return ConfigTextReadResult::Failed;
    // The kind of file is not known yet, so the looser limit with room for the header applies. A
    // plain file one byte over kMaxProtectedTextSize passes here and is refused by the stricter
    // check further down.
    if (probe.size > kMaxProtectedTextSize + kProtectedHeaderSize) return ConfigTextReadResult::TooLarge;
    if (IsProtectedFile(path)) {
        // Set before the password is looked at, so a caller that gets NoPassword or WrongPassword
        // also learns that the file is protected.
        wasProtected = true;
        if (!password || password->empty()) return ConfigTextReadResult::NoPassword;
        std::string plain;
        switch (ReadProtectedFile(path, *password, plain)) {
            case ProtectedReadResult::Decrypted: break;
            case ProtectedReadResult::AuthenticationFailed: return ConfigTextReadResult::WrongPassword;
            case ProtectedReadResult::NotProtected:
            case ProtectedReadResult::UnsupportedVersion: return ConfigTextReadResult::NotValidProtected;
            case ProtectedReadResult::Unavailable: return ConfigTextReadResult::Failed;
        }
        if (plain.size() > kMaxProtectedTextSize) {
            WipeBytes(plain);
            return ConfigTextReadResult::TooLarge;
        }
        text.swap(plain);
        return ConfigTextReadResult::Read;
    }
    if (probe.size > kMaxProtectedTextSize) return ConfigTextReadResult::TooLarge;
    // The limit is given again because the file may have grown since the probe.
    FileBytes file = ReadFileBytes(path, kMaxProtectedTextSize);
    switch (file.outcome) {
        case FileBytesOutcome::Read: text.swap(file.bytes); return ConfigTextReadResult::Read;
        case FileBytesOutcome::TooLarge: return ConfigTextReadResult::TooLarge;
        // The probe has just seen the file, so failing to open it is reported as Failed, not
        // Missing.
        case FileBytesOutcome::OpenFailed:
        case FileBytesOutcome::ReadFailed: break;
    }
    return ConfigTextReadResult::Failed;
}

// Tries the cached password, then prompts until the configuration loads, the user cancels or the
// limit of wrong entries is reached. Once it is reached, loadFailure decides between other
// settings and leaving the program. A failed cached password does not count as a wrong entry.
StartupUnlock UnlockProtectedConfigAtStartup(std::u16string_view path, Settings& settings, IPasswordPrompt& asker,
                                             const StartupLoadFailureFlow& loadFailure) {
    StartupUnlock unlock;
    {
        std::u16string cached;
        ScopedWipe wipeCached(cached);
        if (PasswordCache::Instance().TryGet(cached)) {
            ProtectedConfigLoadResult loaded = LoadProtectedConfig(path, cached, settings);
            if (loaded.status == ProtectedConfigStatus::Loaded) {
                unlock.result = StartupUnlockResult::Opened;
                unlock.effectivePath = std::u16string(path);
                MoveText(unlock.password, cached);
                unlock.load = std::move(loaded.load);
                return unlock;
            }
        }
    }
    bool retry = false;
    for (;;) {
        // Tested before each prompt, so a count reached in an earlier call goes straight to the
        // failure flow. With a limit of 3, the third wrong entry raises the count to 3 and the
        // next pass stops here without a fourth prompt.
        if (WrongPasswordCount().load() >= kMaxWrongStartupPasswords) {
            // The flow works on copies, so the caller's settings are replaced only when it
            // supplies others. Without a callback the result is ExitRequested.
            Settings fallback;
            std::u16string fallbackPath(path);
            if (!loadFailure || !loadFailure(kTooManyWrongPasswordsReason, fallback, fallbackPath)) {
                unlock.result = StartupUnlockResult::ExitRequested;
                return unlock;
            }
            settings = std::move(fallback);
            unlock.effectivePath = std::move(fallbackPath);
            unlock.result = StartupUnlockResult::OtherSettings;
            return unlock;
        }
        std::optional<std::u16string> entered = asker.AskForPassword(retry, base::StringId::EnterPasswordConfigPrompt);
        // Cancelling returns before the count is raised.
        if (!entered) {
            unlock.result = StartupUnlockResult::Cancelled;
            return unlock;
        }
        ScopedWipe wipeEntered(*entered);
        ProtectedConfigLoadResult loaded = LoadProtectedConfig(path, *entered, settings);
        if (loaded.status == ProtectedConfigStatus::Loaded) {
            PasswordCache::Instance().Store(*entered);
            unlock.result = StartupUnlockResult::Opened;
            unlock.effectivePath = std::u16string(path);
            MoveText(unlock.password, *entered);
            unlock.load = std::move(loaded.load);
            return unlock;
        }
        // Reached for every status but Loaded, so each of them uses up one attempt.
        WrongPasswordCount().fetch_add(1);
        retry = true;
    }
}

}  // namespace vn::config
