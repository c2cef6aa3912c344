// The seed's text callback gives the string-table text or nothing: never a default of its own. The test
// executables carry no string tables, so every value reads as empty here; the program's own tables are
// seen end to end (ConfigProgramTest).
#include <gtest/gtest.h>

#include "App/Shell/SeedText.h"

namespace vn::app {
namespace {

TEST(SeedText, AValueWithoutALoadableTextGivesAnEmptyText) {
    for (const std::uint32_t value : {0u, 50u, 138u, 139u, 1000u}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(LoadSeedText(static_cast<config::DefaultSeedText>(value)), "");
    }
}

}  // namespace
}  // namespace vn::app
