// The text side of the configuration store: parsing config.toml with its report, the whole file written
// back, the redirect stub, and what the loaders decide from a file's status before reading it.
#include "Storage/ConfigStore.h"

#include <gtest/gtest.h>

#include "Base/Text/Utf.h"
#include "Settings/ConfigText.h"

namespace vn::config {
namespace {

// Comparing UTF-8 strings lets a failed expectation print readable paths, and SCOPED_TRACE can
// take the result directly.
std::string Narrow(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// Runs four texts through ParseConfigText, with the record and the flag preset to values that must
// not survive. The two good texts differ in the rewrite request: comments alone load as defaults
// and ask for the file to be written out, while the program's own output does not ask. If it did,
// loading a freshly written file would request yet another write.
TEST(ConfigStore, ParsingReportsStatusPositionAndRewriteRequest) {
    const struct {
        const char* name;
        std::string text;
        ConfigLoadStatus status;
        // Counts from 1, with 0 for a text that parsed. In the third row the doubled equals sign
        // comes after two line breaks, so the expected line is 3.
        std::uint32_t line;
        bool rewrite;
    } kRows[] = {
        {"comments only", "# nothing here yet\n# really\n", ConfigLoadStatus::Loaded, 0, true},
        {"the file as the program writes it", SerializeConfig(Settings{}), ConfigLoadStatus::Loaded, 0, false},
        {"syntax error on line 3", "renderer_plugin = 'a'\n\nrenderer_plugin = = 3\n", ConfigLoadStatus::Failed, 3, false},
        {"unterminated string", "renderer_plugin = 'a\n", ConfigLoadStatus::Failed, 1, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        Settings settings;
        // A non-default value makes the comparison with Settings{} fail if the parser leaves the
        // caller's record as it was, also after a syntax error.
        settings.renderer_plugin = "left over";
        // Starts as true so that the rows expecting false prove that the parser writes the flag,
        // even when it fails.
        bool rewrite = true;
        const ConfigLoadResult result = ParseConfigText(row.text, settings, u"C:\\cfg\\config.toml", &rewrite);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.line, row.line);
        EXPECT_EQ(result.rewriteRequested, row.rewrite);
        EXPECT_EQ(rewrite, row.rewrite);
        EXPECT_EQ(settings, Settings{});  // replaced whole, by the file's record or by defaults
        if (row.status == ConfigLoadStatus::Failed) {
            EXPECT_FALSE(result.parseErrorText.empty());
            EXPECT_GT(result.column, 0u);
            EXPECT_EQ(result.message, result.parseErrorText + " (line " + std::to_string(result.line) + ", column " +
                                          std::to_string(result.column) + ")");
            // openFailed is kept for files that could not be reached. A text that was read but
            // does not parse fails without it.
            EXPECT_FALSE(result.openFailed);
        } else {
            EXPECT_EQ(result.message, "");
        }
    }
}

// Issues raised while the record is filled do not turn a load into a failure: the status stays
// Loaded and renderer_plugin still gets 'styles'. The two global_events entries lead to two load
// issues, and the message joins their texts with "; ".
TEST(ConfigStore, ParsingFillsTheRecordAndJoinsIssueTextsInRaisingOrder) {
    Settings settings;
    const ConfigLoadResult result =
        ParseConfigText("renderer_plugin = 'styles'\n[[global_events]]\nenabled = true\n[[global_events]]\n", settings, u"");
    ASSERT_EQ(result.status, ConfigLoadStatus::Loaded);
    EXPECT_EQ(settings.renderer_plugin, "styles");
    // An assertion rather than an expectation, because elements 0 and 1 are read below.
    ASSERT_EQ(result.loadIssues.size(), 2u);
    EXPECT_TRUE(result.checkIssues.empty());
    EXPECT_EQ(result.message, FormatConfigIssue(result.loadIssues[0]) + "; " + FormatConfigIssue(result.loadIssues[1]));
}

TEST(ConfigStore, TheWrittenFileStartsWithItsHeaderAndReadsBackTheSameRecord) {
    Settings settings;
    settings.renderer_plugin = "renderer";
    // Non-default values in a plain field and in a keyed one. With defaults alone, a reader that
    // dropped both would still pass the comparison at the end.
    settings.renderer_styles = {{"renderer", 7}};
    const std::string text = SerializeConfig(settings);
    EXPECT_EQ(text.substr(0, kConfigHeaderComment.size()), kConfigHeaderComment);
    // Both functions must give the same text for a record, header included, so callers may use
    // either of them.
    EXPECT_EQ(text, FormatConfigText(settings));
    Settings read;
    const ConfigLoadResult result = ParseConfigText(text, read, u"");
    EXPECT_EQ(result.status, ConfigLoadStatus::Loaded);
    EXPECT_FALSE(result.rewriteRequested);
    EXPECT_EQ(read, settings);
}

// Only a file that is certainly absent is missing: anything else that stops the status query must not
// lead to a new default configuration written over the user's file.
TEST(ConfigStore, TheLoaderDecidesFromTheFileStatusBeforeReading) {
    // A probe lists its state, whether it is a folder, the size in bytes and the Windows error
    // code. Codes 2 and 3 come with Missing and lead to defaults, while 5, 32, 53 and 123 come
    // with Failed and stop the load.
    const struct {
        const char* name;
        FileProbe probe;
        std::optional<ConfigLoadStatus> early;  // nothing: the file is read
        // True where the status query itself failed. The oversized file also fails, but with false
        // here, because its status was obtained and its size is the reason.
        bool openFailed;
        // Tells a zero-byte file from an absent one. Both give Defaults with an empty message, so
        // a caller can't separate them by status.
        bool emptyFile = false;
    } kRows[] = {
        {"file not found", {FileProbeState::Missing, false, 0, 2}, ConfigLoadStatus::Defaults, false},
        {"folder not found", {FileProbeState::Missing, false, 0, 3}, ConfigLoadStatus::Defaults, false},
        {"access denied", {FileProbeState::Failed, false, 0, 5}, ConfigLoadStatus::Failed, true},
        {"sharing violation", {FileProbeState::Failed, false, 0, 32}, ConfigLoadStatus::Failed, true},
        {"network path unreachable", {FileProbeState::Failed, false, 0, 53}, ConfigLoadStatus::Failed, true},
        {"invalid name", {FileProbeState::Failed, false, 0, 123}, ConfigLoadStatus::Failed, true},
        {"empty file", {FileProbeState::Exists, false, 0, 0}, ConfigLoadStatus::Defaults, false, true},
        {"small file", {FileProbeState::Exists, false, 120, 0}, std::nullopt, false},
        {"exactly 64 MiB", {FileProbeState::Exists, false, kMaxConfigFileBytes, 0}, std::nullopt, false},
        {"one byte over 64 MiB", {FileProbeState::Exists, false, kMaxConfigFileBytes + 1, 0}, ConfigLoadStatus::Failed,
         false},
        {"a folder", {FileProbeState::Exists, true, 0, 0}, std::nullopt, false},
    };
    // The folder row has size 0 and still expects no early decision, so the rule for empty files
    // must not catch folders. The size limit is inclusive: 67,108,864 bytes go on to the read,
    // 67,108,865 fail.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::optional<ConfigLoadResult> early = LoadDecisionForProbe(row.probe);
        // Has to stop the test on a mismatch, since both optionals are dereferenced below.
        ASSERT_EQ(early.has_value(), row.early.has_value());
        if (!early) continue;
        EXPECT_EQ(early->status, *row.early);
        EXPECT_EQ(early->openFailed, row.openFailed);
        EXPECT_EQ(early->emptyFile, row.emptyFile);
        if (early->status == ConfigLoadStatus::Defaults) {
            EXPECT_EQ(early->message, "");
        }
    }
    // The error code is part of the text, so the user can tell a sharing violation (32) from
    // denied access (5).
    EXPECT_EQ(LoadDecisionForProbe({FileProbeState::Failed, false, 0, 32})->message,
              "could not query the file's status (Windows error 32)");
    EXPECT_EQ(LoadDecisionForProbe({FileProbeState::Exists, false, kMaxConfigFileBytes + 1, 0})->message,
              "the file is larger than 67,108,864 bytes (64 MiB), the most that is read as a configuration");
    // Of the four codes tried here, just 2 (file not found) and 3 (path not found) count as
    // absent. An error such as 21 must map to Failed, or a drive that is not ready would look like
    // a missing configuration.
    EXPECT_EQ(ProbeStateForError(2), FileProbeState::Missing);
    EXPECT_EQ(ProbeStateForError(3), FileProbeState::Missing);
    EXPECT_EQ(ProbeStateForError(5), FileProbeState::Failed);
    EXPECT_EQ(ProbeStateForError(21), FileProbeState::Failed);  // device not ready
}

// An editor or sync tool saving in place truncates the file and then writes it: a read in between gets
// fewer bytes than the status query reported, which must fail the load rather than run on defaults and
// write them over the text being saved.
TEST(ConfigStore, AReadShorterThanTheFileWasIsAFailureNotAnEmptyFile) {
    // The decision compares the bytes read with the size probed before. Fewer is a failure, even
    // by one byte (120 then 119), while equal or more is accepted, so a file that grew from 120 to
    // 4096 bytes in between still loads. Zero then zero is no failure either.
    const struct {
        std::uint64_t probed;
        std::uint64_t read;
        bool failed;
    } kRows[] = {{120, 120, false}, {120, 0, true}, {120, 119, true}, {120, 4096, false}, {0, 0, false}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.probed << " then " << row.read);
        const std::optional<ConfigLoadResult> decision =
            LoadDecisionAfterRead({FileProbeState::Exists, false, row.probed, 0}, row.read);
        ASSERT_EQ(decision.has_value(), row.failed);
        if (!decision) continue;
        EXPECT_EQ(decision->status, ConfigLoadStatus::Failed);
        EXPECT_EQ(decision->message, "the file changed while it was read");
    }
}

// The writers and the reader share one limit; the configuration window's own limit is far below it.
TEST(ConfigStore, TheProgramNeverWritesAConfigurationItWouldRefuseToRead) {
    // The writer's limit is inclusive like the reader's: a text of exactly kMaxConfigFileBytes
    // fits and one more character does not. The probe two lines below confirms that the reader
    // takes that same size.
    EXPECT_TRUE(FitsConfigFile(std::string(kMaxConfigFileBytes, '#')));
    EXPECT_FALSE(FitsConfigFile(std::string(kMaxConfigFileBytes + 1, '#')));
    EXPECT_FALSE(LoadDecisionForProbe({FileProbeState::Exists, false, kMaxConfigFileBytes, 0}).has_value());
    // A plain file may have up to 8,388,608 bytes (8 MiB). A protected one gets 64 bytes more, so
    // 8,388,672 still passes and 8,388,673 exceeds the limit.
    const struct {
        std::uint64_t size;
        bool protectedFile;
        bool exceeds;
    } kRows[] = {{8388608, false, false}, {8388609, false, true}, {8388672, true, false}, {8388673, true, true}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(ExceedsConfigWindowLimit(row.size, row.protectedFile), row.exceeds);
    }
}

// Uses the same probes as the configuration loader but answers another question. A missing or
// empty file is simply not a stub, whereas an unreadable status or an oversized file is a failure,
// because it stays unknown whether a redirect is there.
TEST(ConfigStore, TheStubReaderDecidesFromTheFileStatusBeforeReading) {
    const struct {
        const char* name;
        FileProbe probe;
        // No value means that the file has to be read and its text examined.
        std::optional<ConfigRedirectStatus> early;
    } kRows[] = {
        {"no file", {FileProbeState::Missing, false, 0, 2}, ConfigRedirectStatus::NotAStub},
        {"status unreadable", {FileProbeState::Failed, false, 0, 5}, ConfigRedirectStatus::Failed},
        {"empty file", {FileProbeState::Exists, false, 0, 0}, ConfigRedirectStatus::NotAStub},
        {"a file to read", {FileProbeState::Exists, false, 64, 0}, std::nullopt},
        {"over 64 MiB", {FileProbeState::Exists, false, kMaxConfigFileBytes + 1, 0}, ConfigRedirectStatus::Failed},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::optional<ConfigRedirect> early = RedirectDecisionForProbe(row.probe);
        ASSERT_EQ(early.has_value(), row.early.has_value());
        if (early) {
            EXPECT_EQ(early->status, *row.early);
        }
    }
}

// Every save looks at config.toml for a stub first; a text without the table's name is not parsed (a
// broken one then fails where it is loaded, not here).
TEST(ConfigStore, ATextWithoutTheStubTableIsNotParsedForIt) {
    // Both texts are broken TOML. The first lacks the name config_location and is passed over as
    // an ordinary text. The second contains it, so it is parsed and the unclosed bracket is
    // reported.
    EXPECT_EQ(ParseConfigRedirectText("a = = 1\n", u"C:\\cfg\\config.toml").status, ConfigRedirectStatus::NotAStub);
    EXPECT_EQ(ParseConfigRedirectText("[config_location\n", u"C:\\cfg\\config.toml").status,
              ConfigRedirectStatus::Failed);
}

// The stub lies in C:\A, so 'sub\cfg.toml' becomes C:\A\sub\cfg.toml and '..\other\cfg.toml'
// becomes C:\other\cfg.toml. A leading backslash keeps just the drive, and absolute and UNC paths
// stay as written. A table whose path is empty, missing or not a string makes the file an ordinary
// one, not an error.
TEST(ConfigStore, StubsNameTheirTargetRelativeToTheirOwnFolder) {
    const struct {
        const char* name;
        std::string text;
        ConfigRedirectStatus status;
        std::u16string_view target;
    } kRows[] = {
        {"absolute target", "[config_location]\npath = 'D:\\cfg\\main.toml'\n", ConfigRedirectStatus::Stub,
         u"D:\\cfg\\main.toml"},
        {"relative target", "[config_location]\npath = 'sub\\cfg.toml'\n", ConfigRedirectStatus::Stub,
         u"C:\\A\\sub\\cfg.toml"},
        {"target above the folder", "[config_location]\npath = '..\\other\\cfg.toml'\n", ConfigRedirectStatus::Stub,
         u"C:\\other\\cfg.toml"},
        {"target from the drive's root", "[config_location]\npath = '\\cfg.toml'\n", ConfigRedirectStatus::Stub,
         u"C:\\cfg.toml"},
        {"UNC target", "[config_location]\npath = '\\\\server\\share\\cfg.toml'\n", ConfigRedirectStatus::Stub,
         u"\\\\server\\share\\cfg.toml"},
        {"empty path", "[config_location]\npath = ''\n", ConfigRedirectStatus::NotAStub, u""},
        {"integer path", "[config_location]\npath = 5\n", ConfigRedirectStatus::NotAStub, u""},
        {"no path key", "[config_location]\nfile = 'x.toml'\n", ConfigRedirectStatus::NotAStub, u""},
        {"location is a string", "config_location = 'D:\\cfg.toml'\n", ConfigRedirectStatus::NotAStub, u""},
        {"an ordinary configuration", SerializeConfig(Settings{}), ConfigRedirectStatus::NotAStub, u""},
        {"not TOML", "[config_location\npath = 'x'\n", ConfigRedirectStatus::Failed, u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const ConfigRedirect redirect = ParseConfigRedirectText(row.text, u"C:\\A\\config.toml");
        EXPECT_EQ(redirect.status, row.status);
        // The target must be empty for NotAStub and Failed, so no half-resolved path reaches a
        // caller that overlooks the status.
        EXPECT_EQ(Narrow(redirect.targetPath), Narrow(row.target));
        if (row.status == ConfigRedirectStatus::Failed) {
            // The one failing row has its unclosed table header on the first line.
            EXPECT_EQ(redirect.line, 1u);
            EXPECT_EQ(redirect.message, SyntaxErrorMessage(redirect.parseErrorText, redirect.line, redirect.column));
        }
    }
}

// What BuildRedirectStubText writes must be recognised by ParseConfigRedirectText and give back
// the same target, including a relative path and one with a non-ASCII letter.
TEST(ConfigStore, AWrittenStubHasItsHeaderAndNamesItsTargetExactly) {
    const std::u16string_view kTargets[] = {u"D:\\cfg\\main.toml", u"relative\\cfg.toml", u"E:\\Konfigurationen\\ä.toml"};
    for (const std::u16string_view target : kTargets) {
        SCOPED_TRACE(Narrow(target));
        const std::string text = BuildRedirectStubText(target);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind("# Vantrel configuration -- redirect stub\n", 0), 0u);
        EXPECT_NE(text.find("# and this file will go back to holding settings directly.\n\n[config_location]\n"),
                  std::string::npos);
        const ConfigRedirect redirect = ParseConfigRedirectText(text, u"");
        EXPECT_EQ(redirect.status, ConfigRedirectStatus::Stub);
        EXPECT_EQ(Narrow(redirect.targetPath), Narrow(target));  // no folder to resolve against
    }
}

}  // namespace
}  // namespace vn::config

namespace vn::config {
namespace {

// Repairs change the record and checks merely report on it. Of three groups the second global one
// is removed, leaving 'one' and 'g'. The invalid pattern '[' in 'g' raises a check issue, but the
// group is kept and the status stays Loaded.
TEST(ConfigStore, ALoadedRecordGoesThroughTheRepairsAndChecks) {
    Settings settings;
    const ConfigLoadResult result = ParseConfigText(
        "[[application_groups]]\nid = 'one'\nis_global = true\n"
        "[[application_groups]]\nid = 'two'\nis_global = true\n"
        "[[application_groups]]\nid = 'g'\nqualifiers = [{ match_type = 'regex', value = '[' }]\n",
        settings, u"");
    EXPECT_EQ(result.status, ConfigLoadStatus::Loaded);
    // A separate flag tells that groups were dropped, so a caller need not search the issue list
    // for it.
    EXPECT_TRUE(result.discardedGlobalGroups);
    ASSERT_EQ(settings.application_groups.size(), 2u);  // the second Global group is gone
    ASSERT_FALSE(result.loadIssues.empty());
    EXPECT_EQ(result.loadIssues.front().code, ConfigIssueCode::SecondGlobalGroup);
    ASSERT_FALSE(result.checkIssues.empty());
    EXPECT_EQ(result.checkIssues.front().code, ConfigIssueCode::RegexQualifierInvalid);
    EXPECT_FALSE(result.message.empty());
}

}  // namespace
}  // namespace vn::config
