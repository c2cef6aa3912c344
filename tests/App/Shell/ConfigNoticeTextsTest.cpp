/*
 * Checks the texts shown to the user about configuration problems: a refused reload, hotkeys that
 * could not be registered and removed profile references, and also the size limit of the
 * configuration window. Most expected texts are built from the English string table with the same
 * formatter, so they check which string is chosen and what is filled in. Key names come from a
 * system namer that each test supplies as a lambda, which keeps the results independent of the
 * keyboard layout.
 */
#include "App/Shell/ConfigNoticeTexts.h"

#include <gtest/gtest.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Storage/ConfigStore.h"

namespace vn::app {
namespace {

using base::StringId;

std::u16string English(StringId id) { return std::u16string(base::EnglishText(id)); }

// The last row casts 9, a value outside the listed kinds, and expects the syntax error text, so an
// unknown kind still yields a message.
TEST(ConfigNoticeTexts, ConfigNotReloadedTextByKind) {
    const struct {
        ConfigReloadFailureKind kind;
        StringId id;
    } kRows[] = {
        {ConfigReloadFailureKind::Protected, StringId::ConfigNotReloadedProtected},
        {ConfigReloadFailureKind::OpenFailed, StringId::ConfigNotReloadedCannotOpen},
        {ConfigReloadFailureKind::RedirectTargetMissing, StringId::ConfigNotReloadedRedirectMissing},
        {ConfigReloadFailureKind::Invalid, StringId::ConfigNotReloadedSyntaxError},
        {static_cast<ConfigReloadFailureKind>(9), StringId::ConfigNotReloadedSyntaxError},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        // The same line, column and error go in for every kind. The formatter gets all four
        // arguments each time, in the order path, line, column, error, whichever of them the
        // chosen string uses.
        ConfigReloadFailure failure{row.kind, u"C:\\cfg\\config.toml", false, 12, 5, "expected ="};
        EXPECT_EQ(ConfigNotReloadedText(failure),
                  base::FormatMessageText(English(row.id), {u"C:\\cfg\\config.toml", u"12", u"5", u"expected ="}));
    }
    // Spelled out in full for one kind, because the table above would not notice a wrong wording
    // or a misplaced argument in the string itself.
    ConfigReloadFailure syntax{ConfigReloadFailureKind::Invalid, u"C:\\cfg\\config.toml", false, 12, 5, "expected ="};
    EXPECT_EQ(ConfigNotReloadedText(syntax),
              u"Your configuration file has an error at line 12, column 5:\n\nexpected =\n\nC:\\cfg\\config.toml\n\n"
              u"The configuration already running stays in effect. Fix the file, then choose Reload Config again.");
}

TEST(ConfigNoticeTexts, VirtualKeyDisplayNames) {
    // An empty answer means the system has no name, which leads to the hexadecimal form. The
    // answer for 0xAF is a trap: it would show up if the system were asked before the program's
    // own names.
    const SystemKeyNamer system = [](std::uint32_t vk) -> std::u16string {
        if (vk == 0x7B) return u"F12";
        if (vk == 0xAF) return u"should not be asked";
        return {};
    };
    const struct {
        std::uint32_t vk;
        std::u16string expected;
    } kRows[] = {
        {0xAF, u"Volume up"},   // string 834, not the system's name
        {0x5F, u"Sleep"},
        {0xB7, u"App 2"},
        {0x7B, u"F12"},         // the system's name
        {0xE8, u"0xE8"},        // no scan code, no name
        {0x07, u"0x07"},        // two digits at least
        {0x1FF, u"0x1FF"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.vk);
        EXPECT_EQ(VirtualKeyDisplayName(row.vk, system), row.expected);
    }
}

TEST(ConfigNoticeTexts, FailedHotkeysAreListedWithTheirModifiers) {
    const SystemKeyNamer system = [](std::uint32_t vk) -> std::u16string { return vk == 0x7B ? u"F12" : u""; };
    // The second number is the modifier mask. 0x1 | 0x4 gives Ctrl and Alt, 0x8 gives Win, and 0xF
    // adds Shift, which leaves 0x2 for it. The names come out in the fixed order Ctrl, Shift, Alt,
    // Win.
    const std::vector<FailedHotkey> failures{{0x7B, 0x1 | 0x4}, {0xAF, 0x8}, {0x41, 0xF}};
    EXPECT_EQ(HotkeyText(failures[0], system), u"Ctrl+Alt+F12");
    EXPECT_EQ(HotkeyText(failures[1], system), u"Win+Volume up");
    EXPECT_EQ(HotkeyText(failures[2], system), u"Ctrl+Shift+Alt+Win+0x41");
    EXPECT_EQ(HotkeyRegistrationFailuresText(failures, system),
              base::FormatMessageText(English(StringId::HotkeyRegistrationFailedText),
                                      {u"3", u"Ctrl+Alt+F12\nWin+Volume up\nCtrl+Shift+Alt+Win+0x41"}));
}

TEST(ConfigNoticeTexts, TwelveRemovedReferencesShowTenAndTheRestCounted) {
    std::vector<std::string> references;
    for (int i = 0; i < 12; ++i) references.push_back("application_groups['g" + std::to_string(i) + "']");
    references[0] = "application_groups['Grüße']";  // non-ASCII letters stay intact
    std::u16string lines = u"application_groups['Grüße']";
    // Adding i to the character '0' gives one digit, enough here because the shown entries end at
    // g9.
    for (int i = 1; i < 10; ++i) lines += u"\napplication_groups['g" + std::u16string(1, char16_t(u'0' + i)) + u"']";
    // Twelve references less the ten shown leave 2, while the first argument below still gives the
    // full count of 12.
    lines += u"\n...and 2 more";
    EXPECT_EQ(RemovedProfileReferencesText(references),
              base::FormatMessageText(English(StringId::RemovedProfileReferencesText), {u"12", lines}));
}

TEST(ConfigNoticeTexts, TheSizeLimitsOfTheConfigurationWindow) {
    // The limit itself is still accepted: 8'388'608 bytes (8 MiB) pass and one more is too large.
    // A protected file may be 64 bytes longer, so 8'388'609 passes there and 8'388'673 does not.
    const struct {
        std::uint64_t bytes;
        bool protectedFile;
        bool tooLarge;
    } kRows[] = {
        {8'388'608, false, false}, {8'388'609, false, true}, {8'388'672, true, false},
        {8'388'673, true, true},   {8'388'609, true, false}, {0, false, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(config::ExceedsConfigWindowLimit(row.bytes, row.protectedFile), row.tooLarge);
    }
}

}  // namespace
}  // namespace vn::app
