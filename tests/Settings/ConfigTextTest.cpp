#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Settings/ConfigText.h"

namespace vn::config {
namespace {

TEST(PrintTomlDocument, FloatsPrintShortestAndReadBackExactly) {
    const struct {
        double value;
        const char* printed;
    } kCases[] = {
        {0.85, "0.85"},
        {1.0, "1.0"},
        {-2.0, "-2.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {123456789.0, "123456789.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.printed);
        toml::table document;
        document.insert("section", toml::table{{"value", row.value}, {"list", toml::array{row.value, "text"}}});
        const std::string printed = PrintTomlDocument(document);
        EXPECT_NE((printed + "\n").find(std::string("value = ") + row.printed + "\n"), std::string::npos) << printed;
        auto parsed = toml::parse(printed);
        ASSERT_TRUE(parsed) << printed;
        EXPECT_EQ(parsed.table()["section"]["value"].value_exact<double>(), row.value);
        EXPECT_EQ(parsed.table()["section"]["list"][0].value_exact<double>(), row.value);
        EXPECT_EQ(parsed.table()["section"]["list"][1].value_exact<std::string>(), "text");
    }
}

TEST(PrintTomlDocument, NanStaysNan) {
    toml::table document{{"value", std::numeric_limits<double>::quiet_NaN()}};
    auto parsed = toml::parse(PrintTomlDocument(document));
    ASSERT_TRUE(parsed);
    const auto value = parsed.table()["value"].value_exact<double>();
    ASSERT_TRUE(value);
    EXPECT_TRUE(std::isnan(*value));
}

// Keys come from users; every one must print so that it reads back as the same key, in a key-value
// line and in a table header alike.
TEST(PrintTomlDocument, KeysReadBackTheSame) {
    const std::string_view kKeys[] = {
        "a'b", "\t\t\t", "x\ny", "'", "it's a key", "tab\there", "plain", "with space", "\u00e9t\u00e9'", "", "a\"b\\c\r",
        "vn-text-1-k0-", "\u00e9\n\n", "two words\nand a line", "a\"b\n", "back\\slash\ttab", "bell\x07",
    };
    for (const std::string_view key : kKeys) {
        SCOPED_TRACE(key);
        toml::table document;
        document.insert(key, 1);
        document.insert("styles", toml::table{{key, 2}, {"other", 3}});
        document.insert("nested", toml::table{{key, toml::table{{key, toml::table{{"x", 4}}}}}});
        document.insert("groups", toml::array{toml::table{{key, toml::array{toml::table{{key, "v"}}}}}});
        const std::string printed = PrintTomlDocument(document);
        auto parsed = toml::parse(printed);
        ASSERT_TRUE(parsed) << printed;
        EXPECT_EQ(parsed.table(), document) << printed;
    }
}

// Texts come from users (script bodies, the console's typed text) and from other programs (window
// titles): each must print so that it reads back to the same bytes, alone, in an array and in a table
// of an array, whatever it starts or ends with.
TEST(PrintTomlDocument, TextsReadBackTheSame) {
    const std::string_view kTexts[] = {
        "\n", "\nx", "\n\n", "x\n'''y", "'''\n", "a\nb'", "a\nb''", "a\nb'''", "a\n\"", "a\n\"\"", "a\n\"\"\"",
        "\"\"\"\n\"\"\"", "\r\n", "x\r\ny", "a\\\nb", "tab\t\nx", "'", "''", "a'''b", "\"", "end\n",
    };
    for (const std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        toml::table document;
        document.insert("text", text);
        document.insert("list", toml::array{text, "plain", text});
        document.insert("steps", toml::array{toml::table{{"args", toml::array{toml::table{{"text", text}}}}}});
        const std::string printed = PrintTomlDocument(document);
        auto parsed = toml::parse(printed);
        ASSERT_TRUE(parsed) << printed;
        EXPECT_EQ(parsed.table(), document) << printed;
    }
}

}  // namespace
}  // namespace vn::config
