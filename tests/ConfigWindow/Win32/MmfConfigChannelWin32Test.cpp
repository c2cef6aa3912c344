// The control channel over real kernel objects: requests written into the mapping the way the
// configuration window writes them, answered only for the attached token, once per sequence, and a name
// another process holds delays serving until it is let go.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConfigWindow/FakeChannelHosts.h"
#include "ConfigWindow/Win32/MmfConfigChannel.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr control::SessionToken kToken{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};

std::wstring UniqueBaseName() {
    static std::atomic<int> counter{0};
    return L"VantrelTestControl." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
}

// The configuration window's side: it opens the objects and writes one request at a time.
class Client {
public:
    explicit Client(const MmfConfigChannel& channel)
        : mapping_(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, channel.ObjectName(L".Mmf").c_str())),
          requestReady_(::OpenEventW(EVENT_MODIFY_STATE, FALSE, channel.ObjectName(L".RequestReady").c_str())),
          responseReady_(::OpenEventW(SYNCHRONIZE, FALSE, channel.ObjectName(L".ResponseReady").c_str())),
          mutex_(::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, channel.ObjectName(L".Mutex").c_str())) {
        if (mapping_) view_ = static_cast<std::uint8_t*>(::MapViewOfFile(mapping_.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~Client() {
        if (view_) ::UnmapViewOfFile(view_);
    }
    bool Ready() const { return view_ && requestReady_ && responseReady_ && mutex_; }

    // The configuration window holds the channel's mutex from a request until it has read the reply.
    bool Lock() { return ::WaitForSingleObject(mutex_.Get(), 5000) == WAIT_OBJECT_0; }
    void Unlock() { ::ReleaseMutex(mutex_.Get()); }

    // The reply's payload, or none when no reply came within the wait.
    std::optional<Bytes> Ask(std::uint16_t type, const Bytes& payload, std::uint32_t sequence,
                             const control::SessionToken& token = kToken, std::chrono::milliseconds wait = 2s) {
        if (!Send(type, payload, sequence, token, wait)) return std::nullopt;
        return ReadReply();
    }

    // Writes the request and waits until the reply is signalled.
    bool Send(std::uint16_t type, const Bytes& payload, std::uint32_t sequence, const control::SessionToken& token = kToken,
              std::chrono::milliseconds wait = 2s) {
        std::uint8_t* region = view_ + MmfConfigChannel::kRequestOffset;
        Store(region + 26, 0);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        Bytes message;
        control::AppendControlHeader(message, {static_cast<std::uint32_t>(payload.size()), type, 3, token, sequence});
        message.insert(message.end(), payload.begin(), payload.end());
        region[0] = static_cast<std::uint8_t>(message.size());
        region[1] = static_cast<std::uint8_t>(message.size() >> 8);
        std::memcpy(region + 2, message.data(), 24);
        std::memcpy(region + 30, payload.data(), payload.size());
        std::atomic_thread_fence(std::memory_order_seq_cst);
        Store(region + 26, sequence);
        ::SetEvent(requestReady_.Get());
        return ::WaitForSingleObject(responseReady_.Get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
    }

    // The reply's payload as the response region holds it now.
    Bytes ReadReply() {
        const std::uint8_t* reply = view_ + MmfConfigChannel::kResponseOffset;
        const std::size_t length = reply[0] | (reply[1] << 8);
        if (length < control::kHeaderSize) return {};  // nothing published
        if (const auto header = control::ReadControlHeader({reply + 2, 28})) lastHeader = *header;
        return Bytes(reply + 30, reply + 2 + length);
    }

    control::ControlMessageHeader lastHeader;

    // Whether the response region holds nothing after its first bytes.
    bool ResponseZeroFrom(std::size_t offset) const {
        const std::uint8_t* reply = view_ + MmfConfigChannel::kResponseOffset;
        return std::all_of(reply + offset, reply + control::kRegionSize, [](std::uint8_t b) { return b == 0; });
    }

private:
    static void Store(std::uint8_t* at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    base::UniqueHandle mapping_;
    base::UniqueHandle requestReady_;
    base::UniqueHandle responseReady_;
    base::UniqueHandle mutex_;
    std::uint8_t* view_ = nullptr;
};

base::UniqueHandle OwnProcess() {
    HANDLE copy = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
    return base::UniqueHandle(copy);
}

TEST(MmfConfigChannelWin32, OnlyTheAttachedTokensNewRequestsAreAnswered) {
    MmfConfigChannel channel({}, UniqueBaseName());
    channel.Start();
    ASSERT_TRUE(testing::Eventually([&] { return channel.Serving(); }, 5s));
    Client client(channel);
    ASSERT_TRUE(client.Ready());
    const Bytes hello{1, 0, 5, 0};

    EXPECT_FALSE(client.Ask(1, hello, 1, kToken, 300ms)) << "no client attached";
    channel.SetAttachedClient(kToken, OwnProcess(), ::GetCurrentProcessId());
    const std::optional<Bytes> accepted = client.Ask(1, hello, 2);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(*accepted, (Bytes{1, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(client.lastHeader.type, 2);
    EXPECT_EQ(client.lastHeader.version, 3);
    EXPECT_EQ(client.lastHeader.sequence, 2u);
    EXPECT_EQ(client.lastHeader.token, control::SessionToken{});

    EXPECT_FALSE(client.Ask(1, hello, 2, kToken, 300ms)) << "the same sequence again";
    control::SessionToken guessed = kToken;
    guessed[15] ^= 1;
    EXPECT_FALSE(client.Ask(1, hello, 3, guessed, 300ms)) << "a guessed token";
    const std::optional<Bytes> paren = client.Ask(76, Bytes{2, 1, 0, '(', 0}, 4);
    ASSERT_TRUE(paren);
    EXPECT_EQ(paren->at(0), 1);
    EXPECT_EQ(client.lastHeader.type, 77);

    // An attach whose message could not be posted forgets the client, but only the one it made.
    EXPECT_FALSE(channel.ForgetClient(::GetCurrentProcessId() + 4)) << "another client's id";
    EXPECT_TRUE(channel.IsAttached());
    EXPECT_TRUE(channel.ForgetClient(::GetCurrentProcessId()));
    EXPECT_FALSE(channel.IsAttached());
    EXPECT_EQ(channel.AttachedProcessId(), 0u);
    EXPECT_FALSE(client.Ask(1, hello, 5, kToken, 300ms)) << "forgotten";
    channel.Stop();
    EXPECT_FALSE(channel.Serving());
}

// Replies 57 and 119 carry file text: when the session ends, nothing of them stays in the shared pages.
TEST(MmfConfigChannelWin32, TheEndOfASessionClearsWhatItsRepliesCarried) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / UniqueBaseName();
    std::filesystem::create_directories(folder);
    const std::filesystem::path config = folder / "config.toml";
    std::ofstream(config) << "[general]\nculture_override = 'a culture long enough to be seen in the reply'\n";
    control::FakeEditSessionHost host;
    host.paths = {config.u16string(), config.u16string()};
    {
        MmfConfigChannel channel({.session = &host}, UniqueBaseName());
        channel.Start();
        ASSERT_TRUE(testing::Eventually([&] { return channel.Serving(); }, 5s));
        channel.SetAttachedClient(kToken, OwnProcess(), ::GetCurrentProcessId());
        Client client(channel);
        ASSERT_TRUE(client.Ready());
        const std::optional<Bytes> opened = client.Ask(30, {0, 0}, 1);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->at(0), 0);
        EXPECT_TRUE(channel.IsEditSessionOpen());
        const std::optional<Bytes> chunk = client.Ask(56, {0, 0, 0, 0}, 2);
        ASSERT_TRUE(chunk);
        EXPECT_GT(chunk->size(), 100u);
        const std::optional<Bytes> ended = client.Ask(36, {0}, 3);
        ASSERT_TRUE(ended);
        EXPECT_EQ(*ended, (Bytes{0, 0, 0, 0}));
        EXPECT_FALSE(channel.IsEditSessionOpen());
        EXPECT_TRUE(client.ResponseZeroFrom(2 + control::kHeaderSize + ended->size())) << "the download's text is gone";
        channel.Stop();
    }
    std::filesystem::remove_all(folder);
}

// The program stops (it exits) between a reply's signal and the client's reading of it: the reply is still
// there, and the stop ends as soon as the client lets the channel go.
TEST(MmfConfigChannelWin32, AStopLeavesTheLastReplyToTheClientStillReadingIt) {
    MmfConfigChannel channel({}, UniqueBaseName());
    channel.Start();
    ASSERT_TRUE(testing::Eventually([&] { return channel.Serving(); }, 5s));
    channel.SetAttachedClient(kToken, OwnProcess(), ::GetCurrentProcessId());
    Client client(channel);
    ASSERT_TRUE(client.Ready());
    ASSERT_TRUE(client.Lock());
    ASSERT_TRUE(client.Send(1, {1, 0, 5, 0}, 1));

    std::atomic<bool> stopped{false};
    std::jthread stopper([&] {
        channel.Stop();
        stopped = true;
    });
    ASSERT_TRUE(testing::Eventually([&] { return !channel.Serving(); }, 5s)) << "the server thread was joined";
    std::this_thread::sleep_for(100ms);  // room for a wipe that does not wait
    EXPECT_EQ(client.ReadReply(), (Bytes{1, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(client.lastHeader.sequence, 1u);
    EXPECT_FALSE(stopped) << "the stop waits for the client";
    client.Unlock();
    stopper.join();
    EXPECT_TRUE(client.ResponseZeroFrom(0)) << "once read, the pages are wiped";
}

TEST(MmfConfigChannelWin32, ANameAnotherProcessHoldsDelaysServingUntilItIsLetGo) {
    const std::wstring base = UniqueBaseName();
    MmfConfigChannel channel({}, base);
    base::UniqueHandle squatter(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, channel.ObjectName(L".Mmf").c_str()));
    ASSERT_TRUE(squatter);
    channel.Start();
    std::this_thread::sleep_for(700ms);
    EXPECT_FALSE(channel.Serving());
    squatter.Reset();
    EXPECT_TRUE(testing::Eventually([&] { return channel.Serving(); }, 5s));
    const auto asked = std::chrono::steady_clock::now();
    channel.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "a stop ends the wait at once";
}

}  // namespace
}  // namespace vn::app
