#include "ConfigWindow/PasswordRequests.h"

#include <algorithm>

#include "ConfigWindow/ControlWire.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app::control {
namespace {

using config::ProtectedMember;

// Replies 45 and 47.
enum class PasswordChangeResult : std::uint32_t { Done = 0, WrongPassword = 1, Failed = 2 };
// Reply 49.
enum class RepairResult : std::uint32_t { Done = 0, NotMixed = 1, WrongPassword = 2, Failed = 3 };
// Reply 55.
enum class CacheLifetimeStatus : std::uint32_t { Done = 0, NoAnswer = 1, NoCachedPassword = 2, WriteFailed = 3 };

enum class RepairMode : std::uint8_t { ProtectAll = 0, UnprotectAll = 1 };

const config::ProtectedMemberState& StateOf(const config::ProtectedFileStates& states, ProtectedMember member) {
    return states[static_cast<std::size_t>(member)];
}

// The password opens config.toml. A check only: a load that asks for a rewrite does not write here, where
// it could land over the save the conversion after it makes.
bool OpensConfig(std::u16string_view path, std::u16string_view password) {
    config::Settings scratch;
    return config::LoadProtectedConfig(path, password, scratch, config::ProtectedRewrite::Report).status ==
           config::ProtectedConfigStatus::Loaded;
}

void QueryProtection(IPasswordRequestsHost& host, std::vector<std::uint8_t>& reply) {
    const config::ProtectedFileStates states = config::ProtectedFileSet(host.EffectiveConfigPath()).QueryStates();
    const config::ProtectedMemberState& configFile = StateOf(states, ProtectedMember::Config);
    const config::ProtectedMemberState& console = StateOf(states, ProtectedMember::Console);
    const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
    // Bytes 1 and 4 are reserved.
    ControlReplyWriter(reply)
        .Begin()
        .U8(configFile.exists)
        .U8(0)
        .U8(console.exists)
        .U8(configFile.isProtected)
        .U8(0)
        .U8(console.isProtected)
        .U8(!config::ProtectedStatesAgree(states))
        .U32(settings ? settings->general.password_cache_seconds : 0);
}

ProtectFilesOutcome SetPassword(ChannelSession& channel, IPasswordRequestsHost& host, std::u16string& password) {
    std::lock_guard lock(host.PasswordOperationMutex());
    const ProtectFilesOutcome outcome = host.ProtectFiles(password);
    if (outcome == ProtectFilesOutcome::Protected && channel.Session().open) channel.Session().SetPassword(password);
    return outcome;
}

PasswordChangeResult ChangePassword(ChannelSession& channel, IPasswordRequestsHost& host, std::u16string_view current,
                                    std::u16string& fresh) {
    std::lock_guard lock(host.PasswordOperationMutex());
    if (!OpensConfig(host.EffectiveConfigPath(), current)) return PasswordChangeResult::WrongPassword;
    if (!host.ChangeFilesPassword(current, fresh)) return PasswordChangeResult::Failed;
    if (channel.Session().open) channel.Session().SetPassword(fresh);
    return PasswordChangeResult::Done;
}

PasswordChangeResult RemovePassword(ChannelSession& channel, IPasswordRequestsHost& host, std::u16string_view current) {
    std::lock_guard lock(host.PasswordOperationMutex());
    if (!OpensConfig(host.EffectiveConfigPath(), current)) return PasswordChangeResult::WrongPassword;
    if (!host.RemoveFilesPassword(current)) return PasswordChangeResult::Failed;
    // Even without a session: one opened later must not start from a password the files no longer have.
    std::u16string none;
    channel.Session().SetPassword(none);
    return PasswordChangeResult::Done;
}

RepairResult RepairProtection(ChannelSession& channel, IPasswordRequestsHost& host, RepairMode mode,
                              std::u16string& password) {
    std::lock_guard lock(host.PasswordOperationMutex());
    const std::u16string path = host.EffectiveConfigPath();
    const config::ProtectedFileSet set(path);
    const config::ProtectedFileStates states = set.QueryStates();
    if (config::ProtectedStatesAgree(states)) return RepairResult::NotMixed;
    // A mixed set has a protected member; the first in member order is the one the password must open.
    const auto first = std::find_if(states.begin(), states.end(),
                                    [](const config::ProtectedMemberState& state) { return state.isProtected; });
    const auto member = static_cast<ProtectedMember>(first - states.begin());
    if (password.empty() || !config::PasswordOpensFile(set.Path(member), password)) return RepairResult::WrongPassword;
    const bool done = mode == RepairMode::UnprotectAll ? set.UnprotectAll(password)
                                                       : set.ProtectAll(password, host.ConsoleStore());
    // A failed conversion may still have rewritten some members: an open session's commit must see them
    // as the program's own either way.
    host.NoteConfigFileWritten(path);
    channel.RememberFileStamp(set.Path(ProtectedMember::Autocorrect));
    if (!done) return RepairResult::Failed;
    if (channel.Session().open) {
        std::u16string none;
        channel.Session().SetPassword(mode == RepairMode::ProtectAll ? password : none);
    }
    return RepairResult::Done;
}

struct CacheLifetimeReply {
    CacheLifetimeStatus status = CacheLifetimeStatus::NoAnswer;
    std::uint32_t lifetimeSeconds = 0;
};

// Held under the password lock from the first look at the file to the end of the write, so that no
// password change lands between the check and the write.
CacheLifetimeReply SetPasswordCacheSeconds(IPasswordRequestsHost& host, std::uint32_t seconds) {
    std::lock_guard lock(host.PasswordOperationMutex());
    const config::ProtectedFileStates states = config::ProtectedFileSet(host.EffectiveConfigPath()).QueryStates();
    const bool configProtected = StateOf(states, ProtectedMember::Config).isProtected;
    // Taken before the lifetime changes: 0 forgets the cached password, and the write still needs it.
    std::u16string cached;
    const config::ScopedWipe wipeCached(cached);
    const bool haveCached = host.Passwords().TryGet(cached);
    if (configProtected && !haveCached) {
        // The settings could not be written back: nothing changes until the window has the password.
        const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
        return {CacheLifetimeStatus::NoCachedPassword, settings ? settings->general.password_cache_seconds : 0};
    }
    const std::optional<PublishedCacheLifetime> published = host.PublishPasswordCacheSeconds(seconds);
    if (!published) return {CacheLifetimeStatus::NoAnswer, 0};
    const std::u16string_view password = configProtected ? std::u16string_view(cached) : std::u16string_view();
    switch (host.WriteSnapshotIfNewest(published->snapshot, password)) {
        case SnapshotWriteOutcome::Written:
        case SnapshotWriteOutcome::NewerWritten: return {CacheLifetimeStatus::Done, published->lifetimeSeconds};
        case SnapshotWriteOutcome::Failed: return {CacheLifetimeStatus::WriteFailed, published->lifetimeSeconds};
    }
    return {CacheLifetimeStatus::WriteFailed, published->lifetimeSeconds};
}

template <typename Result>
void WriteResult(std::vector<std::uint8_t>& reply, Result result) {
    ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(result));
}

}  // namespace

bool HandlePasswordRequest(ChannelSession& channel, IPasswordRequestsHost& host, const ControlRequest& request,
                           std::vector<std::uint8_t>& reply, std::uint16_t& replyType) {
    ControlPayloadReader reader(request.payload);
    // The passwords of the request, whichever fields it has: wiped on every way out, a malformed payload's too.
    std::u16string first;
    std::u16string second;
    const config::ScopedWipe wipeFirst(first), wipeSecond(second);
    switch (request.type) {
        case 40:
            if (!ReadExactU8(request.payload)) return true;
            QueryProtection(host, reply);
            break;
        case 42:
            if (!reader.ReadString(kMaxPasswordUnits, first) || !reader.AtEnd()) return true;
            WriteResult(reply, SetPassword(channel, host, first));
            break;
        case 44:
            if (!reader.ReadString(kMaxPasswordUnits, first) || !reader.ReadString(kMaxPasswordUnits, second) ||
                !reader.AtEnd())
                return true;
            WriteResult(reply, ChangePassword(channel, host, first, second));
            break;
        case 46:
            if (!reader.ReadString(kMaxPasswordUnits, first) || !reader.AtEnd()) return true;
            WriteResult(reply, RemovePassword(channel, host, first));
            break;
        case 48: {
            std::uint8_t mode = 0;
            if (!reader.ReadU8(mode) || mode > static_cast<std::uint8_t>(RepairMode::UnprotectAll) ||
                !reader.ReadString(kMaxPasswordUnits, first) || !reader.AtEnd())
                return true;
            WriteResult(reply, RepairProtection(channel, host, static_cast<RepairMode>(mode), first));
            break;
        }
        case 54: {
            const std::optional<std::uint32_t> seconds = ReadExactU32(request.payload);
            if (!seconds) return true;
            const CacheLifetimeReply answer = SetPasswordCacheSeconds(host, *seconds);
            ControlReplyWriter(reply).Begin().U32(static_cast<std::uint32_t>(answer.status)).U32(answer.lifetimeSeconds);
            break;
        }
        default: return false;
    }
    replyType = static_cast<std::uint16_t>(request.type + 1);
    return true;
}

}  // namespace vn::app::control
