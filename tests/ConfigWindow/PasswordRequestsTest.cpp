// The password requests over real files in a temporary folder: a fake program whose password operations
// call the protected-file set itself and record what the handlers asked of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ConfigWindow/WireBytes.h"
#include "ConfigWindow/PasswordRequests.h"
#include "ConfigWindow/PasswordTestSupport.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::app::control {
namespace {

using namespace password_test;
using Bytes = std::vector<std::uint8_t>;
using wire::U32;
using wire::Text;
using wire::Concat;
using config::testing::ScratchFolder;

// Which members are protected when a case starts (all three exist, plain, unless listed here).
struct Protection {
    // The case tables fill this by position, so the order config, console, autocorrect must stay:
    // {false, true, false} protects console.toml alone.
    bool config = false;
    bool console = false;
    bool autocorrect = false;
};

class PasswordRequestsTest : public ::testing::Test {
protected:
    // Writes all three files plain before encrypting the chosen ones, so a row starts from the
    // same state whatever the row before it left behind. The ASSERT leaves just this function on a
    // failure; the calling test goes on.
    void Prepare(Protection protection, std::u16string_view password = u"pw") {
        folder.Write("config.toml", "[general]\n");
        folder.Write("console.toml", "# console\nselected_tab = 1\n");
        folder.Write("autocorrect.txt", "teh\tthe\n");
        const std::pair<const char*, bool> members[] = {
            {"config.toml", protection.config}, {"console.toml", protection.console}, {"autocorrect.txt", protection.autocorrect}};
        for (const auto& [name, isProtected] : members) {
            if (isProtected) {
                ASSERT_TRUE(config::EncryptFileInPlace(folder.Path(name), password)) << name;
            }
        }
    }
    // Gives the reply, or nothing when the handler took the request but left replyType at 0, which
    // is how a malformed payload shows. A reply's type is the request's plus one: 40 is answered
    // by 41.
    std::optional<Bytes> Ask(std::uint16_t type, const Bytes& payload) {
        Bytes reply;
        std::uint16_t replyType = 0;
        EXPECT_TRUE(HandlePasswordRequest(channel, host, {payload, type, 1}, reply, replyType));
        if (replyType == 0) return std::nullopt;
        EXPECT_EQ(replyType, type + 1);
        return reply;
    }
    void OpenSession(std::u16string password) {
        channel.Session().open = true;
        channel.Session().SetPassword(password);
    }
    std::u16string SessionPassword() { return channel.Session().password.Reveal(); }
    bool Protected(std::string_view name) const { return config::IsProtectedFile(folder.Path(name)); }
    std::string Files() const { return folder.Read("config.toml") + folder.Read("console.toml") + folder.Read("autocorrect.txt"); }

    // The order of these members matters: the host needs the folder's path, the session host needs
    // the host's cache and mutex, and the channel needs the session host.
    ScratchFolder folder;
    FakeHost host{folder.Path("config.toml")};
    FakeEditSessionHost sessionHost{host.cache, host.mutex};
    ChannelSession channel{sessionHost};
};

TEST_F(PasswordRequestsTest, TheProtectionStateTellsWhichMembersAreProtectedAndWhetherTheyDisagree) {
    auto settings = std::make_shared<config::Settings>();
    settings->general.password_cache_seconds = 300;
    host.settings = settings;
    // Counting from 0, byte 3 follows config.toml, byte 5 comes on in the rows with console.toml
    // protected, byte 6 says that the members disagree, and the last four hold the cache lifetime,
    // low byte first: 44 + 1 * 256 = 300.
    const struct { const char* name; Protection protection; Bytes expected; } kStates[] = {
        {"mixed", {true, false, false}, {1, 0, 1, 1, 0, 0, 1, 44, 1, 0, 0}},
        {"plain", {}, {1, 0, 1, 0, 0, 0, 0, 44, 1, 0, 0}},
        {"all protected", {true, true, true}, {1, 0, 1, 1, 0, 1, 0, 44, 1, 0, 0}},
        {"console alone", {false, true, false}, {1, 0, 1, 0, 0, 1, 1, 44, 1, 0, 0}},
    };
    for (const auto& row : kStates) {
        SCOPED_TRACE(row.name);
        Prepare(row.protection);
        EXPECT_EQ(Ask(40, {7}), row.expected);
    }
    // The payload must be one byte long; its value, 7 above, does not keep the state from being
    // sent.
    EXPECT_FALSE(Ask(40, {}));
    EXPECT_FALSE(Ask(40, {0, 0}));
    EXPECT_EQ(host.calls, 0) << "request 40 only looks";
}

TEST_F(PasswordRequestsTest, SettingThePasswordProtectsTheFilesOnceAndTheOpenSessionTakesIt) {
    Prepare({});
    OpenSession(u"");
    // The fake turns back before it touches a file, so the handler answers 2 and config.toml must
    // still be plain.
    host.mainThreadAnswers = false;
    EXPECT_EQ(Ask(42, Text(u"pw")), U32(2));
    EXPECT_FALSE(Protected("config.toml"));

    host.mainThreadAnswers = true;
    EXPECT_EQ(Ask(42, Text(u"pw")), U32(0));
    EXPECT_TRUE(Protected("config.toml") && Protected("console.toml") && Protected("autocorrect.txt"));
    EXPECT_EQ(SessionPassword(), u"pw");

    // The refusal is checked on the bytes and not just on the protected state, since files
    // encrypted again with the other password would still count as protected.
    const std::string before = Files();
    EXPECT_EQ(Ask(42, Text(u"other")), U32(1)) << "config.toml is protected already";
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(SessionPassword(), u"pw");
    EXPECT_TRUE(host.lockedThroughout);
}

// A suite of its own: its table derives keys for most of a minute under Wine, and the test programs are
// split into shards by whole suites.
class PasswordChangeRequests : public PasswordRequestsTest {};

// The current password is checked before the host is asked: rows answered with 1 reach no host
// operation (calls is 0) and leave the files as they were. The row answered with 2 passed that
// check and failed in the operation itself.
TEST_F(PasswordChangeRequests, ChangeAndRemoveCheckTheCurrentPasswordFirst) {
    const struct {
        const char* name;
        Protection protection;
        bool sessionOpen;
        std::uint16_t type;
        Bytes payload;
        std::uint32_t expected;
        // A closed session keeps its old password through a change, while a removal empties the
        // password in the session whether it is open or not.
        std::u16string sessionAfter;
        int calls;
    } kCases[] = {
        {"change, wrong password", {true, true, true}, true, 44, Concat({Text(u"wrong"), Text(u"new")}), 1, u"pw", 0},
        {"change, not protected", {}, true, 44, Concat({Text(u"pw"), Text(u"new")}), 1, u"pw", 0},
        {"change", {true, true, true}, true, 44, Concat({Text(u"pw"), Text(u"new")}), 0, u"new", 1},
        {"change, no session", {true, true, true}, false, 44, Concat({Text(u"pw"), Text(u"new")}), 0, u"pw", 1},
        {"change to an empty password fails", {true, true, true}, true, 44, Concat({Text(u"pw"), Text(u"")}), 2, u"pw", 1},
        {"remove, wrong password", {true, true, true}, true, 46, Text(u"wrong"), 1, u"pw", 0},
        {"remove", {true, true, true}, true, 46, Text(u"pw"), 0, u"", 1},
        {"remove, no session", {true, true, true}, false, 46, Text(u"pw"), 0, u"", 1},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Prepare(row.protection);
        // Set by hand instead of through OpenSession, because some rows need a closed session that
        // still holds a password.
        channel.Session().open = row.sessionOpen;
        std::u16string password = u"pw";
        channel.Session().SetPassword(password);
        host.calls = 0;
        const std::string before = Files();
        EXPECT_EQ(Ask(row.type, row.payload), U32(row.expected));
        EXPECT_EQ(SessionPassword(), row.sessionAfter);
        EXPECT_EQ(host.calls, row.calls);
        if (row.expected == 1) {
            EXPECT_EQ(Files(), before);
        }
    }
    EXPECT_TRUE(host.lockedThroughout);
}

// Repair looks at the set's state first: when the members agree it answers 1, even with an empty
// password. In a mixed set the password must open the first protected member, config.toml before
// console.toml, or the answer is 2.
TEST_F(PasswordRequestsTest, RepairBringsAMixedSetToOneStateWithThePasswordOfItsFirstProtectedMember) {
    const struct {
        const char* name;
        Protection protection;
        // 0 protects every member, 1 makes every member plain.
        std::uint8_t mode;
        std::u16string password;
        std::uint32_t expected;
        bool protectedAfter;  // every member, when the result is 0
        std::u16string sessionAfter;
    } kCases[] = {
        {"nothing protected", {}, 0, u"pw", 1, false, u"old"},
        {"nothing protected, no password", {}, 1, u"", 1, false, u"old"},
        {"all protected", {true, true, true}, 1, u"pw", 1, false, u"old"},
        {"wrong password", {true, false, false}, 0, u"wrong", 2, false, u"old"},
        {"empty password", {true, false, false}, 1, u"", 2, false, u"old"},
        {"console checked when config.toml is plain", {false, true, false}, 0, u"wrong", 2, false, u"old"},
        {"protect all", {true, false, false}, 0, u"pw", 0, true, u"pw"},
        {"unprotect all", {false, true, false}, 1, u"pw", 0, false, u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Prepare(row.protection);
        OpenSession(u"old");
        // Cleared so that a true value afterwards can come only from the handler.
        channel.Stamps().autocorrectValid = false;
        host.writesNoted = 0;
        EXPECT_EQ(Ask(48, Concat({{row.mode}, Text(row.password)})), U32(row.expected));
        EXPECT_EQ(SessionPassword(), row.sessionAfter);
        // A conversion is noted as one written config file and leaves the autocorrect stamp valid;
        // a refused repair does neither.
        const bool converted = row.expected == 0 || row.expected == 3;
        EXPECT_EQ(host.writesNoted, converted ? 1 : 0);
        EXPECT_EQ(channel.Stamps().autocorrectValid, converted);
        if (row.expected != 0) continue;
        for (const char* name : {"config.toml", "console.toml", "autocorrect.txt"})
            EXPECT_EQ(Protected(name), row.protectedAfter) << name;
        if (row.protectedAfter) {
            // console.toml was plain in the row that protects, so opening it with pw shows that
            // the newly encrypted file took the password of the one already protected.
            EXPECT_TRUE(config::PasswordOpensFile(folder.Path("console.toml"), u"pw"));
        }
    }
    EXPECT_EQ(folder.Read("autocorrect.txt"), "teh\tthe\n");
}

TEST_F(PasswordRequestsTest, AMalformedPayloadGetsNoReplyAndTouchesNothing) {
    Prepare({});
    const std::u16string longest(128, u'p');
    const std::u16string tooLong(129, u'p');
    EXPECT_TRUE(Ask(42, Text(longest))) << "128 units are allowed";
    // The accepted request above protected the files, so they are written plain again for the
    // check at the end.
    Prepare({});
    // A text is a two-byte unit count followed by two bytes a unit: pw is 2, 0, 'p', 0, 'w', 0,
    // and the short row lacks the last of these.
    const struct { const char* name; std::uint16_t type; Bytes payload; } kCases[] = {
        {"42, 129 units", 42, Text(tooLong)},
        {"42, a byte too many", 42, Concat({Text(u"pw"), {0}})},
        {"42, a byte short", 42, {2, 0, 'p', 0, 'w'}},
        {"44, one password", 44, Text(u"pw")},
        {"44, a byte too many", 44, Concat({Text(u"pw"), Text(u"new"), {0}})},
        {"44, new password of 129 units", 44, Concat({Text(u"pw"), Text(tooLong)})},
        {"46, a byte too many", 46, Concat({Text(u"pw"), {0}})},
        {"48, mode 2", 48, Concat({{2}, Text(u"pw")})},
        {"48, no password", 48, {0}},
        {"48, a byte too many", 48, Concat({{0}, Text(u"pw"), {0}})},
        {"54, three bytes", 54, {0, 0, 0}},
        {"54, five bytes", 54, {0, 0, 0, 0, 0}},
    };
    host.calls = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Ask(row.type, row.payload));
    }
    EXPECT_EQ(host.calls, 0);
    EXPECT_FALSE(Protected("config.toml"));

    Bytes reply;
    std::uint16_t replyType = 0;
    const Bytes payload = {0};
    // A type that is not handled here returns false, unlike a malformed request, which returns
    // true with replyType at 0.
    EXPECT_FALSE(HandlePasswordRequest(channel, host, {payload, 50, 1}, reply, replyType)) << "not a password request";
    EXPECT_EQ(replyType, 0);
}

// The handler publishes the new lifetime through the host, then has the resulting snapshot
// written. The first number of the reply is 0 for done, 1 when the main thread gave no answer, 2
// when a protected file has no cached password and 3 when the write failed. The second is the
// lifetime in force, or 0 in the row without an answer.
TEST_F(PasswordRequestsTest, TheCacheLifetimeIsWrittenBackOnlyWithAPasswordForAProtectedFile) {
    const struct {
        const char* name;
        Protection protection;
        std::optional<std::u16string> cached;
        std::uint32_t seconds;
        bool mainThreadAnswers;
        std::uint64_t writtenMark;  // as a newer save left it
        bool writeFails;
        Bytes expected;
        // No value means no write at all; an empty string means a write without a password, as for
        // a plain config.toml.
        std::optional<std::u16string> written;  // the password of the write
    } kCases[] = {
        {"protected, nothing cached", {true, true, true}, std::nullopt, 30, true, 0, false, Concat({U32(2), U32(60)}), std::nullopt},
        {"plain", {}, std::nullopt, 120, true, 0, false, Concat({U32(0), U32(120)}), u""},
        {"plain, cached password not used", {}, u"pw", 120, true, 0, false, Concat({U32(0), U32(120)}), u""},
        {"protected, cached", {true, true, true}, u"pw", 120, true, 0, false, Concat({U32(0), U32(120)}), u"pw"},
        {"protected, caching off", {true, true, true}, u"pw", 0, true, 0, false, Concat({U32(0), U32(0)}), u"pw"},
        {"main thread does not answer", {}, std::nullopt, 30, false, 0, false, Concat({U32(1), U32(0)}), std::nullopt},
        {"a newer snapshot was written", {}, std::nullopt, 30, true, 100, false, Concat({U32(0), U32(30)}), std::nullopt},
        {"the write fails", {}, std::nullopt, 30, true, 0, true, Concat({U32(3), U32(30)}), u""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Prepare(row.protection);
        // A fresh object undoes the lifetime an earlier row published; rows that publish nothing
        // rely on its starting value of 60.
        host.settings = std::make_shared<config::Settings>();
        host.cache.SetLifetimeSeconds(60);
        host.cache.Clear();
        if (row.cached) host.cache.Store(*row.cached);
        host.mainThreadAnswers = row.mainThreadAnswers;
        host.writtenMark = row.writtenMark;
        host.writeFails = row.writeFails;
        host.writes.clear();
        EXPECT_EQ(Ask(54, U32(row.seconds)), row.expected);
        // An ASSERT, because writes[0] is read next.
        ASSERT_EQ(host.writes.size(), row.written ? 1u : 0u);
        if (row.written) {
            EXPECT_EQ(host.writes[0], *row.written);
        }
        // Publishing comes before writing, so a failed write (3) still leaves the new lifetime in
        // force; after 1 and 2 the setting stays at 60.
        const bool published = row.expected[0] != 1 && row.expected[0] != 2;
        EXPECT_EQ(host.settings->general.password_cache_seconds, published ? row.seconds : 60);
        std::u16string cached;
        // Publishing 0 seconds makes the cache give nothing back, yet that row's write carried pw:
        // the handler has to take the password from the cache before it publishes.
        EXPECT_EQ(host.cache.TryGet(cached), row.cached && (row.seconds != 0 || !published));
    }
    EXPECT_TRUE(host.lockedThroughout);
}

}  // namespace
}  // namespace vn::app::control
