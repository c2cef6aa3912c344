#pragma once
// The edit session's request tests: a folder of their own with the program around it, the session's
// requests asked as the dispatcher hands them over, the wire forms built and read back, and the folder's
// files listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigWindow/WireBytes.h"
#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/CommitRequest.h"
#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/EditSessionRequests.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::app::control::session_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using wire::U32;
using wire::Text;
using config::testing::ScratchFolder;

// The program as the session sees it, over one folder: a clock the case moves, numbered GUIDs, and a
// password cache of its own. `onNewGuid` runs where each reading of config.toml asks for its snapshot's
// name, between the two looks at the file's time: the place to change the file under the reading.
class FolderHost final : public IEditSessionHost {
public:
    explicit FolderHost(const ScratchFolder& folder) : paths{folder.Path("config.toml"), folder.Path("config.toml")} {}

    std::uint64_t now = 1000;
    int guids = 0;
    int flushes = 0;
    std::function<void()> onNewGuid;
    ConfigPathPair paths;
    config::PasswordCache cache{[this] { return now; }};
    std::mutex passwordMutex;

    std::uint64_t TickMilliseconds() override { return now; }
    std::u16string NewBracedGuid() override {
        if (onNewGuid) onNewGuid();
        char text[64];
        std::snprintf(text, sizeof text, "{%08d-0000-0000-0000-000000000000}", ++guids);
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    void FlushSaveQueue() override { ++flushes; }
    ConfigPathPair ConfigPaths() override { return paths; }
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override { return a == b; }
    config::PasswordCache& Passwords() override { return cache; }
    std::mutex& PasswordOperationMutex() override { return passwordMutex; }
    bool TrainingModeOn() override { return false; }
    void PostTrainingModeOff() override {}
    bool PluginPreviewRunning() override { return false; }
    void PostStopPluginPreview() override {}
    void ConfirmClose() override {}
};

// The program around the commit: running settings the case sets, the save queue's two calls counted,
// config.toml written for real (or refused), and a main thread that takes the apply or lets it lapse.
class FakeCommitHost final : public ICommitHost {
public:
    struct Applied {
        config::Settings settings;
        std::u16string path;
        std::shared_ptr<const input::AutocorrectList> list;
    };

    std::shared_ptr<const config::Settings> running = std::make_shared<config::Settings>();
    int supersedes = 0;
    int queuedSaves = 0;
    int writes = 0;
    bool failWrite = false;
    bool hasList = false;
    bool mainThreadTakes = true;
    std::optional<std::u16string> ahkPathAfterApply;  // none: the committed path runs
    int applyCalls = 0;
    std::optional<Applied> applied;

    std::shared_ptr<const config::Settings> RunningSettings() override { return running; }
    void SupersedeQueuedSaves() override { ++supersedes; }
    void QueueSaveOfRunningSettings() override { ++queuedSaves; }
    bool WriteConfigFile(std::u16string_view path, const config::Settings& settings, std::u16string_view password) override {
        ++writes;
        if (failWrite) return false;
        if (!password.empty())
            return config::SaveProtectedConfig(path, settings, password) == config::ProtectedWriteResult::Written;
        return config::WriteFileBytesAtomically(path, config::SerializeConfig(settings));
    }
    bool HasAutocorrectList() override { return hasList; }
    bool ApplyOnMainThread(config::Settings settings, const config::ConfigLoadResult&, std::u16string path,
                           std::shared_ptr<const input::AutocorrectList> list, std::u16string& ahkPathNow) override {
        ++applyCalls;
        if (!mainThreadTakes) return false;
        ahkPathNow = ahkPathAfterApply.value_or(settings.general.ahk_executable_path);
        applied = Applied{std::move(settings), std::move(path), std::move(list)};
        return true;
    }
};

inline std::string SnapshotName(int guid) {
    char text[80];
    std::snprintf(text, sizeof text, "config.toml.{%08d-0000-0000-0000-000000000000}.bak", guid);
    return text;
}

inline Bytes UploadChunk(std::uint32_t offset, std::uint32_t length, char fill = 'u') {
    Bytes bytes = U32(offset);
    const Bytes count = U32(length);
    bytes.insert(bytes.end(), count.begin(), count.end());
    bytes.insert(bytes.end(), length, static_cast<std::uint8_t>(fill));
    return bytes;
}

// Reads a reply field by field; a read past the end fails the case.
class Fields {
public:
    explicit Fields(const Bytes& bytes) : bytes_(bytes) {}
    std::uint64_t Take(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= std::uint64_t{bytes_.at(at_++)} << (8 * i);
        return value;
    }
    std::u16string Text() {
        std::u16string text(static_cast<std::size_t>(Take(2)), u'\0');
        for (char16_t& unit : text) unit = static_cast<char16_t>(Take(2));
        return text;
    }
    std::string Rest() {
        std::string rest(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.end());
        at_ = bytes_.size();
        return rest;
    }
    void Skip(std::size_t count) { at_ += count; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

struct IssueRecord {
    std::uint16_t code = 0;
    std::uint8_t kind = 0;
    std::vector<std::u16string> texts;
};

struct IssueLists {
    std::vector<IssueRecord> repairs;
    std::vector<IssueRecord> warnings;
    bool truncated = false;
};

inline IssueLists ReadIssueLists(Fields& fields) {
    IssueLists lists;
    for (std::vector<IssueRecord>* list : {&lists.repairs, &lists.warnings}) {
        for (std::uint64_t n = fields.Take(2); n > 0; --n) {
            IssueRecord record;
            record.code = static_cast<std::uint16_t>(fields.Take(2));
            record.kind = static_cast<std::uint8_t>(fields.Take(1));
            for (int i = 0; i < 6; ++i) record.texts.push_back(fields.Text());
            list->push_back(std::move(record));
        }
    }
    lists.truncated = fields.Take(1) != 0;
    return lists;
}

struct OpenReply {
    std::uint8_t status = 0;
    std::uint64_t configTime = 0;
    std::uint32_t size = 0;
    std::uint8_t flags = 0;
    std::u16string path;
    IssueLists issues;
};

inline OpenReply ReadOpenReply(const Bytes& bytes) {
    Fields fields(bytes);
    OpenReply reply;
    reply.status = static_cast<std::uint8_t>(fields.Take(1));
    reply.configTime = fields.Take(8);
    reply.size = static_cast<std::uint32_t>(fields.Take(4));
    reply.flags = static_cast<std::uint8_t>(fields.Take(1));
    reply.path = fields.Text();
    reply.issues = ReadIssueLists(fields);
    EXPECT_TRUE(fields.AtEnd());
    return reply;
}

struct DownloadReply {
    std::uint8_t status = 0;
    std::uint64_t stamp = 0;  // reply 119 only
    std::uint32_t offset = 0;
    std::uint32_t total = 0;
    std::string bytes;
};

inline DownloadReply ReadDownloadReply(const Bytes& bytes, bool withStamp) {
    Fields fields(bytes);
    DownloadReply reply;
    reply.status = static_cast<std::uint8_t>(fields.Take(1));
    if (withStamp) reply.stamp = fields.Take(8);
    reply.offset = static_cast<std::uint32_t>(fields.Take(4));
    reply.total = static_cast<std::uint32_t>(fields.Take(4));
    const std::uint64_t length = fields.Take(4);
    reply.bytes = fields.Rest();
    EXPECT_EQ(reply.bytes.size(), length);
    return reply;
}

// As the session reads it (the platform's own ticks, which the standard clock need not share).
inline std::uint64_t LastWriteTime(const fs::path& path) { return config::ProbeFileBytes(path.u16string()).lastWriteTime; }

// One folder, its host and the channel's session, asked as the dispatcher hands requests over.
class Rig {
public:
    ScratchFolder folder;
    FolderHost host{folder};
    ChannelSession channel{host};

    ConfigEditSession& Session() { return channel.Session(); }
    // The pre-step first, then the handler.
    std::optional<Bytes> Ask(std::uint16_t type, const Bytes& payload, std::uint16_t version = 2) {
        if (ChannelSession::TakesPreStep(type)) channel.PreStep(type);
        Bytes reply;
        std::uint16_t replyType = 0;
        EXPECT_TRUE(HandleEditSessionRequest(channel, version, {payload, type, 1}, reply, replyType));
        if (replyType == 0) return std::nullopt;
        EXPECT_EQ(replyType, type + 1);
        return reply;
    }
    Bytes Answer(std::uint16_t type, const Bytes& payload, std::uint16_t version = 2) {
        std::optional<Bytes> reply = Ask(type, payload, version);
        if (!reply) ADD_FAILURE() << "no reply to " << type;
        return reply.value_or(Bytes{});
    }
    OpenReply Open(std::u16string_view password = {}, std::uint16_t version = 2) {
        return ReadOpenReply(Answer(30, Text(password), version));
    }
    DownloadReply Download(std::uint16_t type, std::uint32_t offset) {
        return ReadDownloadReply(Answer(type, U32(offset)), type == 118);
    }
    void WriteProtected(std::string_view name, std::string_view text, std::u16string password) {
        ASSERT_EQ(config::WriteProtectedFile(folder.Path(name), text, std::move(password)),
                  config::ProtectedWriteResult::Written);
    }
    // Announces the text's size with `begin` (58 or 120) and sends its first `sent` bytes (all of it by
    // default) in chunks with the request after it.
    void Upload(std::uint16_t begin, std::string_view text, std::size_t sent = std::string_view::npos) {
        ASSERT_EQ(Answer(begin, U32(static_cast<std::uint32_t>(text.size()))), Bytes{0});
        const std::string_view part = text.substr(0, std::min(sent, text.size()));
        for (std::size_t at = 0; at < part.size(); at += kMaxChunkBytes) {
            const std::string_view chunk = part.substr(at, kMaxChunkBytes);
            Bytes payload = U32(static_cast<std::uint32_t>(at));
            const Bytes length = U32(static_cast<std::uint32_t>(chunk.size()));
            payload.insert(payload.end(), length.begin(), length.end());
            payload.insert(payload.end(), chunk.begin(), chunk.end());
            ASSERT_EQ(Answer(begin + 2, payload).at(0), 0);
        }
    }
    // The folder's entries, sorted; a folder's name ends with "/".
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.Native("")))
            names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace vn::app::control::session_test
