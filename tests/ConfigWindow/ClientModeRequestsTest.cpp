// What the client owns and how it ends: the keep-alive, the end of everything the client owns (with or
// without a session), the end of a committed session only, the exit hand-shake, the idle end, and
// gesture training, which only an open session may switch on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "ConfigWindow/WireBytes.h"
#include "ConfigWindow/ClientModeRequests.h"
#include "ConfigWindow/ControlDispatch.h"
#include "ConfigWindow/FakeChannelHosts.h"
#include "ConfigWindow/TrainingRequests.h"

namespace vn::app::control {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using wire::U32;

struct Answer {
    std::uint16_t type = 0;
    Bytes bytes;
};

// Through the table, as the channel hands requests over.
std::optional<Answer> Ask(ChannelSession& channel, IConfigChannelHost* host, std::uint16_t type, Bytes payload) {
    ControlSessionState state;
    Answer answer;
    DispatchOneMessage({payload, type, 1}, state, {.host = host, .channel = &channel}, answer.bytes, answer.type);
    if (answer.type == 0) return std::nullopt;
    return answer;
}

// A session as a successful open leaves it, with its snapshot on disk.
class OpenSession {
public:
    explicit OpenSession(ChannelSession& channel, FakeEditSessionHost& host) : channel_(channel) {
        folder_ = fs::temp_directory_path() / ("vn-modes-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(folder_);
        snapshot_ = folder_ / "config.toml.{1}.bak";
        std::ofstream(snapshot_) << "snapshot";
        ConfigEditSession& session = channel.Session();
        session.open = true;
        session.openForMainThread = true;
        session.snapshotPath = snapshot_.u16string();
        session.configPath = (folder_ / "config.toml").u16string();
        session.lastActivity = host.now;
        session.config.downloadText = "text";
        session.config.downloadReady = true;
        std::u16string password = u"secret";
        session.SetPassword(password);
        host.cache.BeginHold();
    }
    ~OpenSession() { fs::remove_all(folder_); }
    const fs::path& Snapshot() const { return snapshot_; }
    void Commit() { channel_.Session().snapshotPath.clear(); }

private:
    ChannelSession& channel_;
    fs::path folder_;
    fs::path snapshot_;
};

TEST(ClientModeRequests, EndingTheModesEndsTheSessionAndWhatElseTheClientOwns) {
    FakeEditSessionHost host;
    ChannelSession channel(host);
    int ended = 0;
    channel.OnSessionEnded([&] { ++ended; });

    // Without a session: 1, yet training and a preview still end.
    host.training = true;
    host.preview = true;
    EXPECT_EQ(Ask(channel, nullptr, 36, {0})->bytes, U32(1));
    EXPECT_EQ(host.trainingOffPosts, 1);
    EXPECT_EQ(host.previewStopPosts, 1);
    EXPECT_EQ(ended, 0);

    OpenSession open(channel, host);
    EXPECT_EQ(Ask(channel, nullptr, 36, {0})->bytes, U32(0));
    const ConfigEditSession& session = channel.Session();
    EXPECT_FALSE(session.open);
    EXPECT_FALSE(channel.IsOpenForMainThread());
    EXPECT_FALSE(fs::exists(open.Snapshot()));
    EXPECT_TRUE(session.snapshotPath.empty() && session.configPath.empty());
    EXPECT_TRUE(session.config.downloadText.empty() && !session.config.downloadReady);
    EXPECT_TRUE(session.password.Empty());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Ask(channel, nullptr, 36, {0, 0})) << "one byte exactly";
}

TEST(ClientModeRequests, OnlyACommittedSessionEndsOnRequest38) {
    FakeEditSessionHost host;
    ChannelSession channel(host);
    EXPECT_EQ(Ask(channel, nullptr, 38, {1})->bytes, U32(1));
    OpenSession open(channel, host);
    EXPECT_EQ(Ask(channel, nullptr, 38, {1})->bytes, U32(2)) << "an uncommitted snapshot stays";
    EXPECT_TRUE(channel.Session().open);
    EXPECT_TRUE(fs::exists(open.Snapshot()));
    open.Commit();
    EXPECT_EQ(Ask(channel, nullptr, 38, {1})->bytes, U32(0));
    EXPECT_FALSE(channel.Session().open);
}

TEST(ClientModeRequests, KeepAliveHoldsTheSessionPastTheIdleEnd) {
    FakeEditSessionHost host;
    ChannelSession channel(host);
    EXPECT_EQ(Ask(channel, nullptr, 32, U32(77))->bytes, (Bytes{1, 0, 0, 0, 77, 0, 0, 0}));
    OpenSession open(channel, host);
    for (int i = 0; i < 4; ++i) {
        host.now += 5000;
        EXPECT_EQ(Ask(channel, nullptr, 32, U32(i))->bytes, (Bytes{0, 0, 0, 0, static_cast<std::uint8_t>(i), 0, 0, 0}));
        EXPECT_FALSE(channel.IdleExpired());
    }
    host.now += 10000;
    EXPECT_FALSE(channel.IdleExpired()) << "ten seconds exactly";
    host.now += 1;
    EXPECT_TRUE(channel.IdleExpired());
    // Any session request counts as activity: its pre-step runs whatever its payload holds.
    EXPECT_FALSE(Ask(channel, nullptr, 56, {}));
    EXPECT_FALSE(channel.IdleExpired());
}

TEST(ClientModeRequests, AnExitThatWaitsForTheClientGoesOnWhenTheSessionEnds) {
    FakeEditSessionHost host;
    ChannelSession channel(host);
    EXPECT_EQ(Ask(channel, nullptr, 62, {0})->bytes, (Bytes{1})) << "none pending";
    EXPECT_EQ(host.closeConfirmations, 0);

    EXPECT_TRUE(channel.SetExitPending());
    EXPECT_EQ(Ask(channel, nullptr, 62, {0})->bytes, (Bytes{0}));
    EXPECT_EQ(host.closeConfirmations, 1);

    OpenSession open(channel, host);
    EXPECT_TRUE(channel.SetExitPending());
    EXPECT_FALSE(channel.SetExitPending()) << "already pending";
    EXPECT_EQ(channel.EndClientOwnedModes(), EndModesResult::Ended);  // as the idle end or the client's exit does
    EXPECT_EQ(host.closeConfirmations, 2);
    EXPECT_FALSE(channel.TakeExitPending());
}

TEST(TrainingRequests, TrainingGoesOnOnlyInASessionAndGivesTheThinnedStroke) {
    FakeEditSessionHost sessionHost;
    ChannelSession channel(sessionHost);
    FakeConfigChannelHost host;

    EXPECT_EQ(Ask(channel, &host, 22, {1})->bytes, (Bytes{3, 0, 0, 0, 0})) << "no session";
    EXPECT_FALSE(host.training);
    OpenSession open(channel, sessionHost);
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(channel, &host, 22, {1})->bytes, (Bytes{2, 0, 0, 0, 0}));
    host.mainThreadAnswers = true;
    EXPECT_EQ(Ask(channel, &host, 22, {1})->bytes, (Bytes{0, 0, 0, 0, 1}));
    EXPECT_EQ(Ask(channel, &host, 24, {0})->bytes, (Bytes{1}));
    EXPECT_FALSE(Ask(channel, &host, 24, {}));

    const Answer none = *Ask(channel, &host, 26, {});
    EXPECT_EQ(none.type, 27);
    EXPECT_EQ(none.bytes, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Points closer than two pixels to the last kept one go; the first and last stay.
    host.stroke = {2, {{10.4F, 20.6F}, {11.0F, 21.0F}, {15.0F, 20.0F}, {15.5F, 20.0F}}};
    EXPECT_EQ(Ask(channel, &host, 26, {})->bytes,
              (Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 10, 0, 0, 0, 21, 0, 0, 0, 15, 0, 0, 0, 20, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0}));
    // A long stroke is sampled down, so that its points always fit in one reply.
    host.stroke.points.clear();
    for (int i = 0; i < 5000; ++i) host.stroke.points.push_back({static_cast<float>(i * 3), 0.0F});
    const Answer many = *Ask(channel, &host, 26, {});
    EXPECT_LE(many.bytes.size(), kMaxPayloadSize);
    const std::size_t count = many.bytes[9] | many.bytes[10] << 8;
    EXPECT_EQ(many.bytes.size(), 11 + 8 * count);
    EXPECT_EQ(count, input::kMaxThinnedPoints);
}

}  // namespace
}  // namespace vn::app::control
