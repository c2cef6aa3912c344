/*
 * Checks how a locale becomes the culture name for plug-in documentation, and that one background
 * fetch runs at a time and hands over its list once. The fake fetch waits on a condition variable
 * until the test sets a flag, which keeps it busy while a second start and an early take are
 * refused. The completion callback then tells the test that the list can be taken.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Console/PluginDocsFetch.h"

namespace vn::app {
namespace {

TEST(PluginDocsFetch, CultureIsTheLocaleInAscii) {
    EXPECT_EQ(PluginDocsCulture(u""), "en-US");
    EXPECT_EQ(PluginDocsCulture(u"de-DE"), "de-DE");
    // Each of the two units beyond ASCII becomes one question mark.
    EXPECT_EQ(PluginDocsCulture(u"x-\u00e9\u4e2d"), "x-??");
}

// The fetch runs on the worker and leaves its list for the console's thread once; a start while one
// fetches asks nothing, and a later start fetches again.
TEST(PluginDocsFetch, OneFetchAtATimeAndItsListIsTakenOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int fetches = 0;
    int notices = 0;
    std::string askedCulture;
    const auto fetch = [&](std::string_view culture) {
        std::unique_lock lock(mutex);
        ++fetches;
        askedCulture = culture;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return std::vector<PluginDocEntry>{{"ZedPing", "Zed", {3}, {"host"}, 1, "Pings a host."}};
    };
    const auto done = [&] {
        std::lock_guard lock(mutex);
        ++notices;
        changed.notify_all();
    };
    PluginDocsFetch docs;
    ASSERT_TRUE(docs.Start("fr-FR", fetch, done));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return fetches == 1; });
    }
    EXPECT_FALSE(docs.Start("fr-FR", fetch, done));
    EXPECT_FALSE(docs.TakePending());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return notices == 1; });
    }
    const auto taken = docs.TakePending();
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->size(), 1u);
    EXPECT_EQ((*taken)[0].category, "Zed");
    EXPECT_EQ(askedCulture, "fr-FR");
    EXPECT_FALSE(docs.TakePending());

    ASSERT_TRUE(docs.Start("fr-FR", fetch, done));
    // The release flag is still set, so this fetch does not block; joining the worker first lets
    // the counters be read without the lock.
    docs.Join();
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(docs.TakePending());
}

}  // namespace
}  // namespace vn::app
