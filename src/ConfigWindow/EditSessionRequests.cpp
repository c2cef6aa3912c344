#include "ConfigWindow/EditSessionRequests.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/IssueLists.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectedFileSet.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app::control {
namespace {

constexpr std::size_t kPathUnits = 1024;
// A file that keeps changing is read this often; the last reading is kept whatever happens meanwhile.
constexpr int kOpenAttempts = 3;

enum class OpenStatus : std::uint8_t {
    Opened = 0,
    AlreadyOpen = 1,
    SnapshotFailed = 2,
    PasswordNeeded = 3,  // protected, and no password came or the cached one did not open it
    WrongPassword = 4,   // the payload's password does not open it
    Unreadable = 5,      // not a valid protected file, another read error, or not TOML
    TooLarge = 6,        // the file or its canonical text is above 8 MiB
    Missing = 7,
};

enum OpenFlag : std::uint8_t { kOpenedProtected = 0x1, kOpenedRedirect = 0x2 };

enum class DownloadStatus : std::uint8_t { Sent = 0, NoSession = 1, BeyondEnd = 2, NotReady = 3 };
enum class BeginUploadStatus : std::uint8_t { Started = 0, NoUpload = 1, TooLarge = 2 };
enum class ChunkStatus : std::uint8_t { Accepted = 0, NoUpload = 1, NotActive = 3, Gap = 4, PastSize = 5 };
enum class AutocorrectState : std::uint8_t { Missing = 0, Plain = 1, Protected = 3 };

using Reply = std::vector<std::uint8_t>;

// ---- Opening ----------------------------------------------------------------------------------------

// What one reading of config.toml left: the snapshot it read, the time it had, the canonical text and
// what the opened text held. The texts are the user's: zeroed when the reading goes.
struct Reading {
    std::u16string snapshotPath;
    std::uint64_t configTime = 0;
    bool wasProtected = false;
    std::string canonicalText;
    config::ConfigLoadResult load;
    std::u16string ahkPath;
    std::int32_t systemMessageAction = 0;
    std::int32_t userMessageAction = 0;

    Reading() = default;
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading() { config::WipeBytes(canonicalText); }
};

enum class CopyOutcome : std::uint8_t { Copied, TooLarge, Failed };

// The snapshot is a byte copy: the file as it was, protected or not, for the client to restore from.
CopyOutcome CopySnapshot(std::u16string_view configPath, std::u16string_view snapshotPath) {
    config::FileBytes file = config::ReadFileBytes(configPath, config::kMaxConfigFileBytes);
    config::ScopedWipe wipe(file.bytes);
    switch (file.outcome) {
    case config::FileBytesOutcome::Read:
        return config::WriteFileBytesAtomically(snapshotPath, file.bytes) ? CopyOutcome::Copied : CopyOutcome::Failed;
    // Above the program's own read cap the file is far above what the window can open: that is the
    // answer, rather than a failed copy.
    case config::FileBytesOutcome::TooLarge: return CopyOutcome::TooLarge;
    case config::FileBytesOutcome::OpenFailed:
    case config::FileBytesOutcome::ReadFailed: return CopyOutcome::Failed;
    }
    return CopyOutcome::Failed;
}

OpenStatus StatusForRead(config::ConfigTextReadResult result, bool passwordFromPayload) {
    switch (result) {
    case config::ConfigTextReadResult::Read: return OpenStatus::Opened;
    case config::ConfigTextReadResult::Missing: return OpenStatus::Missing;
    case config::ConfigTextReadResult::NoPassword: return OpenStatus::PasswordNeeded;
    // A cached password that no longer fits asks for one, as no password would.
    case config::ConfigTextReadResult::WrongPassword:
        return passwordFromPayload ? OpenStatus::WrongPassword : OpenStatus::PasswordNeeded;
    case config::ConfigTextReadResult::TooLarge: return OpenStatus::TooLarge;
    case config::ConfigTextReadResult::NotValidProtected:
    case config::ConfigTextReadResult::Failed: return OpenStatus::Unreadable;
    }
    return OpenStatus::Unreadable;
}

// The snapshot's text parsed and printed again: the canonical text the client edits.
OpenStatus StageSnapshot(std::u16string_view configPath, const std::u16string& password, bool passwordFromPayload,
                         Reading& reading) {
    std::string text;
    config::ScopedWipe wipeText(text);
    const config::ConfigTextReadResult read = config::ReadConfigTextMaybeProtected(
        reading.snapshotPath, password.empty() ? nullptr : &password, text, reading.wasProtected);
    if (read != config::ConfigTextReadResult::Read) return StatusForRead(read, passwordFromPayload);
    config::Settings settings;
    reading.load = config::ParseConfigText(text, settings, configPath);
    if (reading.load.status == config::ConfigLoadStatus::Failed) return OpenStatus::Unreadable;
    reading.ahkPath = settings.general.ahk_executable_path;
    reading.systemMessageAction = static_cast<std::int32_t>(settings.general.system_message_action);
    reading.userMessageAction = static_cast<std::int32_t>(settings.general.user_message_action);
    reading.canonicalText = config::SerializeConfig(settings);
    if (reading.canonicalText.size() > kMaxTransferBytes) return OpenStatus::TooLarge;
    return OpenStatus::Opened;
}

// One reading: the time, the snapshot copy, its text staged. A failure leaves no snapshot.
OpenStatus ReadOnce(IEditSessionHost& host, std::u16string_view configPath, const std::u16string& password,
                    bool passwordFromPayload, Reading& reading) {
    const config::FileProbe probe = config::ProbeFileBytes(configPath);
    if (probe.state != config::FileProbeState::Exists) return OpenStatus::Missing;
    reading.configTime = probe.lastWriteTime;
    reading.snapshotPath = MakeSessionSnapshotPath(configPath, host.NewBracedGuid());
    switch (CopySnapshot(configPath, reading.snapshotPath)) {
    case CopyOutcome::Copied: break;
    case CopyOutcome::TooLarge: return OpenStatus::TooLarge;
    case CopyOutcome::Failed: return OpenStatus::SnapshotFailed;
    }
    const OpenStatus status = StageSnapshot(configPath, password, passwordFromPayload, reading);
    if (status != OpenStatus::Opened) (void)config::DeleteFileBytes(reading.snapshotPath);
    return status;
}

// Up to three readings, until config.toml keeps its time across one; a file that changes every time is
// taken as the third reading found it (a commit will then see the change).
OpenStatus ReadStable(IEditSessionHost& host, std::u16string_view configPath, const std::u16string& password,
                      bool passwordFromPayload, std::optional<Reading>& reading) {
    for (int attempt = 1;; ++attempt) {
        reading.emplace();
        const OpenStatus status = ReadOnce(host, configPath, password, passwordFromPayload, *reading);
        if (status != OpenStatus::Opened) {
            reading.reset();
            return status;
        }
        const config::FileProbe again = config::ProbeFileBytes(configPath);
        const bool unchanged = again.state == config::FileProbeState::Exists && again.lastWriteTime == reading->configTime;
        if (unchanged || attempt == kOpenAttempts) return OpenStatus::Opened;
        (void)config::DeleteFileBytes(reading->snapshotPath);
    }
}

void StartSession(ChannelSession& channel, std::uint16_t negotiatedVersion, std::u16string_view configPath,
                  const std::u16string& password, Reading& reading) {
    ConfigEditSession& session = channel.Session();
    session.open = true;
    session.openForMainThread.store(true);
    session.snapshotPath = reading.snapshotPath;
    session.configPath = std::u16string(configPath);
    session.configTimeAtOpen = reading.configTime;
    session.lastActivity = channel.Host().TickMilliseconds();
    session.ahkPathAtOpen = reading.ahkPath;
    session.systemMessageActionAtOpen = reading.systemMessageAction;
    session.userMessageActionAtOpen = reading.userMessageAction;
    std::u16string sessionPassword = reading.wasProtected ? password : std::u16string();
    session.SetPassword(sessionPassword);
    {
        OwnWriteStamps& stamps = channel.Stamps();
        std::lock_guard lock(stamps.mutex);
        stamps.configValid = false;
        stamps.autocorrectValid = false;
    }
    channel.Host().Passwords().BeginHold();

    ReleaseWiped(session.config.downloadText);
    session.config.downloadText.swap(reading.canonicalText);
    session.config.downloadReady = true;
    session.config.downloadFinished = false;

    // The autocorrect list travels from version 2 on; it is tried with the same password even when
    // config.toml is plain, as the three files share one.
    if (std::max<std::uint16_t>(negotiatedVersion, 1) >= 2)
        session.protectedFile.Open(config::AutocorrectListPathFor(configPath), password);
    else
        session.protectedFile.Reset();
}

void WriteOpenReply(Reply& reply, OpenStatus status, const Reading* opened, std::uint8_t flags, std::u16string_view path) {
    ControlReplyWriter writer(reply);
    writer.Begin().U8(static_cast<std::uint8_t>(status));
    if (!opened) {
        writer.U64(0).U32(0).U8(0).WriteString({}, kPathUnits);
        AppendIssueLists(reply, kOpenReplyBytesAfterIssues, {}, {});
        return;
    }
    writer.U64(opened->configTime)
        .U32(static_cast<std::uint32_t>(opened->canonicalText.size()))
        .U8(flags)
        .WriteString(path, kPathUnits);
    AppendIssueLists(reply, kOpenReplyBytesAfterIssues, opened->load.loadIssues, opened->load.checkIssues);
}

void HandleOpenEditSession(ChannelSession& channel, std::uint16_t negotiatedVersion, std::span<const std::uint8_t> payload,
                           Reply& reply, std::uint16_t& replyType) {
    ControlPayloadReader reader(payload);
    std::u16string password;
    config::ScopedWipe wipePassword(password);
    if (!reader.ReadString(kMaxPasswordUnits, password) || !reader.AtEnd()) return;
    replyType = 31;
    if (channel.Session().open) return WriteOpenReply(reply, OpenStatus::AlreadyOpen, nullptr, 0, {});

    IEditSessionHost& host = channel.Host();
    host.FlushSaveQueue();  // pending saves reach the disk before it is read
    const ConfigPathPair paths = host.ConfigPaths();
    const bool passwordFromPayload = !password.empty();
    if (!passwordFromPayload) (void)host.Passwords().TryGet(password);

    std::optional<Reading> reading;
    const OpenStatus status = ReadStable(host, paths.effective, password, passwordFromPayload, reading);
    if (status != OpenStatus::Opened) return WriteOpenReply(reply, status, nullptr, 0, {});
    std::uint8_t flags = 0;
    if (reading->wasProtected) flags |= kOpenedProtected;
    if (!host.SameFileSystemPath(paths.effective, paths.local)) flags |= kOpenedRedirect;
    // The reply is written before the text moves into the session: it names the text's size.
    WriteOpenReply(reply, OpenStatus::Opened, &*reading, flags, paths.effective);
    StartSession(channel, negotiatedVersion, paths.effective, password, *reading);
}

// ---- Downloads --------------------------------------------------------------------------------------

struct Chunk {
    DownloadStatus status = DownloadStatus::NoSession;
    std::uint32_t total = 0;
    std::span<const std::uint8_t> bytes;
};

// The chunk of a ready text at offset; reaching the end marks the download finished (an offset at the
// end gives an empty chunk and marks it too).
Chunk TakeChunk(TransferBuffers& transfer, bool sessionOpen, bool sourceOpen, std::uint32_t offset) {
    if (!sessionOpen) return {};
    if (!sourceOpen || !transfer.downloadReady) return {DownloadStatus::NotReady, 0, {}};
    const std::string& text = transfer.downloadText;
    const auto total = static_cast<std::uint32_t>(text.size());
    if (offset > total) return {DownloadStatus::BeyondEnd, total, {}};
    const std::size_t length = std::min<std::size_t>(total - offset, kMaxChunkBytes);
    if (offset + length == total) transfer.downloadFinished = true;
    const auto* start = reinterpret_cast<const std::uint8_t*>(text.data()) + offset;
    return {DownloadStatus::Sent, total, {start, length}};
}

void HandleDownloadChunk(ConfigEditSession& session, std::uint32_t offset, Reply& reply) {
    const Chunk chunk = TakeChunk(session.config, session.open, true, offset);
    ControlReplyWriter(reply)
        .Begin()
        .U8(static_cast<std::uint8_t>(chunk.status))
        .U32(offset)
        .U32(chunk.total)
        .U32(static_cast<std::uint32_t>(chunk.bytes.size()))
        .Bytes(chunk.bytes);
}

void HandleProtectedFileDownloadChunk(ConfigEditSession& session, std::uint32_t offset, Reply& reply) {
    ProtectedFileSession& file = session.protectedFile;
    const Chunk chunk = TakeChunk(file.transfer, session.open, file.open, offset);
    // The stamp lets the client tell a later change of the file from its own.
    const std::uint64_t stamp = session.open && file.open && file.stamp.exists ? file.stamp.lastWriteTime : 0;
    ControlReplyWriter(reply)
        .Begin()
        .U8(static_cast<std::uint8_t>(chunk.status))
        .U64(stamp)
        .U32(offset)
        .U32(chunk.total)
        .U32(static_cast<std::uint32_t>(chunk.bytes.size()))
        .Bytes(chunk.bytes);
}

// ---- Uploads ----------------------------------------------------------------------------------------

struct UploadChunk {
    std::uint32_t offset = 0;
    std::span<const std::uint8_t> bytes;
};

// Offset, length (at most 32,640), then exactly length bytes.
std::optional<UploadChunk> ReadUploadChunk(std::span<const std::uint8_t> payload) {
    ControlPayloadReader reader(payload);
    UploadChunk chunk;
    std::uint32_t length = 0;
    if (!reader.ReadU32(chunk.offset) || !reader.ReadU32(length) || length > kMaxChunkBytes ||
        payload.size() != 8 + std::size_t{length})
        return std::nullopt;
    chunk.bytes = payload.subspan(8);
    return chunk;
}

// Chunks arrive in order; one already received is accepted again without being appended, so that a
// client that lost a reply can resend.
ChunkStatus AppendChunk(TransferBuffers& transfer, const UploadChunk& chunk) {
    if (!transfer.uploadActive) return ChunkStatus::NotActive;
    const std::size_t count = transfer.uploadText.size();
    if (chunk.offset < count) return ChunkStatus::Accepted;
    if (chunk.offset > count) return ChunkStatus::Gap;
    if (chunk.bytes.size() > transfer.expectedSize - count) return ChunkStatus::PastSize;
    transfer.uploadText.append(reinterpret_cast<const char*>(chunk.bytes.data()), chunk.bytes.size());
    return ChunkStatus::Accepted;
}

void WriteChunkReply(Reply& reply, ChunkStatus status, const TransferBuffers* transfer) {
    const std::size_t count = transfer ? transfer->uploadText.size() : 0;
    ControlReplyWriter(reply).Begin().U8(static_cast<std::uint8_t>(status)).U32(static_cast<std::uint32_t>(count));
}

BeginUploadStatus BeginConfigUpload(ConfigEditSession& session, std::uint32_t size) {
    if (!session.open) return BeginUploadStatus::NoUpload;
    return session.config.BeginUpload(size) ? BeginUploadStatus::Started : BeginUploadStatus::TooLarge;
}

BeginUploadStatus BeginProtectedFileUpload(ConfigEditSession& session, std::uint32_t size) {
    if (!session.open || !session.protectedFile.open) return BeginUploadStatus::NoUpload;
    return session.protectedFile.BeginUpload(size) == 0 ? BeginUploadStatus::Started : BeginUploadStatus::TooLarge;
}

// The transfer an upload chunk goes to; none when there is no session (or, for autocorrect.txt, the
// session did not open the file).
TransferBuffers* UploadTarget(ConfigEditSession& session, std::uint16_t type) {
    if (!session.open) return nullptr;
    if (type == 60) return &session.config;
    return session.protectedFile.open ? &session.protectedFile.transfer : nullptr;
}

void HandleUploadChunk(ConfigEditSession& session, std::uint16_t type, const UploadChunk& chunk, Reply& reply) {
    TransferBuffers* const transfer = UploadTarget(session, type);
    if (!transfer) return WriteChunkReply(reply, ChunkStatus::NoUpload, nullptr);
    WriteChunkReply(reply, AppendChunk(*transfer, chunk), transfer);
}

// ---- autocorrect.txt's state ------------------------------------------------------------------------

AutocorrectState QueryAutocorrectState(IEditSessionHost& host) {
    const config::ProtectedFileStates states = config::ProtectedFileSet(host.ConfigPaths().effective).QueryStates();
    const config::ProtectedMemberState& member = states[static_cast<std::size_t>(config::ProtectedMember::Autocorrect)];
    if (!member.exists) return AutocorrectState::Missing;
    return member.isProtected ? AutocorrectState::Protected : AutocorrectState::Plain;
}

}  // namespace

bool HandleEditSessionRequest(ChannelSession& channel, std::uint16_t negotiatedVersion, const ControlRequest& request,
                              std::vector<std::uint8_t>& reply, std::uint16_t& replyType) {
    ConfigEditSession& session = channel.Session();
    const std::span<const std::uint8_t> payload = request.payload;
    switch (request.type) {
    case 30: HandleOpenEditSession(channel, negotiatedVersion, payload, reply, replyType); return true;
    case 56:
    case 118: {
        const std::optional<std::uint32_t> offset = ReadExactU32(payload);
        if (!offset) return true;
        if (request.type == 56) HandleDownloadChunk(session, *offset, reply);
        else HandleProtectedFileDownloadChunk(session, *offset, reply);
        break;
    }
    case 58:
    case 120: {
        const std::optional<std::uint32_t> size = ReadExactU32(payload);
        if (!size) return true;
        const BeginUploadStatus status =
            request.type == 58 ? BeginConfigUpload(session, *size) : BeginProtectedFileUpload(session, *size);
        ControlReplyWriter(reply).Begin().U8(static_cast<std::uint8_t>(status));
        break;
    }
    case 60:
    case 122: {
        const std::optional<UploadChunk> chunk = ReadUploadChunk(payload);
        if (!chunk) return true;
        HandleUploadChunk(session, request.type, *chunk, reply);
        break;
    }
    case 124:
        if (!payload.empty()) return true;
        ControlReplyWriter(reply).Begin().U8(static_cast<std::uint8_t>(QueryAutocorrectState(channel.Host())));
        break;
    default: return false;
    }
    replyType = static_cast<std::uint16_t>(request.type + 1);
    return true;
}

}  // namespace vn::app::control
