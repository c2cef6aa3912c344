/*
 * Takes an uploaded configuration, checks it, writes it to disk and, if asked, hands it to the
 * running program. HandleCommit turns away bad payloads, closed sessions and incomplete uploads,
 * then passes on to Validate, which writes no file, or to Commit. Commit looks for foreign
 * changes, finds the passwords, parses, merges in running values, writes the autocorrect list
 * before config.toml, renews the session's baselines and finally applies. The parse result lives
 * in HandleCommit, because the reply refers to its issue lists by pointer.
 */
#include "ConfigWindow/CommitRequest.h"

#include <mutex>
#include <optional>

#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/IssueLists.h"
#include "Input/Autocorrect/AutocorrectList.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app::control {
namespace {

constexpr std::uint8_t kApply = 0x01;
constexpr std::uint8_t kSkipChangedCheck = 0x02;
constexpr std::uint8_t kValidateOnly = 0x04;
constexpr std::uint8_t kKeptElsewhereChange = 0x01;
constexpr std::uint8_t kAhkPathDiffers = 0x02;
constexpr std::size_t kMessageUnits = 2048;

// `parsed` does not own its target, which must live until WriteReply has run; null stands for two
// empty lists.
struct CommitReply {
    CommitStatus status = CommitStatus::Committed;
    std::uint64_t configTime = 0;
    std::u16string message;
    const config::ConfigLoadResult* parsed = nullptr;  // its issue lists go out
    std::uint8_t keptFlags = 0;
};

void WriteReply(const CommitReply& answer, std::vector<std::uint8_t>& reply) {
    ControlReplyWriter writer(reply);
    writer.Begin().U8(static_cast<std::uint8_t>(answer.status)).U64(answer.configTime).WriteString(answer.message, kMessageUnits);
    static const config::ConfigIssueList kNone;
    AppendIssueLists(reply, kCommitReplyBytesAfterIssues, answer.parsed ? answer.parsed->loadIssues : kNone,
                     answer.parsed ? answer.parsed->checkIssues : kNone);
    writer.U8(answer.keptFlags);
}

std::optional<std::uint64_t> LastWriteTime(std::u16string_view path) {
    const config::FileProbe probe = config::ProbeFileBytes(path);
    if (probe.state != config::FileProbeState::Exists) return std::nullopt;
    return probe.lastWriteTime;
}

// config.toml, and autocorrect.txt when it is part of the commit, are as the session left them, or
// changed only by the program itself.
bool UnchangedElsewhere(ChannelSession& channel, bool autocorrectUploaded) {
    ConfigEditSession& session = channel.Session();
    OwnWriteStamps& stamps = channel.Stamps();
    const std::optional<std::uint64_t> now = LastWriteTime(session.configPath);
    if (!now) return false;
    // Opened at time 100 and now 120: accepted if the program noted its own write at 120, refused
    // if its last noted write was 110.
    if (*now != session.configTimeAtOpen) {
        std::lock_guard lock(stamps.mutex);
        if (!stamps.configValid || stamps.configTime != *now) return false;
    }
    if (!autocorrectUploaded) return true;
    const ProtectedFileSession& file = session.protectedFile;
    const FileStamp current = StampOf(file.path);
    if (current == file.stamp) return true;
    std::lock_guard lock(stamps.mutex);
    return stamps.autocorrectValid && stamps.autocorrect == current;
}

// The first of the candidates that opens the protected config.toml.
enum class PasswordFound : std::uint8_t { Found, Wrong, None };
// A typed password is tried alone: if it fails, the answer is Wrong and no remembered one is
// tried. With nothing typed, the session's password comes first, then the host's password cache.
PasswordFound FindConfigPassword(ChannelSession& channel, std::u16string& given, std::u16string& password) {
    const std::u16string& path = channel.Session().configPath;
    if (!given.empty()) {
        if (!config::CanUnlockConfig(path, given)) return PasswordFound::Wrong;
        config::MoveText(password, given);
        return PasswordFound::Found;
    }
    std::u16string candidate = channel.Session().password.Reveal();
    config::ScopedWipe wipeCandidate(candidate);
    if (!candidate.empty() && config::CanUnlockConfig(path, candidate)) {
        config::MoveText(password, candidate);
        return PasswordFound::Found;
    }
    // The same buffer is filled again from the cache, so the failed candidate is wiped first.
    config::WipeText(candidate);
    if (channel.Host().Passwords().TryGet(candidate) && config::CanUnlockConfig(path, candidate)) {
        config::MoveText(password, candidate);
        return PasswordFound::Found;
    }
    return PasswordFound::None;
}

std::u16string FindAutocorrectPassword(ChannelSession& channel, bool configProtected, std::u16string_view configPassword,
                                       std::u16string_view given) {
    // The password of a protected config.toml serves for the list too. `given` cannot be used
    // here, as FindConfigPassword may already have moved it into that password.
    if (configProtected) return std::u16string(configPassword);
    const ProtectedFileSession& file = channel.Session().protectedFile;
    // An empty result stands both for an unprotected list and, at the end, for a protected one
    // that neither password opens.
    if (!config::IsProtectedFile(file.path)) return {};
    if (file.CheckPassword(given)) return std::u16string(given);
    // The password that opened or last wrote the list in this session: without it a commit with no
    // password typed would move the protected list aside and write the new one unprotected.
    std::u16string cached = file.cachedPassword.Reveal();
    if (file.CheckPassword(cached)) return cached;
    config::WipeText(cached);
    return {};
}

// Where the configuration window did not mean to change a value but someone else did meanwhile, the
// running value stays.
template <typename T>
bool KeepChangedElsewhere(T& committed, const T& atOpen, const T& running) {
    // With `a` at open, `a` committed and `b` running, the result is `b` and true. Had the window
    // committed `c`, `c` would stay, because an edit made in the window outranks the change made
    // meanwhile.
    if (committed != atOpen || running == atOpen) return false;
    committed = running;
    return true;
}

// The list the apply installs: the text just written when autocorrect.txt was part of the commit; else,
// when the program has none yet, autocorrect.txt read with the password at hand.
std::shared_ptr<const input::AutocorrectList> AutocorrectListToApply(ChannelSession& channel, ICommitHost& host,
                                                                     const std::optional<std::string>& written,
                                                                     std::u16string_view password) {
    if (written) return input::AutocorrectList::Load(*written).list;
    // Null here means that no list was written and the program already has one; further down it
    // means that the file could not be read.
    if (host.HasAutocorrectList()) return nullptr;
    std::u16string key(password);
    // A failed lookup is ignored, since the file may be unprotected and need no password.
    if (key.empty()) (void)channel.Host().Passwords().TryGet(key);
    std::string text;
    config::ScopedWipe wipeText(text);
    const config::MaybeProtectedReadResult read =
        config::ReadTextFileMaybeProtected(config::AutocorrectListPathFor(channel.Session().configPath), std::move(key), text);
    if (read != config::MaybeProtectedReadResult::Read) return nullptr;
    return input::AutocorrectList::Load(text).list;
}

// Uses the uploads up: the configuration text is moved out and the list upload is switched off, so
// a later commit without a new list upload leaves autocorrect.txt alone. A single load issue gives
// NeedsRepairs, while check issues alone still give Committed.
CommitReply Validate(ChannelSession& channel, config::ConfigLoadResult& parsed) {
    ConfigEditSession& session = channel.Session();
    if (session.protectedFile.transfer.uploadActive) ReleaseWiped(session.protectedFile.transfer.uploadText);
    session.protectedFile.transfer.uploadActive = false;
    session.protectedFile.transfer.expectedSize = 0;
    std::string text = std::move(session.config.uploadText);
    config::ScopedWipe wipeText(text);
    session.config.Wipe();
    config::Settings settings;
    parsed = config::ParseConfigText(text, settings, session.configPath);
    CommitReply answer;
    if (parsed.status == config::ConfigLoadStatus::Failed) {
        answer.status = CommitStatus::NotToml;
        answer.message = base::Utf8ToUtf16(parsed.message);
        return answer;
    }
    answer.status = parsed.loadIssues.empty() ? CommitStatus::Committed : CommitStatus::NeedsRepairs;
    answer.parsed = &parsed;
    return answer;
}

// ChangedElsewhere, WrongPassword and NoPassword are returned before the uploaded texts are
// touched, so the client can send the commit again with another flag or password. From the parse
// on, the configuration text has been taken out of the session. The password operation mutex is
// taken before the stamps mutex; code that needs both must keep this order.
CommitReply Commit(ChannelSession& channel, ICommitHost& host, std::uint8_t flags, std::u16string& given,
                   config::ConfigLoadResult& parsed) {
    ConfigEditSession& session = channel.Session();
    ProtectedFileSession& file = session.protectedFile;
    const bool autocorrectUploaded = file.transfer.uploadActive;
    CommitReply answer;
    // Held from the look at the files until the apply ran or was abandoned. A save of the program's own
    // writes config.toml and notes that write under it, so the look never falls between the two and takes
    // the program's own save for a change made elsewhere. And a save queued meanwhile must not claim a
    // newer generation and write the old settings over the committed file before the apply supersedes it.
    std::lock_guard passwordLock(channel.Host().PasswordOperationMutex());
    if ((flags & kSkipChangedCheck) == 0 && !UnchangedElsewhere(channel, autocorrectUploaded)) {
        answer.status = CommitStatus::ChangedElsewhere;
        return answer;
    }

    // Has to come before FindAutocorrectPassword, which would otherwise try the outdated password.
    if (autocorrectUploaded) {
        std::lock_guard lock(channel.Stamps().mutex);
        if (channel.Stamps().autocorrectValid) file.cachedPassword = config::SecurePasswordBuffer();  // rewritten by a password operation
    }
    std::u16string configPassword;
    config::ScopedWipe wipeConfigPassword(configPassword);
    const bool configProtected = config::IsProtectedFile(session.configPath);
    if (configProtected) {
        switch (FindConfigPassword(channel, given, configPassword)) {
        case PasswordFound::Found: break;
        case PasswordFound::Wrong: answer.status = CommitStatus::WrongPassword; return answer;
        case PasswordFound::None: answer.status = CommitStatus::NoPassword; return answer;
        }
    }
    std::u16string autocorrectPassword;
    config::ScopedWipe wipeAutocorrectPassword(autocorrectPassword);
    if (autocorrectUploaded) autocorrectPassword = FindAutocorrectPassword(channel, configProtected, configPassword, given);

    std::string text = std::move(session.config.uploadText);
    config::ScopedWipe wipeText(text);
    session.config.Wipe();
    config::Settings settings;
    parsed = config::ParseConfigText(text, settings, session.configPath);
    // Wiped at once and not just at the end of the scope, so the plain text does not stay around
    // during the file writes and the apply.
    config::WipeBytes(text);
    if (parsed.status == config::ConfigLoadStatus::Failed) {
        answer.status = CommitStatus::NotToml;
        answer.message = base::Utf8ToUtf16(parsed.message);
        return answer;
    }
    answer.parsed = &parsed;

    const std::shared_ptr<const config::Settings> running = host.RunningSettings();
    // The merging precedes the write, so the kept values reach config.toml as well as the apply.
    KeepRunningOnlySettings(*running, settings);
    config::GeneralSettings& general = settings.general;
    bool kept = KeepChangedElsewhere(general.ahk_executable_path, session.ahkPathAtOpen, running->general.ahk_executable_path);
    kept |= KeepChangedElsewhere(general.system_message_action,
                                 static_cast<config::MessageAction>(session.systemMessageActionAtOpen),
                                 running->general.system_message_action);
    kept |= KeepChangedElsewhere(general.user_message_action, static_cast<config::MessageAction>(session.userMessageActionAtOpen),
                                 running->general.user_message_action);
    if (kept) answer.keptFlags |= kKeptElsewhereChange;

    // From here on a failing exit has to queue a save again, or changes waiting in the superseded
    // saves would not reach the file.
    host.SupersedeQueuedSaves();
    std::optional<std::string> writtenAutocorrect;
    if (autocorrectUploaded) {
        std::string written;
        // The list goes first: if it cannot be written, config.toml has not been touched.
        if (file.Commit(autocorrectPassword, written) != 0) {
            config::WipeBytes(written);
            host.QueueSaveOfRunningSettings();  // what was queued before must still land
            // A fresh reply, so the issue lists and kept flags gathered above do not go out with
            // WriteFailed.
            return CommitReply{.status = CommitStatus::WriteFailed, .message = {}};
        }
        std::lock_guard lock(channel.Stamps().mutex);
        channel.Stamps().autocorrectValid = false;
        writtenAutocorrect = std::move(written);
    }
    // Refers to the text and does not copy it, so whatever is there gets wiped on each later
    // return, failing ones included. Without an uploaded list there is nothing to wipe.
    struct WipeWritten {
        std::optional<std::string>& text;
        ~WipeWritten() {
            if (text) config::WipeBytes(*text);
        }
    } wipeWritten{writtenAutocorrect};
    if (!host.WriteConfigFile(session.configPath, settings, configProtected ? std::u16string_view(configPassword) : std::u16string_view())) {
        host.QueueSaveOfRunningSettings();
        return CommitReply{.status = CommitStatus::WriteFailed, .message = {}};
    }

    // The file just written becomes the baseline, so a second commit in this session does not take
    // it for a foreign change. The program's own write noted earlier stops counting for the same
    // reason. A time that cannot be read is stored as 0.
    session.configTimeAtOpen = LastWriteTime(session.configPath).value_or(0);
    {
        std::lock_guard lock(channel.Stamps().mutex);
        channel.Stamps().configValid = false;
    }
    (void)config::DeleteFileBytes(session.snapshotPath);
    // The emptied path marks the session as committed: EndCommittedSession refuses to end it while
    // a path is still there.
    ReleaseWiped(session.snapshotPath);
    // SetPassword gets a copy because configPassword is needed again for the list below.
    std::u16string sessionPassword = configProtected ? configPassword : std::u16string();
    session.SetPassword(sessionPassword);
    // Taken after the merging, these are what KeepChangedElsewhere compares with in the next
    // commit of the same session.
    session.ahkPathAtOpen = general.ahk_executable_path;
    session.systemMessageActionAtOpen = static_cast<std::int32_t>(general.system_message_action);
    session.userMessageActionAtOpen = static_cast<std::int32_t>(general.user_message_action);
    answer.configTime = session.configTimeAtOpen;

    if ((flags & kApply) == 0) return answer;
    std::shared_ptr<const input::AutocorrectList> list;
    if (settings.autocorrect.enabled)
        list = AutocorrectListToApply(channel, host, writtenAutocorrect, configProtected ? configPassword : autocorrectPassword);
    // Copied now, since `general` refers into `settings`, which is moved from in the call.
    const std::u16string committedAhkPath = general.ahk_executable_path;
    std::u16string ahkPathNow;
    if (!host.ApplyOnMainThread(std::move(settings), parsed, session.configPath, std::move(list), ahkPathNow)) {
        // The files stay committed and configTime still goes out; the status tells that the apply
        // did not succeed.
        answer.status = CommitStatus::NotApplied;
        return answer;
    }
    if (ahkPathNow != committedAhkPath) answer.keptFlags |= kAhkPathDiffers;
    return answer;
}

}  // namespace

// Whatever the upload holds for these members is replaced by the running values. Button styles are
// not copied whole: the committed settings decide which buttons are styled separately, and a
// running style for another button is dropped.
void KeepRunningOnlySettings(const config::Settings& running, config::Settings& committed) {
    committed.plugins = running.plugins;
    committed.renderer_plugin = running.renderer_plugin;
    committed.renderer_styles = running.renderer_styles;
    committed.renderer_shuffle = running.renderer_shuffle;
    committed.button_styles.clear();
    for (const auto& [button, style] : running.button_styles)
        if (committed.IsSeparatelyStyledDrawButton(button)) committed.button_styles.emplace(button, style);
    committed.gesture_trail.draw_owner = running.gesture_trail.draw_owner;
    committed.gesture_trail.hint_owner = running.gesture_trail.hint_owner;
    committed.display_message.owner = running.display_message.owner;
    committed.general.password_cache_seconds = running.general.password_cache_seconds;
}

void HandleCommit(ChannelSession& channel, ICommitHost& host, const ControlRequest& request, std::vector<std::uint8_t>& reply,
                  std::uint16_t& replyType) {
    ControlPayloadReader reader(request.payload);
    std::uint8_t flags = 0;
    std::u16string given;
    config::ScopedWipe wipeGiven(given);
    // A malformed payload, trailing bytes included, returns with reply and reply type untouched.
    if (!reader.ReadU8(flags) || !reader.ReadString(kMaxPasswordUnits, given) || !reader.AtEnd()) return;
    ConfigEditSession& session = channel.Session();
    config::ConfigLoadResult parsed;
    CommitReply answer;
    // An upload must match its announced size exactly: 4999 of 5000 bytes is incomplete. The list
    // upload is optional and is measured only when active.
    if (!session.open) {
        answer.status = CommitStatus::NoSession;
    } else if (!session.config.uploadActive || session.config.uploadText.size() != session.config.expectedSize ||
               (session.protectedFile.transfer.uploadActive &&
                session.protectedFile.transfer.uploadText.size() != session.protectedFile.transfer.expectedSize)) {
        answer.status = CommitStatus::UploadIncomplete;
    } else if ((flags & kValidateOnly) != 0) {
        // kValidateOnly outranks kApply: flags 0x05 write and apply nothing.
        answer = Validate(channel, parsed);
    } else {
        answer = Commit(channel, host, flags, given, parsed);
    }
    WriteReply(answer, reply);
    replyType = kCommitReply;
}

}  // namespace vn::app::control
