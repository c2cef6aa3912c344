/*
 * Checks how script arguments become display message options, and how the message builtins pass
 * those options on. The parser tests call the parsing functions directly, mostly through tables of
 * input and expected result. The option tests start from one valid argument list and replace
 * single entries by position, so each row shows the effect of its own change. The builtin tests go
 * through a host that is also the presenter and records what it receives. That host is a
 * process-wide setting, and the last test needs it to be unset.
 */
#include "Builtins/UI/DisplayMessageArguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/UI/UiBuiltinHost.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Colours come out as 0xAARRGGBB. Six hex digits get an alpha of FF, so "#ff8000" gives
// 0xFFFF8000, while eight digits bring their own alpha in front. White space around the text is
// dropped, including U+3000 and U+00A0. The decimal form takes exactly three parts from 0 to 255,
// with no sign and no blank after a comma. Names are matched without regard to case.
TEST(DisplayMessageArguments, Colors) {
    const struct {
        std::u16string_view text;
        std::optional<std::uint32_t> expected;
    } kCases[] = {
        {u"#ff8000", 0xFFFF8000},
        {u"#80FF8000", 0x80FF8000},
        {u"  #FF8000", 0xFFFF8000},
        {u"#FF8000\t", 0xFFFF8000},
        {u"\u3000#ff8000\u00A0", 0xFFFF8000},
        {u"#FF800", std::nullopt},
        {u"#GG0000", std::nullopt},
        {u"#", std::nullopt},
        {u"#-F8000", std::nullopt},
        {u"0xFF8000", std::nullopt},
        {u"255,128,0", 0xFFFF8000},
        {u"0,0,0", 0xFF000000},
        {u"255, 128, 0", std::nullopt},
        {u"256,0,0", std::nullopt},
        {u"-1,0,0", std::nullopt},
        {u"+1,0,0", std::nullopt},
        {u"1,2", std::nullopt},
        {u"1,2,3,4", std::nullopt},
        {u"1,,3", std::nullopt},
        {u"99999999999,0,0", std::nullopt},
        {u"Red", 0xFFFF0000},
        {u"RED", 0xFFFF0000},
        {u"red", 0xFFFF0000},
        {u"grey", 0xFF808080},
        {u"gray", 0xFF808080},
        {u"aqua", 0xFF00FFFF},
        {u"cyan", 0xFF00FFFF},
        {u"brown", 0xFFA52A2A},
        {u"r\u00E9d", std::nullopt},
        {u"rose", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        EXPECT_EQ(ParseColor(row.text), row.expected);
    }
}

// Both numbers must fit a signed 32-bit integer, so 2147483648 is refused where 2147483647 passes.
// A minus sign is allowed but a plus sign is not. Blanks are dropped around the whole text, never
// after the comma. Only ASCII digits count: U+FF11, a full-width 1, is refused.
TEST(DisplayMessageArguments, LocationPoints) {
    const struct {
        std::u16string_view text;
        bool ok;
        std::int32_t x, y;
    } kCases[] = {
        {u"100,200", true, 100, 200},
        {u" -1920,0 ", true, -1920, 0},
        {u"-2147483648,2147483647", true, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {u"2147483648,0", false, 0, 0},
        {u"100, 200", false, 0, 0},
        {u"+100,200", false, 0, 0},
        {u"100", false, 0, 0},
        {u"1,2,3", false, 0, 0},
        {u",", false, 0, 0},
        {u"-,1", false, 0, 0},
        {u"\uFF11,2", false, 0, 0},
        {u"", false, 0, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        std::int32_t x = 0;
        std::int32_t y = 0;
        EXPECT_EQ(ParseLocationPoint(row.text, x, y), row.ok);
        // The coordinates are compared only after success; what a failed parse leaves in them is
        // not fixed by this test.
        if (row.ok) {
            EXPECT_EQ(x, row.x);
            EXPECT_EQ(y, row.y);
        }
    }
}

TEST(DisplayMessageArguments, TrimAndAscii) {
    // Only the ends are trimmed; the blank between a and b stays.
    EXPECT_EQ(TrimWhitespace(u" \t\r\n\u2028a b\u3000"), u"a b");
    EXPECT_EQ(TrimWhitespace(u"\u200B"), u"\u200B");  // zero width space is not white space
    EXPECT_EQ(ToAsciiBytes(u"abc~"), std::optional<std::string>("abc~"));
    // U+0080 is the first unit beyond ASCII, and a single such unit makes the whole conversion
    // fail instead of being dropped or replaced.
    EXPECT_EQ(ToAsciiBytes(u"ab\u0080"), std::nullopt);
}

// The nineteen option arguments with sensible values; rows change one or two.
std::vector<Value> Options() {
    // The order matters, because the tables below address entries by position: 2 is the duration,
    // 3 the opacity, 4 the location, 6 and 10 the font sizes, 13 and 14 the text and background
    // colours, 15 the padding, 17 and 18 the alignments.
    return {T(u"Title"), T(u"Message"), I(1000), R(0.5), I(1), T(u"Segoe UI"), I(14), B(true), B(false),
            T(u"Consolas"), I(12), B(false), B(true), T(u"white"), T(u"#202020"), I(15), B(true), I(1), I(2)};
}

std::vector<Value> With(std::vector<std::pair<std::size_t, Value>> changes) {
    auto args = Options();
    // The position is not checked, so it must be below 19. If a position is given twice, the later
    // value wins.
    for (auto& [index, value] : changes) args[index] = std::move(value);
    return args;
}

TEST(DisplayMessageArguments, RecordFieldsAndClamps) {
    app::DisplayMessageOptions options;
    BuiltinResult result;
    auto args = Options();
    ASSERT_TRUE(ParseDisplayMessageOptions(args, 0, options, result));
    EXPECT_EQ(options.title, u"Title");
    EXPECT_EQ(options.durationMs, 1000);
    EXPECT_EQ(options.opacity, 0.5);
    EXPECT_EQ(options.location, 1);
    EXPECT_TRUE(options.titleBold);
    EXPECT_TRUE(options.messageItalic);
    EXPECT_EQ(options.messageFontFamily, u"Consolas");
    // "white" carries no alpha of its own and comes out opaque.
    EXPECT_EQ(options.textArgb, 0xFFFFFFFFu);
    EXPECT_EQ(options.backgroundArgb, 0xFF202020u);
    EXPECT_EQ(options.titleAlignment, 1);
    EXPECT_EQ(options.messageAlignment, 2);

    // Numbers out of range are moved to the nearest limit instead of being refused. The large ones
    // show why this must happen before narrowing to 32 bits: 4,294,967,295 would turn into -1, and
    // 1 << 40 would turn into 0 because its low 32 bits are empty. A location given as text is
    // stored as location 9 together with the point.
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, Value>> changes;
        // Each row tests different fields, so it brings its own check; std::function lets lambdas
        // of different types share one table.
        std::function<bool(const app::DisplayMessageOptions&)> check;
    } kCases[] = {
        {"opacity 0 gives 0.05", {{3, R(0)}}, [](const auto& o) { return o.opacity == 0.05; }},
        {"opacity 3 gives 1", {{3, R(3)}}, [](const auto& o) { return o.opacity == 1.0; }},
        {"NaN opacity is opaque", {{3, R(std::nan(""))}}, [](const auto& o) { return o.opacity == 1.0; }},
        {"duration -5 gives 0", {{2, I(-5)}}, [](const auto& o) { return o.durationMs == 0; }},
        {"4,294,967,295 ms saturates, not -1",
         {{2, I(4'294'967'295)}},
         [](const auto& o) { return o.durationMs == std::numeric_limits<std::int32_t>::max(); }},
        {"font size 0 gives 1", {{6, I(0)}, {10, I(-7)}}, [](const auto& o) { return o.titleFontSize == 1 && o.messageFontSize == 1; }},
        {"huge font size saturates", {{6, I(1LL << 40)}},
         [](const auto& o) { return o.titleFontSize == std::numeric_limits<std::int32_t>::max(); }},
        {"padding -3 gives 0", {{15, I(-3)}}, [](const auto& o) { return o.innerMargin == 0; }},
        {"a point", {{4, T(u"100,200")}}, [](const auto& o) { return o.location == 9 && o.pointX == 100 && o.pointY == 200; }},
        {"location 8", {{4, I(8)}}, [](const auto& o) { return o.location == 8; }},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        auto changed = With(row.changes);
        // The same options object is filled again for every row, so a field the parser did not
        // write would still hold an earlier value.
        ASSERT_TRUE(ParseDisplayMessageOptions(changed, 0, options, result)) << result.error;
        EXPECT_TRUE(row.check(options));
    }
}

// The order of checks is location, text colour, background colour, title alignment, message
// alignment; rows with two bad entries expect the error of the earlier one. Location 9 is refused
// as an Integer although a parsed point is stored under that number, so a script can reach it only
// through text. A Real is not converted, even when it is whole.
TEST(DisplayMessageArguments, TheFirstBadArgumentInRecordOrderIsReported) {
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, Value>> changes;
        base::StringId error;
    } kCases[] = {
        {"Integer 9", {{4, I(9)}}, base::StringId::DisplayMessageLocationInvalid},
        {"Integer -1", {{4, I(-1)}}, base::StringId::DisplayMessageLocationInvalid},
        {"Real 4.0", {{4, R(4.0)}}, base::StringId::DisplayMessageLocationInvalid},
        {"Bool", {{4, B(true)}}, base::StringId::DisplayMessageLocationInvalid},
        {"space after the comma", {{4, T(u"100, 200")}}, base::StringId::DisplayMessageLocationInvalid},
        {"bad location and colour", {{4, T(u"100")}, {13, T(u"nope")}}, base::StringId::DisplayMessageLocationInvalid},
        {"bad fore colour", {{13, T(u"#12")}}, base::StringId::DisplayMessageForeColorInvalid},
        {"bad back colour and align", {{14, T(u"x")}, {17, I(3)}}, base::StringId::DisplayMessageBackColorInvalid},
        {"title and message align", {{17, I(-1)}, {18, I(3)}}, base::StringId::DisplayMessageTitleAlignInvalid},
        {"message align", {{18, I(3)}}, base::StringId::DisplayMessageMessageAlignInvalid},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        auto args = With(row.changes);
        app::DisplayMessageOptions options;
        // A new result for each row, so the error compared below comes from this row's parse.
        BuiltinResult result;
        EXPECT_FALSE(ParseDisplayMessageOptions(args, 0, options, result));
        EXPECT_EQ(result.error, ErrorText(row.error));
    }
}

// Records what the builtins hand the presenter.
class RecordingHost final : public IUiBuiltinHost, public app::IDisplayMessagePresenter {
public:
    std::shared_ptr<app::IDisplayMessagePresenter> DisplayMessages() override {
        // Shares ownership with an empty pointer, so the result points at this host but owns
        // nothing and never deletes it. That is needed because the host lives on the test's stack,
        // and it must outlive each pointer handed out here.
        return std::shared_ptr<app::IDisplayMessagePresenter>(std::shared_ptr<void>(), this);
    }
    void ClearPrintLog() override { ++clears; }
    bool OpenConsoleAndWait(std::stop_token) override { return false; }
    bool OpenConfigWindow() override { return false; }
    std::int32_t ShowMessage(const app::DisplayMessageOptions& options) override {
        shown.push_back(options);
        // The id is not advanced after a message; a test sets nextId to choose what the next one
        // returns.
        return nextId;
    }
    void UpdateMessage(std::int32_t id, const app::DisplayMessageOptions& options) override {
        updated.emplace_back(id, options);
    }
    void CloseMessage(std::int32_t id) override { closed.push_back(id); }

    std::vector<app::DisplayMessageOptions> shown;
    std::vector<std::pair<std::int32_t, app::DisplayMessageOptions>> updated;
    std::vector<std::int32_t> closed;
    int clears = 0;
    std::int32_t nextId = 41;
};

TEST(DisplayMessageBuiltins, ShowUpdateCloseAndClearReachThePresenter) {
    RecordingHost host;
    SetUiBuiltinHost(&host);
    const auto shown = CallBuiltin(Bi_UIShowDisplayMessage, Options());
    ASSERT_TRUE(shown.value) << shown.error;
    EXPECT_EQ(*shown.value, I(41));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, u"Title");

    auto updateArgs = Options();
    // An update takes the id first, which moves each option up by one place, so the title is now
    // at 1 instead of 0.
    updateArgs.insert(updateArgs.begin(), I(41));
    updateArgs[1] = T(u"New title");
    EXPECT_EQ(CallBuiltin(Bi_UIUpdateDisplayMessage, updateArgs).value, B(true));
    ASSERT_EQ(host.updated.size(), 1u);
    EXPECT_EQ(host.updated[0].first, 41);
    EXPECT_EQ(host.updated[0].second.title, u"New title");

    EXPECT_EQ(CallBuiltin(Bi_UICloseDisplayMessage, {I(41)}).value, B(true));
    // (1 << 40) + 7 keeps only 7 once it is cut to 32 bits, and that is the id the presenter
    // receives.
    EXPECT_EQ(CallBuiltin(Bi_UICloseDisplayMessage, {I((1LL << 40) + 7)}).value, B(true));  // the low 32 bits
    EXPECT_EQ(host.closed, (std::vector<std::int32_t>{41, 7}));

    // An id past 2,147,483,647 comes back to the presenter as the id it gave.
    host.nextId = std::numeric_limits<std::int32_t>::min() + 5;
    const auto high = CallBuiltin(Bi_UIShowDisplayMessage, Options());
    ASSERT_TRUE(high.value) << high.error;
    // The presenter's id is -2147483643. The script sees it as an unsigned 32-bit number,
    // -2147483643 + 4294967296 = 2147483653, and passing that back restores the negative id, as
    // the checks on updated and closed confirm.
    EXPECT_EQ(*high.value, I(2147483653LL));
    updateArgs[0] = *high.value;
    EXPECT_EQ(CallBuiltin(Bi_UIUpdateDisplayMessage, updateArgs).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_UICloseDisplayMessage, {*high.value}).value, B(true));
    ASSERT_EQ(host.updated.size(), 2u);
    EXPECT_EQ(host.updated[1].first, host.nextId);
    EXPECT_EQ(host.closed.back(), host.nextId);
    EXPECT_EQ(CallBuiltin(Bi_UIClearPrintLog, {}).value, B(true));
    EXPECT_EQ(host.clears, 1);

    // A bad argument shows nothing.
    EXPECT_FALSE(CallBuiltin(Bi_UIShowDisplayMessage, With({{13, T(u"nope")}})).value);
    // Two messages were shown above, and the refused call added no third.
    EXPECT_EQ(host.shown.size(), 2u);
    // The host is a local object, so the pointer to it must not stay behind for the next test.
    SetUiBuiltinHost(nullptr);
}

// With no host, ids still come from a running count. Earlier calls may have advanced it, so the
// test compares the two ids with each other and not with a fixed number.
TEST(DisplayMessageBuiltins, WithoutAShellMessagesStillGetIds) {
    const auto first = CallBuiltin(Bi_UIShowDisplayMessage, Options());
    const auto second = CallBuiltin(Bi_UIShowDisplayMessage, Options());
    ASSERT_TRUE(first.value && second.value);
    EXPECT_EQ(second.value->AsInteger(), first.value->AsInteger() + 1);
    EXPECT_EQ(CallBuiltin(Bi_UIClearPrintLog, {}).value, B(true));
}

}  // namespace
}  // namespace vn::scripting
