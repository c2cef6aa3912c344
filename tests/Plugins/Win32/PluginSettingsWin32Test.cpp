// The configuration window's requests to real plugin processes: a settings exchange answered, refused
// for a plugin without it, unanswered in 3 s, or answered under an old sequence; a page of builtins or
// events with their documentation in a culture.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Win32/PluginSupervisorRig.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::PluginPeerCopy;

// Adds nothing to the rig; the name only groups these cases. googletest builds a new fixture for
// each, so the supervisor, the folder and the peers' logs start afresh.
class PluginSettingsWin32 : public rig::SupervisorRig {};

// Sets the operation alone and leaves the other fields at their defaults. The peer logs it as
// op=1, and the reply's first byte repeats it.
settings_exchange::PluginSettingRequest ListPages() {
    settings_exchange::PluginSettingRequest request;
    request.operation = settings_exchange::SettingOperation::ListPages;
    return request;
}

// The order of the exchanges matters, since each one to the first plugin takes the next sequence:
// 1 is answered, 2 stays silent, 3 gets a reply that still carries 2.
TEST_F(PluginSettingsWin32, ASettingsRequestIsAnsweredRefusedOrLeftUnanswered) {
    const std::string id = "5a3c1e70-2d4b-4f86-9e1a-0b7c6d5e4f32";
    const std::string plain = "6b4d2f81-3e5c-4a97-8f2b-1c8d7e6f5a43";
    const std::string channel = rig::UniqueChannelName("Settings");
    const std::string plainChannel = rig::UniqueChannelName("Plain");
    // The handshakes of the two peers differ in one bit, 0x100, set in 0x180 and clear in 0x80;
    // the second peer is the one whose exchange must come back Unavailable.
    PluginPeerCopy peer = Peer(L"Settings", "channel=" + channel + "\nhandshake=1,2,0x180\n");
    Peer(L"Plain", "channel=" + plainChannel + "\nhandshake=1,2,0x80\n");
    Start({Registration(id, u"Settings", channel), Registration(plain, u"Plain", plainChannel)});
    ASSERT_TRUE(Running(id));

    const PluginSettingReply answered = supervisor_->ExchangePluginSettings(id, ListPages());
    ASSERT_EQ(answered.status, PluginSettingStatus::Answered);
    // The peer logs its later reply as 68 bytes; the 64 returned here are those less a 4-byte
    // sequence, so byte 0 is already the operation.
    ASSERT_EQ(answered.bytes.size(), 64u) << "the two pages, after the sequence";
    EXPECT_EQ(answered.bytes[0], 1);  // the operation
    EXPECT_EQ(answered.bytes[1], 0);  // the plugin's status
    EXPECT_TRUE(peer.Logged("recv SettingsRequest v2 seq=1 op=1"));

    EXPECT_EQ(supervisor_->ExchangePluginSettings(plain, ListPages()).status, PluginSettingStatus::Unavailable);

    ASSERT_TRUE(peer.Command("settings silent"));
    // The peer takes commands in its own time. Without this wait the request could reach it first
    // and be answered the old way.
    ASSERT_TRUE(Eventually([&] { return peer.Logged("cmd settings silent"); }, 5s, 10ms));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(supervisor_->ExchangePluginSettings(id, ListPages()).status, PluginSettingStatus::NoAnswer);
    // Only the lower bound is checked, with 100 ms of slack under the 3 s, so a slow machine
    // cannot fail the case.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 2900ms);

    // A reply under the sequence before is not the pending request's.
    ASSERT_TRUE(peer.Command("settings oldseq"));
    ASSERT_TRUE(Eventually([&] { return peer.Logged("cmd settings oldseq"); }, 5s, 10ms));
    EXPECT_EQ(supervisor_->ExchangePluginSettings(id, ListPages()).status, PluginSettingStatus::NoAnswer);
    // Proves that a reply did go out, so the NoAnswer above comes from its sequence and not from a
    // silent peer.
    EXPECT_TRUE(peer.Logged("sent SettingsReply seq=2 op=1 status=0 bytes=68"));
}

TEST_F(PluginSettingsWin32, APageOfBuiltinsOrEventsComesWithItsDocumentationInTheCulture) {
    const std::string id = "7c5e3a92-4f6d-4b08-a13c-2d9e8f7a6b54";
    const std::string channel = rig::UniqueChannelName("Documented");
    PluginPeerCopy peer = Peer(L"Documented", "channel=" + channel +
                                                  "\nhandshake=1,2,0x410\nprefix=Tp\nbuiltins=TpEcho:1:1:3:3\nevents=ping:1\n");
    config::PluginRegistration registration = Registration(id, u"Documented", channel);
    // Registration() does not set a prefix, so it is added here; it equals the one the peer is
    // steered with, and TpEcho begins with it.
    registration.builtin_prefix = "Tp";
    const std::string plain = "9e7a5c14-6b8f-4d2a-8c35-4f1a0b9c8d76";
    const std::string plainChannel = rig::UniqueChannelName("Undocumented");
    Peer(L"Undocumented", "channel=" + plainChannel + "\nhandshake=1,2,0x80\n");
    Start({registration, Registration(plain, u"Undocumented", plainChannel)});
    ASSERT_TRUE(Running(id));
    // Both must be running first, or the NotReady answers below could just mean a plugin that has
    // not started.
    ASSERT_TRUE(Running(plain));
    EXPECT_EQ(supervisor_->QueryPluginCatalog(plain, "de-DE", 0).status, PluginQueryStatus::NotReady);
    EXPECT_EQ(supervisor_->QueryPluginEvents(plain, "de-DE", 0).status, PluginQueryStatus::NotReady);

    const PluginCatalogQueryResult builtins = supervisor_->QueryPluginCatalog(id, "de-DE", 0);
    ASSERT_EQ(builtins.status, PluginQueryStatus::Answered);
    EXPECT_EQ(builtins.total, 1u);
    ASSERT_EQ(builtins.entries.size(), 1u);
    EXPECT_EQ(builtins.entries[0].name, "TpEcho");
    EXPECT_EQ(builtins.entries[0].description, "TpEcho does things (de-DE)");
    EXPECT_TRUE(peer.Logged("recv ExtensionCatalogRequest v2 seq=2 docs=1 first=0 lang=de-DE"));
    // The page starts at a zero-based index. With one builtin only 0 is valid, and 1 is a failure
    // rather than an empty page.
    EXPECT_EQ(supervisor_->QueryPluginCatalog(id, "de-DE", 1).status, PluginQueryStatus::Failed) << "one past the end";

    const PluginEventQueryResult events = supervisor_->QueryPluginEvents(id, "de-DE", 0);
    ASSERT_EQ(events.status, PluginQueryStatus::Answered);
    ASSERT_EQ(events.entries.size(), 1u);
    EXPECT_EQ(events.entries[0].key, "ping");
    EXPECT_EQ(events.entries[0].label, "ping label");
    EXPECT_EQ(events.entries[0].valueNames, std::vector<std::string>{"a"});

    // An id that is not registered has its own status, apart from the NotReady of a plugin that is
    // known.
    EXPECT_EQ(supervisor_->QueryPluginCatalog("8d6f4b03-5a7e-4c19-b24d-3e0f9a8b7c65", "de-DE", 0).status,
              PluginQueryStatus::NoSuchPlugin);
}

}  // namespace
}  // namespace vn::app
