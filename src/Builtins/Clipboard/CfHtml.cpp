/*
 * Builds and takes apart the clipboard's HTML block. Since the header's length is fixed,
 * BuildCfHtml can work out all offsets before it writes a byte, in one forward pass. Reading goes
 * the other way: FindCfHtmlFragment takes two offsets from ReadCfHtmlHeaderValue, checks them
 * against the block and returns a view into the caller's data.
 */
#include "Builtins/Clipboard/CfHtml.h"

#include <limits>

namespace vn::scripting {
namespace {

constexpr std::string_view kPrefix = "<html>\r\n<body>\r\n<!--StartFragment-->";
constexpr std::string_view kSuffix = "<!--EndFragment-->\r\n</body>\r\n</html>";

// Every value has exactly 10 digits, so the header is always this long.
constexpr std::size_t kHeaderLength = 105;

// Fills the digits from the last to the first, so short values get leading zeros: 141 becomes
// 0000000141.
void AppendTenDigits(std::string& out, std::uint32_t value) {
    char digits[10];
    for (int i = 9; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, 10);
}

}  // namespace

std::optional<std::string> BuildCfHtml(std::string_view fragmentUtf8) {
    // Summed in 64 bits and checked before the length is narrowed to 32. For the fragment "abc",
    // with 36 bytes each of prefix and suffix, StartHTML is 105, StartFragment 141, EndFragment
    // 144 and EndHTML 180.
    const std::uint64_t total = kHeaderLength + kPrefix.size() + fragmentUtf8.size() + kSuffix.size();
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    const auto length = static_cast<std::uint32_t>(fragmentUtf8.size());
    std::string block;
    block.reserve(static_cast<std::size_t>(total));
    block += "Version:0.9\r\nStartHTML:";
    AppendTenDigits(block, kHeaderLength);
    block += "\r\nEndHTML:";
    AppendTenDigits(block, static_cast<std::uint32_t>(kHeaderLength + kPrefix.size() + kSuffix.size()) + length);
    block += "\r\nStartFragment:";
    AppendTenDigits(block, static_cast<std::uint32_t>(kHeaderLength + kPrefix.size()));
    block += "\r\nEndFragment:";
    AppendTenDigits(block, static_cast<std::uint32_t>(kHeaderLength + kPrefix.size()) + length);
    block += "\r\n";
    block += kPrefix;
    block += fragmentUtf8;
    block += kSuffix;
    return block;
}

std::int32_t ReadCfHtmlHeaderValue(std::string_view data, std::string_view key) {
    if (key.size() > data.size()) return -1;
    const std::size_t at = data.find(key);
    if (at == std::string_view::npos) return -1;
    std::size_t pos = at + key.size();
    bool negative = false;
    if (pos < data.size() && data[pos] == '-') {
        negative = true;
        ++pos;
    }
    // Accumulated as a magnitude; the bound is 2^31 for a negative value and 2^31 - 1 otherwise.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    bool anyDigit = false;
    for (; pos < data.size() && data[pos] >= '0' && data[pos] <= '9'; ++pos) {
        anyDigit = true;
        value = value * 10 + (data[pos] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the run of
        // digits is.
        if (value > limit) return -1;
    }
    if (!anyDigit) return -1;
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::string_view> FindCfHtmlFragment(std::string_view data) {
    const std::int32_t start = ReadCfHtmlHeaderValue(data, "StartFragment:");
    const std::int32_t end = ReadCfHtmlHeaderValue(data, "EndFragment:");
    // A written -1 and a missing key look alike here, and both are refused. Equal offsets give an
    // empty fragment, which is still a result.
    if (start < 0 || end < 0 || end < start || static_cast<std::size_t>(end) > data.size()) return std::nullopt;
    return data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace vn::scripting
