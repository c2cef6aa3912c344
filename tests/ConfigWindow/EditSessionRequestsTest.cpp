// The edit session's requests over real files in a folder of their own: opening (every status, which
// files it leaves, a file that keeps changing), the chunked download and upload of config.toml and of
// autocorrect.txt, the autocorrect list's own reads and writes, and the issue lists cut to one reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConfigWindow/EditSessionTestSupport.h"
#include "ConfigWindow/IssueLists.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app::control {
namespace {

using namespace session_test;

// The event entry lacks a kind, so a successful opening of this text reports exactly one repair.
// The executable path is there to be found again in the session's `ahkPathAtOpen`.
constexpr char kPlainConfig[] = "[general]\nahk_executable_path = 'C:\\AHK\\ahk.exe'\n[[global_events]]\nenabled = true\n";

// Status 3 means that a password is needed and none was sent, even when a stale one was cached;
// status 4 means that the one sent does not open the file. A sent password is not replaced by the
// cached one: "nope" fails with 4 although the cache holds "pw".
TEST(EditSessionRequests, OpeningAnswersEachStatusAndLeavesASnapshotOnlyWhenOpen) {
    enum class Disk { Plain, Protected, DamagedProtected, NotToml, TooLarge, Missing };
    // The name depends on how many identifiers the host has handed out, so the first reading of a
    // fresh rig gives number 1.
    const std::string snapshot = SnapshotName(1);
    const struct {
        const char* name;
        Disk disk;
        std::u16string password;  // in the payload
        std::u16string cached;
        bool snapshotBlocked;  // a folder holds the snapshot's name
        bool openedBefore;
        bool redirected;
        std::uint8_t status;
        // Value 1 marks a protected file and 2 a file behind a redirect.
        std::uint8_t flags;
        // The folder's complete contents afterwards, so a snapshot left behind by a failed opening
        // would show up. A name ending in a slash is a folder.
        std::vector<std::string> after;
    } kCases[] = {
        {"plain", Disk::Plain, u"", u"", false, false, false, 0, 0, {"config.toml", snapshot}},
        {"plain behind a redirect", Disk::Plain, u"", u"", false, false, true, 0, 2, {"config.toml", snapshot}},
        {"already open", Disk::Plain, u"", u"", false, true, false, 1, 0, {"config.toml", snapshot}},
        {"snapshot cannot be written", Disk::Plain, u"", u"", true, false, false, 2, 0, {"config.toml", snapshot + "/"}},
        {"protected, no password", Disk::Protected, u"", u"", false, false, false, 3, 0, {"config.toml"}},
        {"protected, cached password stale", Disk::Protected, u"", u"old", false, false, false, 3, 0, {"config.toml"}},
        {"protected, wrong password", Disk::Protected, u"nope", u"", false, false, false, 4, 0, {"config.toml"}},
        {"protected, the given password wins", Disk::Protected, u"nope", u"pw", false, false, false, 4, 0, {"config.toml"}},
        {"protected, right password", Disk::Protected, u"pw", u"", false, false, false, 0, 1, {"config.toml", snapshot}},
        {"protected, cached password", Disk::Protected, u"", u"pw", false, false, false, 0, 1, {"config.toml", snapshot}},
        {"damaged protected file", Disk::DamagedProtected, u"pw", u"", false, false, false, 5, 0, {"config.toml"}},
        {"not TOML", Disk::NotToml, u"", u"", false, false, false, 5, 0, {"config.toml"}},
        {"above 8 MiB", Disk::TooLarge, u"", u"", false, false, false, 6, 0, {"config.toml"}},
        {"missing", Disk::Missing, u"", u"", false, false, false, 7, 0, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Rig rig;
        switch (row.disk) {
        case Disk::Plain: rig.folder.Write("config.toml", kPlainConfig); break;
        case Disk::Protected: rig.WriteProtected("config.toml", kPlainConfig, u"pw"); break;
        case Disk::DamagedProtected: {
            rig.WriteProtected("config.toml", kPlainConfig, u"pw");
            std::string bytes = rig.folder.Read("config.toml");
            bytes.resize(config::kProtectedHeaderSize - 1);  // the magic, but no whole header
            rig.folder.Write("config.toml", bytes);
            break;
        }
        case Disk::NotToml: rig.folder.Write("config.toml", "[general\n"); break;
        // A run of # characters is a valid TOML comment, so the size is the only thing that can be
        // wrong with this file.
        case Disk::TooLarge: rig.folder.Write("config.toml", std::string(kMaxTransferBytes + 65, '#')); break;
        case Disk::Missing: break;
        }
        if (!row.cached.empty()) rig.host.cache.Store(row.cached);
        // Writing a file below the snapshot's name creates a folder of that name, and a file can
        // then no longer be created there.
        if (row.snapshotBlocked) rig.folder.Write(snapshot + "/inside", "x");
        // The local path now differs from the effective one, which sets flag 2. The reply must
        // still name the effective path, as checked below.
        if (row.redirected) rig.host.paths.local = rig.folder.Path("stub/config.toml");
        if (row.openedBefore) {
            ASSERT_EQ(rig.Open().status, 0);
        }

        // The raw reply is kept beside the parsed one so that a failure can be compared byte for
        // byte.
        const Bytes bytes = rig.Answer(30, Text(row.password));
        const OpenReply reply = ReadOpenReply(bytes);
        EXPECT_EQ(reply.status, row.status);
        EXPECT_EQ(rig.Files(), row.after);
        const ConfigEditSession& session = rig.Session();
        // The session from the first opening stays open here, so the checks for a failed opening
        // below do not apply to this row.
        if (row.status == 1) continue;
        // One flush is made per opening whatever its outcome, even when the file turns out to be
        // missing.
        EXPECT_EQ(rig.host.flushes, 1);
        if (row.status != 0) {
            // A failure reply keeps the full layout of a success, with everything after the status
            // set to zero, so no time, path or issue leaks into it.
            EXPECT_EQ(bytes, (Bytes{row.status, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_FALSE(session.open);
            continue;
        }
        EXPECT_EQ(reply.flags, row.flags);
        EXPECT_EQ(reply.configTime, LastWriteTime(rig.folder.Native("config.toml")));
        EXPECT_EQ(reply.path, rig.host.paths.effective);
        EXPECT_EQ(reply.issues.repairs.size(), 1u) << "the global event without a kind";
        EXPECT_TRUE(session.open && rig.channel.IsOpenForMainThread());
        EXPECT_EQ(session.snapshotPath, rig.folder.Path(snapshot));
        EXPECT_EQ(session.configTimeAtOpen, reply.configTime);
        EXPECT_EQ(session.ahkPathAtOpen, u"C:\\AHK\\ahk.exe");
        EXPECT_EQ(session.password.Empty(), row.flags != 1) << "kept only for a protected file";
        EXPECT_EQ(reply.size, session.config.downloadText.size());
        // The expected text is built here by parsing and serialising the same source again,
        // because the download offers the settings as they were understood and not the bytes on
        // disk.
        config::Settings settings;
        (void)config::ParseConfigText(kPlainConfig, settings, {});
        EXPECT_EQ(session.config.downloadText, config::SerializeConfig(settings)) << "the canonical text, not the file";
    }
}

// A reading counts as undisturbed when the file's time is the same before and after it. One change
// costs a second reading and two a third; after the third the session opens even if the file
// changed again.
TEST(EditSessionRequests, AFileThatKeepsChangingOpensOnTheThirdReadingWithThatSnapshot) {
    const struct {
        int changes;   // the readings during which the file changes
        int readings;  // the snapshot kept is the last one's
    } kCases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {10, 3}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.changes);
        Rig rig;
        rig.folder.Write("config.toml", kPlainConfig);
        const fs::path config = rig.folder.Native("config.toml");
        int changes = row.changes;
        std::uint64_t seen = 0;  // the time the last reading started from
        rig.host.onNewGuid = [&] {
            // The time has to be noted before the file is touched. With three changes the reply
            // must carry the time from before the third one, so that a later comparison with the
            // file still reveals that change.
            seen = LastWriteTime(config);
            // The counter is tested before it is lowered: with one change, the first call moves
            // the file's time and the second leaves it alone.
            if (changes-- > 0) fs::last_write_time(config, fs::last_write_time(config) + std::chrono::seconds(10));
        };
        const OpenReply reply = rig.Open();
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(rig.host.guids, row.readings);
        // The snapshots of the abandoned readings must be gone; the number of the remaining one
        // equals the number of readings.
        EXPECT_EQ(rig.Files(), (std::vector<std::string>{"config.toml", SnapshotName(row.readings)}));
        EXPECT_EQ(reply.configTime, seen);
        EXPECT_EQ(rig.Session().configTimeAtOpen, seen);
    }
}

// Status 1 means no session, 2 an offset beyond the end, and 3 that there is no text left to
// fetch. An offset equal to the size is still valid and returns an empty chunk.
TEST(EditSessionRequests, TheDownloadRepeatsItsLastChunkUntilAnotherSessionRequest) {
    Rig rig;
    // A long value makes the canonical text two chunks long.
    rig.folder.Write("config.toml", "[general]\nahk_executable_path = '" + std::string(40000, 'p') + "'\n");
    const DownloadReply none = rig.Download(56, 0);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.total, 0u);
    ASSERT_EQ(rig.Open().status, 0);
    const std::string text = rig.Session().config.downloadText;
    const auto size = static_cast<std::uint32_t>(text.size());
    // The steps below rely on a text of more than one chunk and at most two. The canonical text
    // also contains settings the file does not name, so its size is checked here instead of
    // assumed.
    ASSERT_GT(size, kMaxChunkBytes);
    ASSERT_LT(size, 2 * kMaxChunkBytes);

    const struct {
        std::uint16_t type;
        std::uint32_t offset;
        std::uint8_t status;
        std::uint32_t total;
        std::string bytes;
    } kSteps[] = {
        {56, 0, 0, size, text.substr(0, kMaxChunkBytes)},
        {56, kMaxChunkBytes, 0, size, text.substr(kMaxChunkBytes)},
        {56, kMaxChunkBytes, 0, size, text.substr(kMaxChunkBytes)},  // the last chunk again
        {56, size, 0, size, ""},
        {56, size + 1, 2, size, ""},
        {58, 10, 0, 0, ""},  // another session request: the finished download goes
        {56, 0, 3, 0, ""},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(testing::Message() << step.type << " at " << step.offset);
        // Request 58 announces an upload, and the step's offset serves as its size. Once the last
        // chunk has been delivered, any such request is enough to release the download text.
        if (step.type == 58) {
            EXPECT_EQ(rig.Answer(58, U32(step.offset)), Bytes{0});
            EXPECT_TRUE(rig.Session().config.downloadText.empty());
            continue;
        }
        const DownloadReply reply = rig.Download(56, step.offset);
        EXPECT_EQ(reply.status, step.status);
        EXPECT_EQ(reply.offset, step.offset);
        EXPECT_EQ(reply.total, step.total);
        EXPECT_EQ(reply.bytes, step.bytes);
    }
}

// The 70,000 bytes arrive as 32,640 + 32,640 + 4,720. A full chunk at 65,280 would end at 97,920
// and is refused with 5, yet what was received stays and the right chunk still completes it. An
// announcement above 8,388,608 is refused with 2 and also drops the earlier upload, so the chunk
// after it gets 3.
TEST(EditSessionRequests, UploadsTakeChunksInOrderUpToTheAnnouncedSize) {
    enum class Step { Begin, Chunk };
    const struct {
        Step step;
        // The announced size for a Begin step, and the position of the chunk for a Chunk step.
        std::uint32_t offsetOrSize;
        std::uint32_t length;
        std::uint8_t status;
        // The bytes held so far. It is returned with refusals as well, so the client can tell
        // where to continue.
        std::uint32_t count;
    } kSteps[] = {
        {Step::Chunk, 0, 10, 3, 0},  // nothing announced yet
        {Step::Begin, 70000, 0, 0, 0},
        {Step::Chunk, 0, 32640, 0, 32640},
        {Step::Chunk, 32640, 32640, 0, 65280},
        {Step::Chunk, 32640, 32640, 0, 65280},  // a repeat, accepted and not appended
        {Step::Chunk, 100000, 10, 4, 65280},    // a gap
        {Step::Chunk, 65280, 32640, 5, 65280},  // past the announced size
        {Step::Chunk, 65280, 4720, 0, 70000},
        {Step::Begin, 8388609, 0, 2, 0},
        {Step::Chunk, 0, 1, 3, 0},
        {Step::Begin, 8388608, 0, 0, 0},
        {Step::Chunk, 0, 32640, 0, 32640},
    };
    const struct {
        std::uint16_t begin;
        std::uint16_t chunk;
    } kRequests[] = {{58, 60}, {120, 122}};
    // The config text and the autocorrect list use separate requests and buffers but must follow
    // the same rules, so both run through the same steps.
    for (const auto& requests : kRequests) {
        Rig rig;
        rig.folder.Write("config.toml", kPlainConfig);
        EXPECT_EQ(rig.Answer(requests.begin, U32(10)), Bytes{1}) << "no session";
        EXPECT_EQ(rig.Answer(requests.chunk, UploadChunk(0, 10)), (Bytes{1, 0, 0, 0, 0}));
        ASSERT_EQ(rig.Open().status, 0);
        const TransferBuffers& transfer = requests.begin == 58 ? rig.Session().config : rig.Session().protectedFile.transfer;
        std::string sent;
        for (const auto& step : kSteps) {
            SCOPED_TRACE(testing::Message() << requests.begin << ": step " << static_cast<int>(step.step) << " at "
                                            << step.offsetOrSize);
            if (step.step == Step::Begin) {
                EXPECT_EQ(rig.Answer(requests.begin, U32(step.offsetOrSize)), Bytes{step.status});
                // The model is cleared even when the announcement is refused, since a refused one
                // also discards what was uploaded before.
                sent.clear();
                continue;
            }
            // The letter depends on the offset: 0 gives 'a', 32,640 gives 'd' and 65,280 gives
            // 'g'. Chunks joined in the wrong order would therefore be visible in the text.
            const char fill = static_cast<char>('a' + step.offsetOrSize % 23);
            const Bytes reply = rig.Answer(requests.chunk, UploadChunk(step.offsetOrSize, step.length, fill));
            const Bytes count = U32(step.count);
            EXPECT_EQ(reply, (Bytes{step.status, count[0], count[1], count[2], count[3]}));
            // A repeated chunk also gets status 0, but its offset 32,640 is behind the 65,280
            // bytes already sent. The second condition keeps the model from adding it twice, just
            // as the session must not.
            if (step.status == 0 && step.offsetOrSize == sent.size()) sent.append(step.length, fill);
            EXPECT_EQ(transfer.uploadText, sent);
        }
        EXPECT_TRUE(transfer.uploadActive);
        EXPECT_EQ(transfer.expectedSize, 8388608u);
    }
}

// The list exists on disk, but a session opened at version 1 leaves it alone: its download answers
// as if there were nothing to fetch, and its uploads as if no session were open.
TEST(EditSessionRequests, ASessionOpenedAtVersion1HasNoAutocorrectList) {
    Rig rig;
    rig.folder.Write("config.toml", kPlainConfig);
    rig.folder.Write("autocorrect.txt", "teh -> the\n");
    ASSERT_EQ(rig.Open({}, 1).status, 0);
    const DownloadReply download = rig.Download(118, 0);
    EXPECT_EQ(download.status, 3);
    EXPECT_EQ(download.stamp, 0u);
    EXPECT_EQ(download.total, 0u);
    EXPECT_EQ(rig.Answer(120, U32(4)), Bytes{1});
    EXPECT_EQ(rig.Answer(122, UploadChunk(0, 4)), (Bytes{1, 0, 0, 0, 0}));
    EXPECT_EQ(rig.Answer(124, {}), Bytes{1}) << "the state needs no session";
}

TEST(EditSessionRequests, TheAutocorrectListOpensWithTheSessionsPassword) {
    enum class Disk { None, Plain, Protected };
    const struct {
        const char* name;
        Disk disk;
        std::u16string password;
        // 0 means no file, 1 a plain one and 3 a protected one. It describes the file alone, so it
        // stays 3 whether or not a password opens it.
        std::uint8_t state;  // reply 125
        std::uint8_t status;
        std::string text;
        // Whether the session keeps the password for the list. It does so only after the password
        // opened a protected list, not when the list is plain.
        bool cached;
    } kCases[] = {
        {"none", Disk::None, u"", 0, 0, "", false},
        {"plain", Disk::Plain, u"", 1, 0, "teh -> the\n", false},
        {"plain, a password at hand", Disk::Plain, u"pw", 1, 0, "teh -> the\n", false},
        {"protected, its password", Disk::Protected, u"pw", 3, 0, "teh -> the\n", true},
        {"protected, no password", Disk::Protected, u"", 3, 3, "", false},
        {"protected, another password", Disk::Protected, u"other", 3, 3, "", false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.folder.Write("config.toml", kPlainConfig);
        if (row.disk == Disk::Plain) rig.folder.Write("autocorrect.txt", "teh -> the\n");
        if (row.disk == Disk::Protected) rig.WriteProtected("autocorrect.txt", "teh -> the\n", u"pw");
        // Asked before the opening, because this request has to work without a session.
        EXPECT_EQ(rig.Answer(124, {}), Bytes{row.state});
        ASSERT_EQ(rig.Open(row.password).status, 0) << "config.toml is plain: the password is not needed there";
        const DownloadReply download = rig.Download(118, 0);
        EXPECT_EQ(download.status, row.status);
        EXPECT_EQ(download.bytes, row.text);
        // The stamp is expected for a protected list that could not be opened as well; it is 0
        // only when there is no file.
        const std::uint64_t stamp = row.disk == Disk::None ? 0 : LastWriteTime(rig.folder.Native("autocorrect.txt"));
        EXPECT_EQ(download.stamp, stamp);
        EXPECT_EQ(rig.Session().protectedFile.cachedPassword.Empty(), !row.cached);
        if (row.status != 0) continue;
        EXPECT_EQ(rig.Download(118, 0).bytes, row.text) << "repeated";
        // This announces an upload of the config text, not of the list, and still ends the list's
        // finished download.
        EXPECT_EQ(rig.Answer(58, U32(1)), Bytes{0});
        EXPECT_EQ(rig.Download(118, 0).status, 3) << "gone after another session request";
    }
}

// A malformed payload is answered with silence, not with an error status. Each one breaks a single
// rule: too long, cut short, or followed by extra bytes. Sending no password still takes the two
// length bytes of an empty string, so an empty payload for request 30 is malformed too.
TEST(EditSessionRequests, PayloadsOfTheWrongFormGetNoReplyAndChangeNothing) {
    Bytes longChunk = UploadChunk(0, kMaxChunkBytes + 1);
    Bytes shortChunk = UploadChunk(0, 4);
    // The chunk still states 4 bytes but now holds 3.
    shortChunk.pop_back();
    Bytes trailingChunk = UploadChunk(0, 4);
    trailingChunk.push_back(0);
    Bytes trailingPassword = Text(u"pw");
    trailingPassword.push_back(0);
    const struct {
        std::uint16_t type;
        Bytes payload;
    } kCases[] = {
        {30, Text(std::u16string(kMaxPasswordUnits + 1, u'p'))},
        {30, trailingPassword},
        {30, {1, 0}},
        {30, {}},
        {56, {0, 0, 0}},
        {56, {0, 0, 0, 0, 0}},
        {58, {}},
        {60, longChunk},
        {60, shortChunk},
        {60, trailingChunk},
        {60, {0, 0, 0, 0}},
        {118, {}},
        {120, {0, 0, 0, 0, 0}},
        {122, trailingChunk},
        {124, {0}},
    };
    // One rig serves all rows, so the checks after the loop show that none of them opened a
    // session or asked for a snapshot name.
    Rig rig;
    rig.folder.Write("config.toml", kPlainConfig);
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.type);
        EXPECT_FALSE(rig.Ask(row.type, row.payload));
    }
    EXPECT_FALSE(rig.Session().open);
    EXPECT_EQ(rig.host.guids, 0);
    // These numbers do not belong to this handler, which has to return false and leave the reply
    // type at 0.
    for (const std::uint16_t other : {0, 32, 34, 36, 57, 126}) {
        Bytes reply;
        std::uint16_t replyType = 0;
        EXPECT_FALSE(HandleEditSessionRequest(rig.channel, 2, {{}, other, 1}, reply, replyType)) << other;
        EXPECT_EQ(replyType, 0);
    }
}

TEST(EditSessionRequests, AnOpeningWithMoreIssuesThanOneReplyHoldsSendsThoseThatFit) {
    Rig rig;
    std::string text;
    // The bracket in each expression is never closed, so each group yields a warning. A value cut
    // to 256 units takes 512 bytes, and 200 such records come to more than 100,000 bytes, far
    // above one reply.
    for (int i = 0; i < 200; ++i)
        text += "[[application_groups]]\nid = 'g" + std::to_string(i) +
                "'\nqualifiers = [{ match_type = 'regex', value = '[" + std::string(300, 'r') + "' }]\n";
    rig.folder.Write("config.toml", text);
    const Bytes bytes = rig.Answer(30, Text({}));
    const OpenReply reply = ReadOpenReply(bytes);
    ASSERT_EQ(reply.status, 0);
    EXPECT_LE(bytes.size(), kMaxPayloadSize);
    EXPECT_TRUE(reply.issues.truncated);
    EXPECT_TRUE(reply.issues.repairs.empty());
    // More than a handful must arrive, which also makes the access to the first warning below
    // valid.
    ASSERT_GT(reply.issues.warnings.size(), 10u);
    EXPECT_LT(reply.issues.warnings.size(), 200u);
    EXPECT_EQ(reply.issues.warnings[0].texts[3].size(), 256u) << "the value cut to its maximum";
}

// ---- Parts on their own -------------------------------------------------------------------------------

config::ConfigIssue BigIssue() {
    config::ConfigIssue issue;
    issue.code = config::ConfigIssueCode::RegexQualifierInvalid;
    issue.value = std::string(300, 'v');  // cut to 256 units: a record of 527 bytes
    return issue;
}

TEST(IssueLists, TheListsAreCutAtTheFirstRecordThatDoesNotFitOneMessage) {
    const config::ConfigIssueList big(63, BigIssue());
    // An empty record is the code and kind plus six texts that consist of nothing but a 2-byte
    // length, 15 bytes in all. The big one adds 256 units of 2 bytes and comes to 527.
    const config::ConfigIssueList small(5, config::ConfigIssue{});  // 15 bytes each
    const struct {
        const char* name;
        std::size_t before;  // reply bytes before the lists
        // Bytes the caller will append later. They are not written here, but room has to be left
        // for them.
        std::size_t after;
        config::ConfigIssueList repairs;
        config::ConfigIssueList warnings;
        std::size_t repairsSent;
        std::size_t warningsSent;
        bool truncated;
        std::size_t size;
    } kCases[] = {
        {"all fit", 0, 0, {big[0], big[1]}, small, 2, 5, false, 2 + 2 * 527 + 2 + 5 * 15 + 1},
        // 61 + 2 + 62 records + 31 = 32,768 exactly: the message is full.
        {"cut in the first list", 61, 0, big, small, 62, 0, true, 61 + 2 + 62 * 527 + 2 + 1},
        {"one byte after the lists", 61, 1, big, small, 61, 0, true, 61 + 2 + 61 * 527 + 2 + 1},
        {"cut in the second list", 61, 0, {}, big, 0, 61, true, 61 + 2 + 2 + 61 * 527 + 1},
    };
    // A cut in the first list also ends the second. With one byte reserved, the reply stops at
    // 32,213 bytes; the 15-byte warnings would still fit, yet none is sent, and the truncated flag
    // tells the client that issues are missing.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Bytes reply(row.before, 0xEE);
        AppendIssueLists(reply, row.after, row.repairs, row.warnings);
        EXPECT_EQ(reply.size(), row.size);
        EXPECT_LE(reply.size() + row.after, kMaxPayloadSize);
        Fields fields(reply);
        fields.Skip(row.before);
        const IssueLists lists = ReadIssueLists(fields);
        // The truncated flag is the last byte, and nothing may follow it.
        EXPECT_TRUE(fields.AtEnd());
        EXPECT_EQ(lists.repairs.size(), row.repairsSent);
        EXPECT_EQ(lists.warnings.size(), row.warningsSent);
        EXPECT_EQ(lists.truncated, row.truncated);
    }
}

TEST(IssueLists, ARecordCarriesEveryFieldAsUtf16CutWithoutSplittingACharacter) {
    config::ConfigIssue issue;
    issue.code = config::ConfigIssueCode::RegisteredAndUnregistered;
    issue.location_kind = config::IssueLocationKind::Action;
    issue.owner_id = "gr\xC3\xBCppe";
    issue.item_id = "a";
    issue.key_path = "triggers";
    // The text has 257 units, as the last character takes two. A cut at 256 would keep half of
    // that pair, so the whole character goes and 255 units remain.
    issue.value = std::string(255, 'v') + "\xF0\x9F\x98\x80";  // a surrogate pair across the 256-unit cut
    issue.other_group_id = "G2";
    // The identifiers have a smaller limit than the value: these 200 characters are cut to 128.
    issue.other_action_id = std::string(200, 'b');
    Bytes reply;
    AppendIssueLists(reply, 0, {issue}, {});
    Fields fields(reply);
    const IssueLists lists = ReadIssueLists(fields);
    ASSERT_EQ(lists.repairs.size(), 1u);
    const IssueRecord& record = lists.repairs[0];
    EXPECT_EQ(record.code, 104);
    EXPECT_EQ(record.kind, 10);
    EXPECT_EQ(record.texts, (std::vector<std::u16string>{u"grüppe", u"a", u"triggers", std::u16string(255, u'v'), u"G2",
                                                         std::u16string(128, u'b')}));
    EXPECT_FALSE(lists.truncated);
}

// Having opened the file once is not enough. After a rekey the old password must fail even though
// the session still remembers it, and the new one must be tried on the file itself. On a plain
// file no password is right.
TEST(ProtectedFileSession, CheckPasswordAcceptsOnlyAPasswordThatOpensTheFileNow) {
    enum class Disk { Plain, Protected };
    const struct {
        const char* name;
        Disk disk;
        std::u16string openedWith;
        bool rekeyed;  // written again under "new" after the session opened it
        std::u16string password;
        bool expected;
    } kCases[] = {
        {"empty", Disk::Protected, u"pw", false, u"", false},
        {"plain file", Disk::Plain, u"pw", false, u"pw", false},
        {"the cached password", Disk::Protected, u"pw", false, u"pw", true},
        {"another than the cached", Disk::Protected, u"pw", false, u"px", false},
        {"a longer one", Disk::Protected, u"pw", false, u"pw2", false},
        {"nothing cached: tried on the file", Disk::Protected, u"", false, u"pw", true},
        {"the cached one after a rekey", Disk::Protected, u"pw", true, u"pw", false},
        {"the new one after a rekey", Disk::Protected, u"pw", true, u"new", true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const std::u16string path = folder.Path("autocorrect.txt");
        if (row.disk == Disk::Plain) {
            folder.Write("autocorrect.txt", "teh -> the\n");
        } else {
            ASSERT_EQ(config::WriteProtectedFile(path, "teh -> the\n", u"pw"), config::ProtectedWriteResult::Written);
        }
        ProtectedFileSession file;
        file.Open(path, row.openedWith);
        if (row.rekeyed) {
            ASSERT_EQ(config::WriteProtectedFile(path, "teh -> the\n", u"new"), config::ProtectedWriteResult::Written);
            const fs::path native = folder.Native("autocorrect.txt");
            // Two writes in quick succession could end up with the same time. Moving it on by 5
            // seconds makes sure that the file looks changed since the session opened it.
            fs::last_write_time(native, fs::last_write_time(native) + std::chrono::seconds(5));
        }
        EXPECT_EQ(file.CheckPassword(row.password), row.expected);
    }
}

// The password given to Commit decides the new file's protection: an empty one writes plain text.
// A protected file that this session did not open, or that is committed under another password, is
// first moved aside, so its old contents are not lost. An empty staged text removes the file.
TEST(ProtectedFileSession, CommitWritesTheStagedTextInItsProtectionAndKeepsWhatItCannotOpen) {
    enum class Disk { None, Plain, Protected };
    enum class After { Missing, Plain, Protected, Unchanged };
    const struct {
        const char* name;
        Disk disk;
        std::u16string openedWith;
        std::optional<std::string> staged;  // none: no upload
        std::u16string password;
        // 0 means done and 1 that no upload was staged.
        std::uint8_t result;
        After after;
        bool movedAside;
    } kCases[] = {
        {"no upload", Disk::Plain, u"", std::nullopt, u"", 1, After::Unchanged, false},
        {"an empty text deletes the file", Disk::Plain, u"", "", u"", 0, After::Missing, false},
        {"plain stays plain", Disk::Plain, u"", "new", u"", 0, After::Plain, false},
        {"a new file", Disk::None, u"", "new", u"", 0, After::Plain, false},
        {"a password protects it", Disk::Plain, u"", "new", u"pw", 0, After::Protected, false},
        {"protected, its password", Disk::Protected, u"pw", "new", u"pw", 0, After::Protected, false},
        {"protected, never opened here", Disk::Protected, u"", "new", u"", 0, After::Plain, true},
        {"protected, another password", Disk::Protected, u"pw", "new", u"other", 0, After::Protected, true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const std::u16string path = folder.Path("autocorrect.txt");
        if (row.disk == Disk::Plain) folder.Write("autocorrect.txt", "old");
        if (row.disk == Disk::Protected) {
            ASSERT_EQ(config::WriteProtectedFile(path, "old", u"pw"), config::ProtectedWriteResult::Written);
        }
        const std::string before = folder.Read("autocorrect.txt");
        ProtectedFileSession file;
        file.Open(path, row.openedWith);
        if (row.staged) {
            // The size is announced as a client would do it, but the text is then put straight
            // into the buffer, which skips the chunk requests.
            ASSERT_EQ(file.BeginUpload(static_cast<std::uint32_t>(row.staged->size())), 0);
            file.transfer.uploadText = *row.staged;
        }
        std::string written = "previous";
        EXPECT_EQ(file.Commit(row.password, written), row.result);
        // The staged upload is used up by the call, so a second Commit needs a new upload.
        EXPECT_FALSE(file.transfer.uploadActive);
        EXPECT_TRUE(file.transfer.uploadText.empty());
        std::string plain;
        switch (row.after) {
        case After::Missing: EXPECT_FALSE(folder.Exists("autocorrect.txt")); break;
        case After::Plain: EXPECT_EQ(folder.Read("autocorrect.txt"), *row.staged); break;
        case After::Protected:
            // Reading back with the commit's own password shows which one now protects the file;
            // in the last row that is "other" and no longer "pw".
            EXPECT_EQ(config::ReadProtectedFile(path, row.password, plain), config::ProtectedReadResult::Decrypted);
            EXPECT_EQ(plain, *row.staged);
            break;
        case After::Unchanged: EXPECT_EQ(folder.Read("autocorrect.txt"), before); break;
        }
        std::size_t aside = 0;
        // The file moved aside gets a longer name that starts with the original one. Each
        // comparison adds 0 or 1, which makes the sum a count.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.Native("")))
            aside += entry.path().filename().string().starts_with("autocorrect.txt.encrypted-");
        EXPECT_EQ(aside, row.movedAside ? 1u : 0u);
        if (row.result != 0) continue;
        EXPECT_EQ(written, *row.staged);
        // The session takes over the stamp of the file it has just written, so its own commit does
        // not look like a change made by someone else.
        EXPECT_EQ(file.stamp, StampOf(path));
        // The password is remembered only when there is a protected file it belongs to, so not
        // after a plain write or a deletion.
        EXPECT_EQ(file.cachedPassword.Empty(), row.password.empty() || row.staged->empty());
    }
}

TEST(ProtectedFileSession, CommitFailsWhenTheFileCannotBeWritten) {
    ScratchFolder folder;
    const std::u16string path = folder.Path("autocorrect.txt");
    ProtectedFileSession file;
    file.Open(path, {});
    folder.Write("autocorrect.txt/inside", "x");  // a folder took the file's name
    // The first text needs a write and the empty one a deletion. The folder in the file's place,
    // with a file inside it, has to make both fail with 3 and leave `written` empty.
    for (const std::string text : {"new", ""}) {
        ASSERT_EQ(file.BeginUpload(static_cast<std::uint32_t>(text.size())), 0);
        file.transfer.uploadText = text;
        std::string written;
        EXPECT_EQ(file.Commit({}, written), 3) << text;
        EXPECT_TRUE(written.empty());
    }
}

}  // namespace
}  // namespace vn::app::control
