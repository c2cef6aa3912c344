// The desktop links' rules over a registry and a file system held in memory, and recording dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Shell/DesktopIntegration.h"
#include "Base/Text/Utf.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

// A value with isText false stands for any type other than REG_SZ. Its text may be filled in, but
// Read does not hand it out.
struct FakeValue {
    std::u16string text;
    bool isText = true;
};

// Values by (key, name); a text longer than the read's byte budget reads as TooLong, as Windows does.
class FakeRegistry final : public IUserRegistry {
public:
    // Lookups compare the exact spelling, unlike the Windows registry, which ignores case, so
    // tests should use the program's own key and name constants.
    std::map<std::pair<std::u16string, std::u16string>, FakeValue> values;
    // When false, reads and writes fail. Delete and Value do not look at it.
    bool keyOpens = true;
    bool writeFails = false;
    // Names of all delete requests, including those that found no value, so a test can tell
    // "nothing was deleted" from "nothing was there".
    std::vector<std::u16string> deleted;

    RegistryRead Read(std::u16string_view key, std::u16string_view name, std::size_t maxBytes) override {
        RegistryRead read;
        if (!keyOpens) {
            read.status = RegistryReadStatus::KeyUnavailable;
            return read;
        }
        const auto found = values.find({std::u16string(key), std::u16string(name)});
        if (found == values.end()) {
            read.status = RegistryReadStatus::Missing;
            return read;
        }
        // Counts two bytes a character plus the terminator: "styles" needs (6 + 1) * 2 = 14 bytes,
        // 300 characters need 602. The size is tested before the type, so an overlong value of
        // another type also reads as TooLong.
        if ((found->second.text.size() + 1) * 2 > maxBytes) {
            read.status = RegistryReadStatus::TooLong;
            return read;
        }
        read.status = RegistryReadStatus::Read;
        read.isText = found->second.isText;
        if (read.isText) read.text = found->second.text;
        return read;
    }
    bool WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) override {
        if (!keyOpens || writeFails) return false;
        // Replaces the whole value, type included, so a value that was not text becomes text.
        values[{std::u16string(key), std::u16string(name)}] = {std::u16string(text), true};
        return true;
    }
    bool Delete(std::u16string_view key, std::u16string_view name) override {
        deleted.emplace_back(name);
        return values.erase({std::u16string(key), std::u16string(name)}) == 1;
    }
    // Lets a test see what is stored without going through Read, and so without a byte budget or
    // the key's state.
    std::optional<FakeValue> Value(std::u16string_view key, std::u16string_view name) const {
        const auto found = values.find({std::u16string(key), std::u16string(name)});
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
};

class FakeFiles final : public IPathProbe {
public:
    std::map<std::u16string, PathKind> entries;
    PathKind Probe(std::u16string_view path) override {
        const auto found = entries.find(std::u16string(path));
        // A path that was not entered counts as missing, so a test lists only what should exist.
        return found == entries.end() ? PathKind::Missing : found->second;
    }
};

constexpr std::u16string_view kModule = u"C:\\Tools\\Vantrel\\Vantrel.exe";

// A quoted command gives what lies between the quotes, or everything after the first quote if it
// is never closed. An unquoted one ends at the first space, so a leading space gives an empty
// path.
TEST(DesktopIntegration, ExtractProgramPath) {
    const struct {
        const char16_t* command;
        const char16_t* program;
    } rows[] = {
        {u"", u""},
        {u"\"C:\\Program Files\\Vantrel\\Vantrel.exe\" --tray", u"C:\\Program Files\\Vantrel\\Vantrel.exe"},
        {u"\"C:\\No Close\\Vantrel.exe", u"C:\\No Close\\Vantrel.exe"},
        {u"\"\" rest", u""},
        {u"C:\\Tools\\Vantrel.exe --tray", u"C:\\Tools\\Vantrel.exe"},
        {u"C:\\Tools\\Vantrel.exe", u"C:\\Tools\\Vantrel.exe"},
        {u" leading", u""},
    };
    // The command is converted to UTF-8 for the failure message, since a narrow stream does not
    // print UTF-16 text.
    for (const auto& row : rows) EXPECT_EQ(ExtractProgramPath(row.command), row.program) << base::Utf16ToUtf8(row.command);
}

// What counts is whether the named program is a file, not whether it is this one: an entry for
// another existing copy is kept with its arguments. A folder, an empty text, a value of another
// type or an overlong one is replaced.
TEST(DesktopIntegration, AutostartEntryIsRepairedOnlyWhenItNamesNoFile) {
    // The repaired entry is the quoted module path alone, so the old entry's --tray does not
    // survive.
    const std::u16string wanted = u"\"" + std::u16string(kModule) + u"\"";
    const struct {
        const char* name;
        std::optional<FakeValue> value;
        AutostartOutcome outcome;
        std::optional<std::u16string> after;
    } rows[] = {
        {"gone, with arguments", FakeValue{u"\"C:\\Old\\Vantrel.exe\" --tray"}, AutostartOutcome::Rewritten, wanted},
        {"another existing program", FakeValue{u"\"C:\\Other\\Vantrel.exe\" --tray"}, AutostartOutcome::Kept,
         u"\"C:\\Other\\Vantrel.exe\" --tray"},
        {"unquoted existing", FakeValue{u"C:\\Other\\Vantrel.exe --tray"}, AutostartOutcome::Kept,
         u"C:\\Other\\Vantrel.exe --tray"},
        {"a folder", FakeValue{u"C:\\Other"}, AutostartOutcome::Rewritten, wanted},
        {"not REG_SZ", FakeValue{u"\"C:\\Other\\Vantrel.exe\"", false}, AutostartOutcome::Rewritten, wanted},
        {"300 characters", FakeValue{std::u16string(300, u'x')}, AutostartOutcome::Rewritten, wanted},
        {"empty", FakeValue{u""}, AutostartOutcome::Rewritten, wanted},
        {"none", std::nullopt, AutostartOutcome::NoEntry, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRegistry registry;
        FakeFiles files;
        files.entries = {{u"C:\\Other\\Vantrel.exe", PathKind::File}, {u"C:\\Other", PathKind::Folder}};
        // Without a value nothing is stored, and the check must not create one: a user who never
        // switched autostart on stays without it.
        if (row.value) registry.values[{std::u16string(kRunKey), std::u16string(kAutostartValueName)}] = *row.value;
        EXPECT_EQ(RefreshAutostartEntry(registry, files, kModule), row.outcome);
        const std::optional<FakeValue> after = registry.Value(kRunKey, kAutostartValueName);
        // Must stop the test on a mismatch, because row.after is dereferenced below on the
        // strength of after having a value.
        ASSERT_EQ(after.has_value(), row.after.has_value());
        if (after) {
            EXPECT_EQ(after->text, *row.after);
            EXPECT_TRUE(after->isText);
        }
    }
    FakeRegistry registry;
    FakeFiles files;
    // The three calls share one broken entry and the hindrances add up. The entry has to survive
    // the first call for the second to reach RewriteFailed, and in the third writeFails is still
    // set, but the closed key is reported first.
    registry.values[{std::u16string(kRunKey), std::u16string(kAutostartValueName)}] = {u"gone.exe"};
    EXPECT_EQ(RefreshAutostartEntry(registry, files, u""), AutostartOutcome::NoModulePath);
    registry.writeFails = true;
    EXPECT_EQ(RefreshAutostartEntry(registry, files, kModule), AutostartOutcome::RewriteFailed);
    registry.keyOpens = false;
    EXPECT_EQ(RefreshAutostartEntry(registry, files, kModule), AutostartOutcome::NoRunKey);
}

// The value is removed whatever it holds, even when it is unknown, of the wrong type or too long,
// so that a choice takes effect at one start at most. Known words match without regard to case.
TEST(DesktopIntegration, FirstRunChoiceIsReadOnceAndRemoved) {
    const struct {
        const char* name;
        std::optional<FakeValue> value;
        FirstRunChoice choice;
        bool deleted;
    } rows[] = {
        {"styles", FakeValue{u"styles"}, FirstRunChoice::Styles, true},
        {"STYLES", FakeValue{u"STYLES"}, FirstRunChoice::Styles, true},
        {"Classic", FakeValue{u"Classic"}, FirstRunChoice::Classic, true},
        {"other text", FakeValue{u"modern"}, FirstRunChoice::None, true},
        {"REG_DWORD", FakeValue{u"", false}, FirstRunChoice::None, true},
        {"too long", FakeValue{u"styles" + std::u16string(40, u' ')}, FirstRunChoice::None, true},
        {"missing", std::nullopt, FirstRunChoice::None, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRegistry registry;
        if (row.value)
            registry.values[{std::u16string(kProgramKey), std::u16string(kFirstRunPresentationValueName)}] = *row.value;
        EXPECT_EQ(ReadFirstRunPresentationChoice(registry), row.choice);
        EXPECT_FALSE(registry.Value(kProgramKey, kFirstRunPresentationValueName).has_value());
        // The value is gone in the "missing" row too, so only this count shows that no delete was
        // attempted there.
        EXPECT_EQ(registry.deleted.size(), row.deleted ? 1u : 0u);
    }
    FakeRegistry closed;
    closed.keyOpens = false;
    EXPECT_EQ(ReadFirstRunPresentationChoice(closed), FirstRunChoice::None);
}

// The dialogs as the user answers them; a nested check stands for a posted one the dialog's loop ran.
class RecordingUi final : public IAutoHotkeyCheckUi {
public:
    std::int32_t answer = kAutoHotkeyLeaveAsIs;
    // Empty stands for a cancelled file picker.
    std::optional<std::u16string> picked;
    std::vector<std::u16string> dialogs;
    std::vector<std::u16string> stored;
    std::vector<std::u16string> lines;
    // Called while the dialog counts as open, before its answer is returned, so a test can start a
    // second check from inside the first.
    std::function<void()> whileShown;

    std::int32_t ShowNotFoundDialog(std::u16string_view path) override {
        // Recorded before the callback runs, so a dialog opened by a nested check would raise the
        // count as well.
        dialogs.emplace_back(path);
        if (whileShown) whileShown();
        return answer;
    }
    std::optional<std::u16string> BrowseForExecutable() override { return picked; }
    void StoreExecutablePath(std::u16string path) override { stored.push_back(std::move(path)); }
    void PrintSystemLine(std::u16string_view line) override { lines.emplace_back(line); }
};

// Any existing path is enough here, even a folder, unlike the autostart entry, which needs a file.
// If the path is missing, the dialog is shown once, and the line is printed unless a new path was
// picked. The "unused" pick checks that the picker's result plays no part when the user leaves
// things as they are.
TEST(DesktopIntegration, AutoHotkeyCheck) {
    const std::u16string line = u"AHK: AutoHotkey support is enabled, but the configured executable could not be found: ";
    const struct {
        const char* name;
        bool enabled;
        bool safeMode;
        const char16_t* path;
        std::int32_t answer;
        std::optional<std::u16string> picked;
        AutoHotkeyCheckOutcome outcome;
        std::size_t dialogs;
    } rows[] = {
        {"off", false, false, u"", kAutoHotkeyBrowse, std::nullopt, AutoHotkeyCheckOutcome::NotChecked, 0},
        {"safe mode", true, true, u"", kAutoHotkeyBrowse, std::nullopt, AutoHotkeyCheckOutcome::NotChecked, 0},
        {"file found", true, false, u"C:\\AHK\\AutoHotkey64.exe", kAutoHotkeyBrowse, std::nullopt,
         AutoHotkeyCheckOutcome::Found, 0},
        {"folder found", true, false, u"C:\\AHK", kAutoHotkeyBrowse, std::nullopt, AutoHotkeyCheckOutcome::Found, 0},
        {"empty, picked", true, false, u"", kAutoHotkeyBrowse, u"D:\\AutoHotkey64.exe",
         AutoHotkeyCheckOutcome::PathStored, 1},
        {"empty, picker cancelled", true, false, u"", kAutoHotkeyBrowse, std::nullopt, AutoHotkeyCheckOutcome::Reported, 1},
        {"gone, left as-is", true, false, u"C:\\Gone\\AutoHotkey64.exe", kAutoHotkeyLeaveAsIs, u"unused",
         AutoHotkeyCheckOutcome::Reported, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        config::Settings settings;
        settings.general.ahk_enabled = row.enabled;
        settings.general.ahk_executable_path = row.path;
        FakeFiles files;
        files.entries = {{u"C:\\AHK\\AutoHotkey64.exe", PathKind::File}, {u"C:\\AHK", PathKind::Folder}};
        RecordingUi ui;
        ui.answer = row.answer;
        ui.picked = row.picked;
        AutoHotkeyCheck check;
        EXPECT_EQ(check.Run(settings, row.safeMode, files, ui), row.outcome);
        EXPECT_EQ(ui.dialogs.size(), row.dialogs);
        if (row.outcome == AutoHotkeyCheckOutcome::PathStored) {
            EXPECT_EQ(ui.stored, std::vector{*row.picked});
        }
        // One line is expected for Reported and none otherwise. With an empty path the line simply
        // ends after the colon and space.
        const std::vector<std::u16string> lines =
            row.outcome == AutoHotkeyCheckOutcome::Reported ? std::vector{line + row.path} : std::vector<std::u16string>{};
        EXPECT_EQ(ui.lines, lines);
    }
}

TEST(DesktopIntegration, OneAutoHotkeyDialogAtATime) {
    config::Settings settings;
    settings.general.ahk_enabled = true;
    // Nothing is entered, so whatever path the settings hold counts as missing and the dialog
    // comes up.
    FakeFiles files;
    RecordingUi ui;
    AutoHotkeyCheck check;
    std::optional<AutoHotkeyCheckOutcome> nested;
    // Uses the same check object on purpose, since the busy state belongs to it. The nested run
    // must return at once, without a dialog of its own.
    ui.whileShown = [&] { nested = check.Run(settings, false, files, ui); };
    EXPECT_EQ(check.Run(settings, false, files, ui), AutoHotkeyCheckOutcome::Reported);
    EXPECT_EQ(nested, AutoHotkeyCheckOutcome::Busy);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    // Cleared so that the next run does not nest again. That run shows that the busy state ended
    // with the first dialog.
    ui.whileShown = nullptr;
    EXPECT_EQ(check.Run(settings, false, files, ui), AutoHotkeyCheckOutcome::Reported);  // free again
}

TEST(DesktopIntegration, AutoHotkeyLineIsCutTo1023Characters) {
    const std::u16string path(3000, u'p');
    const std::u16string line = AutoHotkeyNotFoundLine(path);
    EXPECT_EQ(line.size(), 1023u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix:
    // the cut takes the end of the path, not the beginning of the line.
    EXPECT_EQ(line.rfind(u"AHK: ", 0), 0u);
    // Percent signs in a path are copied as they are and not read as format directives.
    EXPECT_EQ(AutoHotkeyNotFoundLine(u"%s%d"),
              u"AHK: AutoHotkey support is enabled, but the configured executable could not be found: %s%d");
}

}  // namespace
}  // namespace vn::app
