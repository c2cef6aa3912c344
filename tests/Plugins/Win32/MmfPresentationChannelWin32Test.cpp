// The plugin channel with real kernel objects and the test plugin at the other end: names that are
// already taken, the handshake and a heartbeat through both rings, damage the plugin writes into its
// ring, and a restart on the same objects.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Plugins/Channel/PluginRing.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Win32/MmfPresentationChannel.h"
#include "Plugins/Win32/Win32PluginLauncher.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::PluginPeerCopy;
using testing::TemporaryFolder;

// The process id keeps test programs running at the same time apart, and the counter keeps calls
// within one process apart. The result has no "Local\" prefix, so tests that open an object
// directly add the prefix and the object's suffix themselves.
std::u16string UniqueChannelName(std::u16string_view what) {
    static std::atomic<int> counter{0};
    return u"VantrelChannelTest." + std::u16string(what) + u"." + base::ToUtf16(std::to_wstring(::GetCurrentProcessId())) + u"." +
           base::ToUtf16(std::to_wstring(++counter));
}

// What the channel hands its owner, kept for the test thread.
struct Received {
    // Held for each access to messages, as the handler may add one while the test thread polls.
    std::mutex mutex;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> messages;
    // Copies the payload, as the span only refers to bytes owned by the caller.
    void Add(std::uint8_t kind, std::span<const std::uint8_t> payload) {
        std::lock_guard lock(mutex);
        messages.emplace_back(kind, std::vector<std::uint8_t>(payload.begin(), payload.end()));
    }
    // The size is checked before the sequence is read, so a Pong without its 4 bytes is no match.
    bool HasPong(std::uint32_t sequence) {
        std::lock_guard lock(mutex);
        for (const auto& [kind, payload] : messages)
            if (kind == 0x1F && payload.size() == 4 && ReadU32(payload, 0) == sequence) return true;
        return false;
    }
    // Counts messages of every kind, so a comparison also notices an unexpected one.
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

// The channel's mapping as another handle in this process sees it (the owner-only objects admit us).
class MappingView {
public:
    // mapping_ is declared before view_ and so is set first, which the second initializer relies
    // on. If either step fails view_ is null, so Open() must be checked before At().
    explicit MappingView(const std::u16string& name)
        : mapping_(::OpenFileMappingW(FILE_MAP_READ, FALSE, base::AsWide(name))),
          view_(mapping_ ? ::MapViewOfFile(mapping_.Get(), FILE_MAP_READ, 0, 0, kChannelMappingSize) : nullptr) {}
    ~MappingView() {
        if (view_) ::UnmapViewOfFile(view_);
    }
    bool Open() const { return view_ != nullptr; }
    // volatile makes each poll read the memory again, since another process changes it. The offset
    // is in bytes and must be a multiple of 4 inside the mapping.
    std::uint32_t At(std::size_t offset) const { return *reinterpret_cast<const volatile std::uint32_t*>(static_cast<const char*>(view_) + offset); }

private:
    base::UniqueHandle mapping_;
    void* view_;
};

TEST(MmfPresentationChannelWin32, ANameAlreadyTakenFailsWithAlreadyExistsAndLeavesNothingBehind) {
    const std::u16string taken = UniqueChannelName(u"Taken");
    // Takes only one of the channel's names, so Create can make its mapping and still fail on the
    // event.
    base::UniqueHandle squatter(::CreateEventW(nullptr, FALSE, FALSE, base::AsWide(u"Local\\" + taken + u".SecondaryReady")));
    ASSERT_TRUE(squatter);
    MmfPresentationChannel channel(false);
    EXPECT_FALSE(channel.Create(taken));
    // Read straight after the failed Create, as later Win32 calls on this thread may overwrite the
    // code.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    base::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, base::AsWide(u"Local\\" + taken + u".Mmf")));
    EXPECT_FALSE(mapping) << "the mapping made before the clash is gone";

    const std::u16string other = UniqueChannelName(u"Twice");
    MmfPresentationChannel first(false);
    MmfPresentationChannel second(false);
    ASSERT_TRUE(first.Create(other));
    // Repeating Create on the object that owns the name succeeds, while a second object fails on
    // it even in the same process.
    EXPECT_TRUE(first.Create(other)) << "an open channel stays open";
    EXPECT_FALSE(second.Create(other));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    MappingView view(u"Local\\" + other + u".Mmf");
    ASSERT_TRUE(view.Open());
    // The word at 0 is the layout version and the word at 12 tells where ring B starts.
    EXPECT_EQ(view.At(0), 1u);
    EXPECT_EQ(view.At(12), kRingBOffset);

    MmfPresentationChannel safe(true);
    EXPECT_FALSE(safe.Create(UniqueChannelName(u"Safe"))) << "Safe Mode opens no channel";
}

// The test plugin started on a channel of its own, through the launcher the program uses.
class ChannelWithPeer : public ::testing::Test {
protected:
    // The order matters: the steering is written before the plugin starts, the handler is set
    // before messages can arrive, and the channel's objects exist before the plugin looks for
    // them. A version other than 0 marks the end of the handshake.
    void StartPeer(std::string_view extraSteering = {}) {
        ASSERT_TRUE(peer_.Ready());
        ASSERT_TRUE(peer_.Steer("channel=" + base::Utf16ToUtf8(name_) + "\nhandshake=1,2,0x3\n" + std::string(extraSteering)));
        channel_.SetMessageHandler([this](std::uint8_t kind, std::span<const std::uint8_t> payload) { received_.Add(kind, payload); });
        ASSERT_TRUE(channel_.Create(name_));
        process_ = launcher_.Start(base::ToUtf16(peer_.ExePath()), u"", PluginWindowShow::Hidden);
        ASSERT_TRUE(process_);
        ASSERT_TRUE(Eventually([&] { return channel_.NegotiatedVersion() != 0; }, 10s, 10ms));
    }
    // process_ is null if StartPeer stopped early. The wait lets the plugin end before the
    // fixture's members are destroyed.
    void TearDown() override {
        if (process_) {
            process_->Terminate();
            (void)process_->WaitForExit(2s);
        }
    }

    // Declared before peer_, whose constructor takes the folder's path.
    TemporaryFolder folder_;
    std::u16string name_ = UniqueChannelName(u"Peer");
    PluginPeerCopy peer_{folder_.Path(), L"Peer"};
    Win32PluginLauncher launcher_{[] { return false; }};
    MmfPresentationChannel channel_{false};
    Received received_;
    std::unique_ptr<IPluginProcess> process_;
};

TEST_F(ChannelWithPeer, GarbageInThePluginsRingIsDiscardedAndTheNextPongStillArrives) {
    StartPeer();
    EXPECT_EQ(channel_.NegotiatedVersion(), 2);
    EXPECT_EQ(channel_.AcceptedCapabilities(), 0x3u);
    channel_.SendRaw(BuildPingMessage(5));
    ASSERT_TRUE(Eventually([&] { return received_.HasPong(5); }, 10s, 10ms));

    MappingView view(u"Local\\" + name_ + u".Mmf");
    ASSERT_TRUE(view.Open());
    // Taken after Pong 5 has arrived, so that one is not counted as new below.
    const std::size_t before = received_.Count();
    ASSERT_TRUE(peer_.Command("garbage 37"));
    // The reader gave up everything pending: its read position caught up with the damaged write.
    ASSERT_TRUE(Eventually([&] { return peer_.Logged("cmd garbage 37"); }, 10s, 10ms));
    // The two words are the read and write positions of the plugin's ring. They are equal in an
    // idle ring too, so the peer's log line has to come first to show that the garbage was
    // written.
    ASSERT_TRUE(Eventually([&] { return view.At(kRingBOffset) == view.At(kRingBOffset + 4); }, 10s, 10ms));
    // The first two bytes are the length, low byte first: 0a00 says 10 but only 4 bytes are sent.
    // In the next message 0400 agrees with its 4 bytes, and what is missing is the payload of kind
    // 1f.
    ASSERT_TRUE(peer_.Command("send 0a00ff02"));  // a length that disagrees with its size
    ASSERT_TRUE(peer_.Command("send 04001f02"));  // a Pong with no sequence
    channel_.SendRaw(BuildPingMessage(6));
    ASSERT_TRUE(Eventually([&] { return received_.HasPong(6); }, 10s, 10ms));
    EXPECT_EQ(received_.Count(), before + 1) << "only the good Pong was delivered";
}

TEST_F(ChannelWithPeer, AfterAResetARestartedPluginSaysHelloAgainOnTheSameObjects) {
    StartPeer();
    // The old process must have ended before Reset, or it could still write to the rings being
    // cleared.
    process_->Terminate();
    ASSERT_TRUE(process_->WaitForExit(2s));
    channel_.Reset();
    // Back at 0, the version can show the second handshake; otherwise the wait below would pass on
    // the old value.
    EXPECT_EQ(channel_.NegotiatedVersion(), 0);
    EXPECT_EQ(channel_.AcceptedCapabilities(), 0u);
    MappingView view(u"Local\\" + name_ + u".Mmf");
    ASSERT_TRUE(view.Open()) << "the objects and their names stay";
    EXPECT_EQ(view.At(0), kChannelLayoutVersion);

    // Only the process is started again; Create is not called and the handler stays set.
    process_ = launcher_.Start(base::ToUtf16(peer_.ExePath()), u"", PluginWindowShow::Hidden);
    ASSERT_TRUE(process_);
    ASSERT_TRUE(Eventually([&] { return channel_.NegotiatedVersion() != 0; }, 10s, 10ms));
    // No ping was sent before in this test, so Pong 3 can only come from the restarted plugin.
    channel_.SendRaw(BuildPingMessage(3));
    EXPECT_TRUE(Eventually([&] { return received_.HasPong(3); }, 10s, 10ms));
}

}  // namespace
}  // namespace vn::app
