/*
 * Checks how long a password stays in PasswordCache and how SecurePasswordBuffer and the wiping
 * helpers treat their memory. The cache reads time through a function passed to its constructor,
 * so the tests move a fake clock instead of waiting. Holds, lifetime changes and expiry act on the
 * same single entry, and their order decides whether TryGet still finds it.
 */
#include "Storage/Protection/PasswordCache.h"

#include <gtest/gtest.h>

#include <utility>

namespace vn::config {
namespace {

// Counts in milliseconds. The function from Get keeps a pointer to this object, so the clock must
// outlive the cache and stay where it is.
struct FakeClock {
    std::uint64_t now = 1000;
    PasswordCache::Clock Get() {
        return [this] { return now; };
    }
};

// The default lifetime is 60 seconds and its end is exclusive: an age of 59,900 ms still answers,
// 60,000 ms does not. A failed TryGet leaves the caller's string alone.
TEST(PasswordCache, EntryLivesForItsLifetime) {
    FakeClock clock;
    PasswordCache cache(clock.Get());
    cache.Store(u"secret");
    std::u16string out;
    clock.now += 59900;
    ASSERT_TRUE(cache.TryGet(out));
    EXPECT_EQ(out, u"secret");
    clock.now += 100;  // 60.0 s
    out = u"untouched";
    EXPECT_FALSE(cache.TryGet(out));
    EXPECT_EQ(out, u"untouched");
    clock.now = 1000;  // gone for good, even if time were to run back
    EXPECT_FALSE(cache.TryGet(out));
}

TEST(PasswordCache, EmptyPasswordOrLifetimeZeroCachesNothing) {
    FakeClock clock;
    PasswordCache cache(clock.Get());
    std::u16string out;
    cache.Store(u"");
    EXPECT_FALSE(cache.TryGet(out));
    cache.SetLifetimeSeconds(0);
    cache.Store(u"secret");
    EXPECT_FALSE(cache.TryGet(out));
}

// Holds are counted, so two calls of BeginHold need two of EndHold. The last one starts the age
// from zero: 59,000 ms later the entry is there, and at 60,000 ms it is gone.
TEST(PasswordCache, HoldsFreezeTheEntryAndRestartItsAge) {
    FakeClock clock;
    PasswordCache cache(clock.Get());
    std::u16string out;
    cache.Store(u"secret");
    cache.BeginHold();
    cache.BeginHold();
    clock.now += 600000;  // ten minutes
    EXPECT_TRUE(cache.TryGet(out));
    cache.EndHold();
    clock.now += 120000;
    EXPECT_TRUE(cache.TryGet(out)) << "one hold is still active";
    cache.EndHold();  // the age restarts here
    clock.now += 59000;
    EXPECT_TRUE(cache.TryGet(out));
    clock.now += 1000;
    EXPECT_FALSE(cache.TryGet(out));
    cache.EndHold();  // without a hold: nothing
    cache.Store(u"again");
    clock.now += 60000;
    EXPECT_FALSE(cache.TryGet(out));
}

// Switching the cache off takes precedence over a hold and removes the entry at once.
TEST(PasswordCache, LifetimeZeroWipesDuringAHold) {
    FakeClock clock;
    PasswordCache cache(clock.Get());
    std::u16string out;
    cache.Store(u"secret");
    cache.BeginHold();
    cache.SetLifetimeSeconds(0);
    EXPECT_FALSE(cache.TryGet(out));
    cache.SetLifetimeSeconds(60);
    EXPECT_FALSE(cache.TryGet(out)) << "a new lifetime brings nothing back";
    cache.Store(u"new");
    EXPECT_TRUE(cache.TryGet(out));
    cache.EndHold();
}

// Without the expiry check in BeginHold, the hold would freeze an entry that is already 61 seconds
// old and make it available again.
TEST(PasswordCache, BeginHoldClearsAStaleEntryFirst) {
    FakeClock clock;
    PasswordCache cache(clock.Get());
    std::u16string out;
    cache.Store(u"secret");
    clock.now += 61000;
    cache.BeginHold();
    EXPECT_FALSE(cache.TryGet(out));
    cache.EndHold();
}

// Blobs grow in steps of 16 bytes: 8 characters take 16 bytes exactly, while 9 take 18 and are
// rounded up to 32. The true length is kept apart, so Reveal returns no padding.
TEST(SecurePasswordBuffer, BlobSizesAndReveal) {
    const SecurePasswordBuffer eight(u"12345678");
    EXPECT_EQ(eight.BlobSize(), 16u);
    EXPECT_EQ(eight.Reveal(), u"12345678");
    const SecurePasswordBuffer nine(u"123456789");
    EXPECT_EQ(nine.BlobSize(), 32u);
    EXPECT_EQ(nine.Reveal(), u"123456789");
    EXPECT_EQ(nine.Reveal().size(), 9u);
    const SecurePasswordBuffer empty(u"");
    EXPECT_EQ(empty.BlobSize(), 0u);
    EXPECT_TRUE(empty.Reveal().empty());
}

TEST(SecurePasswordBuffer, MovingEmptiesTheSource) {
    const std::u16string_view kPasswords[] = {u"", u"short", u"a much longer password than fits inline"};
    for (const std::u16string_view password : kPasswords) {
        SCOPED_TRACE(password.size());
        SecurePasswordBuffer source(password);
        EXPECT_EQ(source.Reveal(), password);
        SecurePasswordBuffer moved(std::move(source));
        EXPECT_EQ(moved.Reveal(), password);
        EXPECT_TRUE(source.Reveal().empty());  // NOLINT(bugprone-use-after-move): the contract under test
        SecurePasswordBuffer assigned(u"old");
        assigned = std::move(moved);
        EXPECT_EQ(assigned.Reveal(), password);
        EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(moved.Reveal().empty());
    }
}

TEST(SecurePasswordBuffer, WipingOverwritesUpToTheCapacityAndEmpties) {
    std::u16string text = u"secret";
    // Six characters fit the string's inline buffer, so this pointer stays valid after the wipe
    // and shows what is left there.
    const char16_t* data = text.data();
    WipeText(text);
    EXPECT_TRUE(text.empty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], u'\0');  // the short text's own buffer
    std::u16string source = u"short";
    std::u16string target;
    const char16_t* left = source.data();
    MoveText(target, source);
    EXPECT_EQ(target, u"short");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(left[i], u'\0');
    std::string bytes = "plain text";
    WipeBytes(bytes);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vn::config
