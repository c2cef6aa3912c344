#include <gtest/gtest.h>

#include <string>

#include "Settings/Toml.h"

namespace vn::config {
namespace {

// Malformed files with non-ASCII characters where whitespace may follow (a key, a value, an escape)
// reach a table of toml++ 3.3 whose unreachable branches the build turns into "not whitespace": the
// parse fails cleanly instead of running into undefined behaviour (caught here by UBSan natively).
TEST(TomlLibrary, NonAsciiCharactersInTheWrongPlaceFailTheParse) {
    const std::string_view kTexts[] = {
        "cl\u00e9 = 1",
        "a = 'x' \u00e9",
        "a = 1 \u0416",
        "a = 1\u3001",
        "a = 1 \ufb2a",
        "a = \"\"\"\\\u00e9\"\"\"",
        "[t\u00e9]\n",
        // Found by the configuration fuzz target: an invalid UTF-8 byte in a key after a body.
        "# Vantrel confi# Vantrel configeneral]\nschema_version = '1.0'\n\n[global_before_action]\n"
        "Synth_boave \xd0\x8c" "ee''\"\nahk_body\xe2=-a",
    };
    for (const std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        const toml::parse_result result = toml::parse(text);
        EXPECT_FALSE(result.succeeded());
    }
    // The same characters where they belong still read.
    const toml::parse_result valid = toml::parse("a = 'cl\u00e9 \u3001 \u0416' # \u00e9\n\"\u00e9\" = 1\n");
    ASSERT_TRUE(valid.succeeded());
    EXPECT_EQ(valid.table()["a"].value<std::string>(), "cl\u00e9 \u3001 \u0416");
}

}  // namespace
}  // namespace vn::config
