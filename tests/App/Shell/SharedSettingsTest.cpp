/*
 * Checks a holder that hands out shared pointers to a constant settings record and swaps in a
 * whole new record on a change. A reader's pointer keeps the old record alive and unaltered, and
 * the record goes away with its last holder.
 */
#include "App/Shell/SharedSettings.h"

#include <gtest/gtest.h>

namespace vn::app {
namespace {

TEST(SharedSettings, ReadersKeepTheirRecordWhileANewOneIsPublished) {
    SharedSettings shared(std::make_shared<const config::Settings>());
    const auto before = shared.Get();
    ASSERT_NE(before, nullptr);

    std::string handedBack;
    const auto after = shared.Update([&handedBack](config::Settings& copy) {
        copy.renderer_plugin = "styles";
        handedBack = "done";
    });
    EXPECT_EQ(handedBack, "done");
    EXPECT_EQ(after->renderer_plugin, "styles");
    EXPECT_EQ(shared.Get(), after);
    EXPECT_EQ(before->renderer_plugin, "");  // the earlier record is untouched
    EXPECT_NE(before, after);

    shared.Replace(nullptr);  // an empty pointer changes nothing
    EXPECT_EQ(shared.Get(), after);

    auto replacement = std::make_shared<const config::Settings>();
    // Watches the record without owning it, so the check below depends on `after` alone.
    std::weak_ptr<const config::Settings> previous = after;
    shared.Replace(replacement);
    EXPECT_EQ(shared.Get(), replacement);
    EXPECT_FALSE(previous.expired());  // `after` still holds it
}

TEST(SharedSettings, TheLastHolderReleasesAReplacedRecord) {
    SharedSettings shared(std::make_shared<const config::Settings>());
    // The pointer returned by Get dies with this statement, which leaves `shared` as the sole
    // owner.
    std::weak_ptr<const config::Settings> first = shared.Get();
    shared.Replace(std::make_shared<const config::Settings>());
    EXPECT_TRUE(first.expired());
}

}  // namespace
}  // namespace vn::app
