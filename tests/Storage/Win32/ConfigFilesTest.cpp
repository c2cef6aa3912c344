// The configuration store's files for real: loading with the size cap and the status rule, the redirect
// stub, moving broken files aside and the two swaps of the load-failure flow.
#include "Storage/Win32/ConfigFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>

#include "Base/Text/Utf.h"
#include "Storage/ConfigPaths.h"
#include "Storage/ProtectedFileMagic.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"
#include "FileTestSupport.h"
#include "Harness/ProgramHarness.h"

namespace vn::config {
namespace {

using testing::FilesStartingWith;
using testing::HeldFile;
using testing::U16;
using vn::testing::TemporaryFolder;

// Comparing paths as UTF-8 makes a mismatch print as readable text.
std::string Narrow(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// A valid configuration of exactly `size` bytes: comment lines.
std::string CommentsOfSize(std::size_t size) {
    std::string text;
    text.reserve(size);
    // A line is 63 bytes: "# ", 60 letters and the line break.
    const std::string line = "# " + std::string(60, 'x') + "\n";
    while (text.size() + line.size() <= size) text += line;
    // Fills the 0 to 62 bytes that no whole line fits into. The filler starts a line of its own
    // and begins with '#', so it is a comment as well. For 64 MiB (67108864 bytes) that is 1065220
    // lines and 4 bytes of filler; for one byte more, 5.
    text.append(size - text.size(), '#');
    return text;
}

TEST(ConfigFiles, LoadingReportsMissingEmptyBrokenLockedAndOversizedFiles) {
    const struct {
        // The name is shown when a row fails, and "syntax error" also selects the check of the
        // line number below.
        const char* name;
        std::optional<std::string> contents;  // nothing: no file
        bool locked;
        bool folder;
        ConfigLoadStatus status;
        // Tells a file that could not be opened from one that was read and then rejected: a syntax
        // error and an oversized file are Failed with this flag false.
        bool openFailed;
        // Left empty where the text is not compared; the syntax error row gives a message no check
        // here.
        std::string message;
        std::string rendererPlugin;
    } kRows[] = {
        {"missing", std::nullopt, false, false, ConfigLoadStatus::Defaults, false, "", ""},
        {"empty", std::string(), false, false, ConfigLoadStatus::Defaults, false, "", ""},
        {"comments only", "# later\n", false, false, ConfigLoadStatus::Loaded, false, "", ""},
        {"a setting", "renderer_plugin = 'styles'\n", false, false, ConfigLoadStatus::Loaded, false, "", "styles"},
        {"syntax error", "a = 1\nb = 2\nc = = 3\n", false, false, ConfigLoadStatus::Failed, false, "", ""},
        {"locked by another program", "renderer_plugin = 'styles'\n", true, false, ConfigLoadStatus::Failed, true,
         "could not open the file for reading", ""},
        {"a folder of that name", std::nullopt, false, true, ConfigLoadStatus::Failed, true,
         "could not open the file for reading", ""},
        {"exactly 64 MiB", CommentsOfSize(kMaxConfigFileBytes), false, false, ConfigLoadStatus::Loaded, false, "", ""},
        {"one byte more", CommentsOfSize(kMaxConfigFileBytes + 1), false, false, ConfigLoadStatus::Failed, false,
         TooLargeMessage(), ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        if (row.contents) {
            ASSERT_TRUE(folder.WriteFile(L"config.toml", *row.contents));
        }
        if (row.folder) {
            ASSERT_TRUE(::CreateDirectoryW(folder.File(L"config.toml").c_str(), nullptr));
        }
        // Taken after the file is written, since a handle that shares nothing would keep the test
        // itself from writing it. The optional leaves the other rows without a lock.
        std::optional<HeldFile> held;
        if (row.locked) held.emplace(folder.File(L"config.toml"), HeldFile::Sharing::None);

        Settings settings;
        // Every row expects a value other than this one, so the loader has to clear settings left
        // from before even when it fails or finds no file.
        settings.renderer_plugin = "left over";
        const ConfigLoadResult result = LoadConfigFile(U16(folder.File(L"config.toml")), settings);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.openFailed, row.openFailed);
        if (!row.message.empty()) {
            EXPECT_EQ(result.message, row.message);
        }
        if (std::string_view(row.name) == "syntax error") {
            // The broken assignment `c = = 3` stands on the third line, after two valid ones;
            // lines count from 1.
            EXPECT_EQ(result.line, 3u);
        }
        EXPECT_EQ(settings.renderer_plugin, row.rendererPlugin);
        // The lock has to go before the file is read back, as it shares no reading.
        held.reset();
        if (row.contents) {
            EXPECT_EQ(folder.ReadFile(L"config.toml"), *row.contents);  // loading never writes
        }
    }
}

// A configuration whose status cannot be read is not a missing one: the load fails, so that start-up
// never writes a default configuration in its place.
TEST(ConfigFiles, AStatusThatCannotBeReadIsAFailureNotAMissingFile) {
    TemporaryFolder folder;
    // A host that cannot be reached, a file name with '?' and a folder name with '|', both
    // characters Windows does not allow in names. For none of them can the status query say that
    // the file is absent.
    const std::wstring kPaths[] = {L"\\\\unreachable-host\\share\\config.toml", folder.File(L"con?fig.toml"),
                                   folder.File(L"a|b\\config.toml")};
    for (const std::wstring& path : kPaths) {
        SCOPED_TRACE(Narrow(U16(path)));
        Settings settings;
        const ConfigLoadResult load = LoadConfigFile(U16(path), settings);
        EXPECT_EQ(load.status, ConfigLoadStatus::Failed);
        EXPECT_TRUE(load.openFailed);
        // `rfind` with position 0 tests for a prefix. The error number after it differs between
        // the three paths, so it is left out of the comparison.
        EXPECT_EQ(load.message.rfind("could not query the file's status (Windows error ", 0), 0u) << load.message;
        // The stub reader must fail likewise; NotAStub would let a caller go on as if there were
        // no redirect.
        EXPECT_EQ(ReadConfigRedirect(U16(path)).status, ConfigRedirectStatus::Failed);
    }
}

TEST(ConfigFiles, StubsAreReadFromDiskAndRelativeTargetsResolvedBesideThem) {
    TemporaryFolder folder;
    const std::u16string stub = U16(folder.File(L"config.toml"));
    const struct {
        const char* name;
        std::optional<std::string> contents;
        bool locked;
        ConfigRedirectStatus status;
        std::u16string target;
    } kRows[] = {
        {"no file", std::nullopt, false, ConfigRedirectStatus::NotAStub, u""},
        {"ordinary configuration", "renderer_plugin = 'x'\n", false, ConfigRedirectStatus::NotAStub, u""},
        {"absolute target", BuildRedirectStubText(u"D:\\cfg\\main.toml"), false, ConfigRedirectStatus::Stub,
         u"D:\\cfg\\main.toml"},
        {"relative target", BuildRedirectStubText(u"sub\\..\\other\\main.toml"), false, ConfigRedirectStatus::Stub,
         U16(folder.File(L"other\\main.toml"))},
        {"locked stub", BuildRedirectStubText(u"D:\\cfg\\main.toml"), true, ConfigRedirectStatus::Failed, u""},
        {"not TOML", "[config_location\n", false, ConfigRedirectStatus::Failed, u""},
    };
    // All rows use the same path, so the file of the row before is deleted first. The lock of a
    // row ends with its pass through the loop, before that deletion.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ::DeleteFileW(folder.File(L"config.toml").c_str());
        if (row.contents) {
            ASSERT_TRUE(folder.WriteFile(L"config.toml", *row.contents));
        }
        std::optional<HeldFile> held;
        if (row.locked) held.emplace(folder.File(L"config.toml"), HeldFile::Sharing::None);
        const ConfigRedirect redirect = ReadConfigRedirect(stub);
        EXPECT_EQ(redirect.status, row.status);
        // The relative row shows both steps: `sub\..\other\main.toml` is joined to the stub's
        // folder and then normalized to `other\main.toml` there. No folder `sub` exists, so the
        // result cannot depend on one. Rows that are not a readable stub expect an empty target.
        EXPECT_EQ(Narrow(redirect.targetPath), Narrow(row.target));
        // A locked stub fails at opening, while the "not TOML" row fails with the same status; the
        // flag and message are checked for the lock alone.
        if (row.locked) {
            EXPECT_TRUE(redirect.openFailed);
            EXPECT_EQ(redirect.message, "could not open the file for reading");
        }
    }
    // The last row left its invalid text behind, so the stub is written here over a file that does
    // not parse.
    EXPECT_TRUE(WriteConfigRedirectStub(stub, u"E:\\elsewhere\\config.toml"));
    EXPECT_EQ(Narrow(ReadConfigRedirect(stub).targetPath), "E:\\elsewhere\\config.toml");
}

TEST(ConfigFiles, BrokenFilesAreMovedAsideUnderStampedNamesThatNeverReplaceEachOther) {
    TemporaryFolder folder;
    EXPECT_EQ(MoveBrokenConfigAside(U16(folder.File(L"config.toml"))), std::nullopt);  // nothing to move
    // The stamp is eight digits, a dash and six digits, with an optional counter before ".bak" for
    // names that would otherwise collide.
    const std::wregex kName(LR"(config\.toml\.broken-\d{8}-\d{6}(-\d+)?\.bak)");
    std::vector<std::u16string> moved;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The number in the contents ties every moved file to its pass, so a later move that
        // replaced an earlier one would show.
        ASSERT_TRUE(folder.WriteFile(L"config.toml", "broken " + std::to_string(i) + " = [\n"));
        const std::optional<std::u16string> aside = MoveBrokenConfigAside(U16(folder.File(L"config.toml")));
        ASSERT_TRUE(aside.has_value());
        moved.push_back(*aside);
        const std::wstring name = base::ToWide(FileNamePart(*aside));
        EXPECT_TRUE(std::regex_match(name, kName)) << Narrow(*aside);
        EXPECT_EQ(folder.ReadFile(name), "broken " + std::to_string(i) + " = [\n");  // contents kept
    }
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"config.toml.broken-").size(), 3u);
    // The prefix also matches the three moved files, so a count of three means that config.toml
    // itself is gone.
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"config.toml").size(), 3u);  // the original name is free
    // Within one second the second name carries "-2": same stamp, never the same name.
    if (moved[0].substr(0, moved[0].size() - 4) == moved[1].substr(0, moved[0].size() - 4)) {
        // Cutting four units removes ".bak". With a first name of `X.bak`, the comparison finds
        // `X` at the start of the second name and expects `X-2.bak`. When the clock moved on to
        // the next second between the two moves, the stamps differ and there is nothing to check.
        EXPECT_EQ(moved[1], moved[0].substr(0, moved[0].size() - 4) + u"-2.bak");
    }
}

TEST(ConfigFiles, StartingOverMovesTheBrokenFileAsideAndReportsWhereItWent) {
    TemporaryFolder folder;
    const std::u16string path = U16(folder.File(L"config.toml"));
    Settings fresh;
    fresh.renderer_plugin = "fresh";

    // Nothing there yet: written, nothing moved.
    ReplaceConfigResult result = ReplaceConfigWithSettings(path, fresh);
    EXPECT_EQ(result.outcome, ReplaceConfigOutcome::Written);
    EXPECT_TRUE(result.backupPath.empty());

    // Written over the valid file of the first step, so the path now holds text that does not
    // parse.
    ASSERT_TRUE(folder.WriteFile(L"config.toml", "this is = = broken\n"));
    result = ReplaceConfigWithSettings(path, fresh);
    EXPECT_EQ(result.outcome, ReplaceConfigOutcome::Written);
    ASSERT_FALSE(result.backupPath.empty());
    // The backup must hold the broken text byte for byte, since it is the user's one remaining
    // copy once the path has new contents.
    EXPECT_EQ(folder.ReadFile(base::ToWide(FileNamePart(result.backupPath))), "this is = = broken\n");
    EXPECT_EQ(folder.ReadFile(L"config.toml"), SerializeConfig(fresh));

    // A file another program holds without delete sharing cannot be moved: nothing changes.
    ASSERT_TRUE(folder.WriteFile(L"config.toml", "held = = broken\n"));
    {
        // Sharing reads and writes but not deletion is enough to block the move, because Windows
        // asks for delete access to rename a file.
        HeldFile held(folder.File(L"config.toml"), HeldFile::Sharing::ReadWrite);
        ASSERT_TRUE(held.Held());
        result = ReplaceConfigWithSettings(path, fresh);
        EXPECT_EQ(result.outcome, ReplaceConfigOutcome::MoveAsideFailed);
    }
    // The new settings must not be written when the move fails, or the text that could not be
    // backed up would be lost.
    EXPECT_EQ(folder.ReadFile(L"config.toml"), "held = = broken\n");
    // The one backup is that of the successful replacement before; the failed attempt added none.
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"config.toml.broken-").size(), 1u);
}

TEST(ConfigFiles, RedirectingMovesAnOrdinaryFileAsideButRewritesAStubInPlace) {
    TemporaryFolder folder;
    const std::u16string path = U16(folder.File(L"config.toml"));
    ASSERT_TRUE(folder.WriteFile(L"chosen.toml", "renderer_plugin = 'chosen'\n"));
    ASSERT_TRUE(folder.WriteFile(L"config.toml", "renderer_plugin = 'local'\n"));

    // The rows run in order on one folder and build on each other. The first two must leave the
    // ordinary file alone, the third turns it into a stub, and the fourth then finds that stub.
    const struct {
        const char* name;
        std::u16string target;
        RedirectConfigOutcome outcome;
        // True for the one row that meets a user's own settings. A stub holds just a location, so
        // it is rewritten without a backup.
        bool movedAside;
    } kRows[] = {
        {"the file itself", path, RedirectConfigOutcome::SameFile, false},
        {"the file itself, written differently", U16(folder.File(L".\\config.toml")), RedirectConfigOutcome::SameFile,
         false},
        {"over an ordinary file", U16(folder.File(L"chosen.toml")), RedirectConfigOutcome::StubWritten, true},
        {"over a stub", U16(folder.File(L"other.toml")), RedirectConfigOutcome::StubWritten, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Pointing a file at itself has to be refused, also when it is spelled with `.\`, since
        // the stub would replace the very settings it refers to. The target other.toml is not
        // created anywhere in this test: a stub can be written for a file that does not exist yet.
        const RedirectConfigResult result = RedirectConfigToFile(path, row.target);
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(!result.backupPath.empty(), row.movedAside);
        if (row.outcome == RedirectConfigOutcome::StubWritten) {
            EXPECT_EQ(Narrow(ReadConfigRedirect(path).targetPath), Narrow(row.target));
        }
    }
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"config.toml.broken-").size(), 1u);
    // The single backup holds the original local settings, which shows that it came from the third
    // row and not from the stub rewritten in the fourth.
    EXPECT_EQ(folder.ReadFile(FilesStartingWith(folder.Path(), L"config.toml.broken-")[0]), "renderer_plugin = 'local'\n");
}

TEST(ConfigFiles, ProtectedFilesAreRecognisedByTheirFirstBytes) {
    TemporaryFolder folder;
    // The length is passed explicitly, so the copy does not depend on the bytes being free of
    // zeros or ending in one.
    const std::string magic(reinterpret_cast<const char*>(kProtectedFileMagic.data()), kProtectedFileMagic.size());
    const struct {
        const char* name;
        std::optional<std::string> contents;
        bool isProtected;
    } kRows[] = {
        {"magic and more", magic + std::string(100, '\x01'), true},
        {"magic alone", magic, true},
        {"seven bytes of it", magic.substr(0, 7), false},
        {"plain TOML", "renderer_plugin = 'x'\n", false},
        {"no file", std::nullopt, false},
    };
    // The whole mark is required: with nothing after it the file still counts as protected, while
    // its first seven bytes alone do not. As above, the previous row's file is deleted first
    // because the path is shared.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ::DeleteFileW(folder.File(L"config.toml").c_str());
        if (row.contents) {
            ASSERT_TRUE(folder.WriteFile(L"config.toml", *row.contents));
        }
        EXPECT_EQ(IsProtectedFile(U16(folder.File(L"config.toml"))), row.isProtected);
    }
    // A writer asks once and goes by the answer; a file it cannot read just now may be protected.
    ASSERT_TRUE(folder.WriteFile(L"config.toml", "renderer_plugin = 'x'\n"));
    EXPECT_EQ(ProbeFileProtection(U16(folder.File(L"config.toml"))), FileProtection::Plain);
    // An absent file counts as Plain: there is no protected content that a write could destroy.
    EXPECT_EQ(ProbeFileProtection(U16(folder.File(L"absent.toml"))), FileProtection::Plain);
    {
        HeldFile held(folder.File(L"config.toml"), HeldFile::Sharing::None);
        ASSERT_TRUE(held.Held());
        // A file that exists but cannot be opened gives Unknown, which a writer must not treat as
        // Plain.
        EXPECT_EQ(ProbeFileProtection(U16(folder.File(L"config.toml"))), FileProtection::Unknown);
        // The yes-or-no form answers false in the same situation, so its false covers both "not
        // protected" and "could not be read". Code about to overwrite a file needs the three-way
        // answer.
        EXPECT_FALSE(IsProtectedFile(U16(folder.File(L"config.toml"))));
    }
    ASSERT_TRUE(folder.WriteFile(L"config.toml", magic));
    EXPECT_EQ(ProbeFileProtection(U16(folder.File(L"config.toml"))), FileProtection::Protected);
    // A protected file handed to the plain loader fails as invalid text, and stays as it is.
    ASSERT_TRUE(folder.WriteFile(L"config.toml", magic + "ciphertext"));
    Settings settings;
    EXPECT_EQ(LoadConfigFile(U16(folder.File(L"config.toml")), settings).status, ConfigLoadStatus::Failed);
}

TEST(ConfigFiles, SavingWritesTheWholeFile) {
    TemporaryFolder folder;
    Settings settings;
    settings.renderer_plugin = "saved";
    // Nothing here creates the folder `new`, so saving has to make the missing parent folder
    // itself.
    EXPECT_TRUE(SaveConfigFile(U16(folder.File(L"new\\config.toml")), settings));
    EXPECT_EQ(folder.ReadFile(L"new\\config.toml"), SerializeConfig(settings));
}

// A new configuration is written only where no file is by then: a file that appeared meanwhile (another
// program's save) is never replaced. And nothing is written that the next start could not read.
TEST(ConfigFiles, ANewConfigurationNeverReplacesAFileAndNoWriteExceedsTheReadCap) {
    TemporaryFolder folder;
    const std::u16string path = U16(folder.File(L"config.toml"));
    EXPECT_TRUE(WriteConfigText(path, "first = 1\n", ConfigWriteMode::CreateNew));
    // CreateNew fails once the path is taken, and the text of the first write must survive.
    EXPECT_FALSE(WriteConfigText(path, "second = 2\n", ConfigWriteMode::CreateNew));
    EXPECT_EQ(folder.ReadFile(L"config.toml"), "first = 1\n");
    // One byte over the cap is refused before the existing file is touched: the next line still
    // finds the first text.
    EXPECT_FALSE(WriteConfigText(path, std::string(kMaxConfigFileBytes + 1, '#')));
    EXPECT_EQ(folder.ReadFile(L"config.toml"), "first = 1\n");
    // Without a mode argument an existing file is replaced, so the refusal of the second write
    // above came from CreateNew and not from the path.
    EXPECT_TRUE(WriteConfigText(path, "third = 3\n"));
    EXPECT_EQ(folder.ReadFile(L"config.toml"), "third = 3\n");
    // The exact list shows that neither the refused writes nor the replacing one left a temporary
    // file or a backup.
    EXPECT_EQ(FilesStartingWith(folder.Path(), L"config.toml"), std::vector<std::wstring>{L"config.toml"});
}

// Start-up deletes the temporary files of writes killed part-way, and only those: a file of the same
// form written after this process started (a write under way) and other files stay.
TEST(ConfigFiles, LeftoverTemporaryFilesOfKilledWritesAreSwept) {
    TemporaryFolder folder;
    // Writes the file and, for an old one, sets its last-write time back to before this process
    // started. A fresh file keeps its current time and so looks like a write under way. The fatal
    // assertions in here leave just the lambda, not the whole test.
    const auto writeAged = [&folder](const wchar_t* name, bool old) {
        ASSERT_TRUE(folder.WriteFile(name, "partial"));
        if (!old) return;
        // Access to the attributes is all that setting the time needs; the contents are not opened
        // for writing.
        HANDLE file = ::CreateFileW(folder.File(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The third field is the day of the week, which the conversion ignores; the fourth is the
        // day of the month and the fifth the hour.
        SYSTEMTIME longAgo{2001, 1, 1, 1, 12, 0, 0, 0};
        FILETIME stamp{};
        ::SystemTimeToFileTime(&longAgo, &stamp);
        // Creation and access time stay as they are. The file was created just now, so the sweep
        // can see its age only in the last-write time.
        EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &stamp));
        ::CloseHandle(file);
    };
    writeAged(L"config.toml.4242-0.write-tmp", true);
    writeAged(L"storage.toml.17-3.write-tmp", true);
    writeAged(L"config.toml.4242-1.write-tmp", false);
    // Old, with the right ending, but without the process and counter numbers in front of it: age
    // and ending alone do not make a file a leftover.
    writeAged(L"notes.write-tmp", true);
    writeAged(L"config.toml", true);
    // A session's snapshot a crash left goes too; one of this run, and a protected file moved aside, stay.
    writeAged(L"config.toml.{0F8FAD5B-D9CB-469F-A165-70867728950E}.bak", true);
    writeAged(L"config.toml.{1F8FAD5B-D9CB-469F-A165-70867728950E}.bak", false);
    writeAged(L"config.toml.encrypted-2001-01-01 12-00-00.bak", true);
    // The three are the old config.toml and storage.toml temporaries and the old snapshot with a
    // GUID in its name. Everything else is either too new or of another form.
    EXPECT_EQ(SweepLeftoverTemporaryFiles(U16(folder.Path())), 3u);
    EXPECT_EQ(FilesStartingWith(folder.Path(), L""),
              (std::vector<std::wstring>{L"config.toml", L"config.toml.4242-1.write-tmp", L"config.toml.encrypted-2001-01-01 12-00-00.bak",
                                         L"config.toml.{1F8FAD5B-D9CB-469F-A165-70867728950E}.bak", L"notes.write-tmp"}));
    // A folder that does not exist is no error; there is just nothing to delete.
    EXPECT_EQ(SweepLeftoverTemporaryFiles(U16(folder.File(L"no such folder"))), 0u);
}

// config.toml itself stays under the limit of ordinary paths, but its temporary and moved-aside names pass
// it; each reaches Windows in the "\\?\" form, so saving and moving aside work as they do for short paths.
TEST(ConfigFiles, AConfigurationNearThePathLimitIsSavedReadBackAndMovedAside) {
    TemporaryFolder folder;
    // Short enough for config.toml to be used without a prefix, yet so close to the limit that the
    // longer names made from it pass it.
    constexpr std::size_t kUnits = 250;
    const std::wstring tail = L"\\config.toml";
    // 40 units with the backslash. The loop adds such levels while at least two units remain for
    // the last folder, a backslash and one letter.
    const std::wstring level = L"\\" + std::wstring(39, L'd');
    std::wstring deep = folder.Path();
    while (deep.size() + level.size() + 2 + tail.size() <= kUnits) deep += level;
    // Fills the path to exactly 250 units, 12 of them the tail. With a temporary folder of 60
    // units the loop stops at 220, and 250 - 12 - 220 - 1 gives 17 letters. The starting folder
    // must not be longer than 236 units, or no letter is left for this level.
    deep += L"\\" + std::wstring(kUnits - tail.size() - deep.size() - 1, L'e');  // the last folder fills up
    const std::u16string path = U16(deep + tail);
    ASSERT_EQ(path.size(), kUnits);
    // Computed here just to measure it: the process id, the counter and the ending lengthen the
    // path enough to cross the limit.
    const std::u16string temporary = AtomicTemporaryName(path, ::GetCurrentProcessId(), PeekAtomicWriteCounter());
    ASSERT_GT(temporary.size(), kLongestPlainPath);
    EXPECT_EQ(Win32Path(temporary), L"\\\\?\\" + base::ToWide(temporary));
    // A path within the limit comes back without the prefix, so ordinary paths reach Windows as
    // they are.
    EXPECT_EQ(Win32Path(path), deep + tail);

    Settings settings;
    for (const char* plugin : {"first", "second"}) {  // a new file, then one replaced
        SCOPED_TRACE(plugin);
        settings.renderer_plugin = plugin;
        // The first pass must also create the nested folders, which nothing above has made.
        ASSERT_TRUE(SaveConfigFile(path, settings));
        Settings loaded;
        EXPECT_EQ(LoadConfigFile(path, loaded).status, ConfigLoadStatus::Loaded);
        EXPECT_EQ(loaded.renderer_plugin, plugin);
        EXPECT_EQ(FilesStartingWith(deep, L""), std::vector<std::wstring>{L"config.toml"});  // no ".write-tmp"
    }

    const std::optional<std::u16string> aside = MoveBrokenConfigAside(path);
    ASSERT_TRUE(aside.has_value());
    ASSERT_GT(aside->size(), kLongestPlainPath);
    // Missing, not an unreadable status, is the proof that the original name is free again.
    EXPECT_EQ(ProbeFile(path).state, FileProbeState::Missing);
    EXPECT_EQ(FilesStartingWith(deep, L""), std::vector<std::wstring>{base::ToWide(FileNamePart(*aside))});
    const std::wstring extendedAside = Win32Path(*aside);
    EXPECT_EQ(extendedAside, L"\\\\?\\" + base::ToWide(*aside));
    // `settings` still holds "second" from the last pass of the loop, so this compares the moved
    // file with the version saved last.
    EXPECT_EQ(ReadWholeFile(*aside, kMaxConfigFileBytes).bytes, SerializeConfig(settings));
    // The folder is removed with ordinary paths; the long names go here, in the form that always works.
    EXPECT_TRUE(::DeleteFileW(extendedAside.c_str()));

    // The prefix turns Windows' own normalization off (a "\\?\" path holding "/" or ".." is an invalid
    // name), so a long path spelled that way works only because it was normalized first.
    const std::wstring name(30, L'n');
    // `deep` is 238 units, so this spelling is 238 + 10 + 30 = 278 units. Normalized, `/./sub/../`
    // shrinks to one backslash and 269 remain.
    const std::u16string spelled = U16(deep + L"/./sub/../" + name);
    ASSERT_GT(spelled.size(), kLongestPlainPath);
    EXPECT_TRUE(SaveConfigFile(spelled, settings));
    // The file lands directly in the deep folder under its plain name, so the `.` and `..` parts
    // were resolved before the prefix was added.
    EXPECT_EQ(FilesStartingWith(deep, L""), std::vector<std::wstring>{name});
    EXPECT_TRUE(::DeleteFileW(Win32Path(spelled).c_str()));
}

}  // namespace
}  // namespace vn::config
