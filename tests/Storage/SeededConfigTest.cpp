// A configuration with the default seed survives the trip through the file: written, printed and
// parsed again, it is the same record.
#include <gtest/gtest.h>

#include "Storage/ConfigStore.h"
#include "Settings/Seed/SeedTables.h"
#include "Settings/Seed/SeedTestSupport.h"

namespace vn::config {
namespace {

TEST(SeededConfig, ReadsBackEqualAfterWritePrintAndParse) {
    const Settings seeded = testing::SeededDefaults();
    const std::string text = SerializeConfig(seeded);
    Settings read;
    bool rewrite = true;
    const ConfigLoadResult load = ParseConfigText(text, read, u"config.toml", &rewrite);
    EXPECT_EQ(load.status, ConfigLoadStatus::Loaded);
    EXPECT_FALSE(rewrite);
    EXPECT_EQ(read, seeded);
    EXPECT_EQ(SerializeConfig(read), text);
    EXPECT_NE(text.find("seed_version = 1"), std::string::npos);
}

}  // namespace
}  // namespace vn::config
