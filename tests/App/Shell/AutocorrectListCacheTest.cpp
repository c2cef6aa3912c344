// The autocorrect list kept across applied configurations: read again only when the file changed; the
// lines it cannot use as one warning; a file it cannot read now keeping the list installed before.
#include <gtest/gtest.h>

#include <string>

#include "App/Shell/AutocorrectListLoad.h"

namespace vn::app {
namespace {

// autocorrect.txt as a size, a write time and a text, counting the reads.
class CountingFile final : public IAutocorrectListFile {
public:
    // Builds the probe from the fields below, so a test alters the file just by changing text,
    // writeTime or present. The path is recorded to show which file the cache derived from the
    // configuration path.
    config::FileProbe Probe(std::u16string_view path) override {
        lastPath = std::u16string(path);
        config::FileProbe probe;
        probe.state = present ? config::FileProbeState::Exists : config::FileProbeState::Missing;
        probe.size = text.size();
        probe.lastWriteTime = writeTime;
        return probe;
    }
    // Counts the call and fills out whatever the answer is, so a failed read also hands over text.
    // The cache has to go by the returned answer, not by whether text arrived.
    config::MaybeProtectedReadResult Read(std::u16string_view, std::u16string password, std::string& out) override {
        ++reads;
        lastPassword = password;
        out = text;
        return answer;
    }

    bool present = true;
    std::string text;
    std::uint64_t writeTime = 1000;
    // Independent of present: a test that wants an absent file for both Probe and Read has to set
    // the two.
    config::MaybeProtectedReadResult answer = config::MaybeProtectedReadResult::Read;
    std::u16string lastPath;
    std::u16string lastPassword;
    int reads = 0;
};

std::string ListOf(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        std::string typo = "ty";
        for (int n = i; n > 0; n /= 26) typo += static_cast<char>('a' + n % 26);
        text += typo + "\tfixed\n";
    }
    return text;
}

config::Settings AutocorrectOn() {
    config::Settings settings;
    settings.autocorrect.enabled = true;
    return settings;
}

TEST(AutocorrectListCache, AnUnchangedFileIsReadOnceAndAChangedOneAgain) {
    CountingFile file;
    file.text = ListOf(100'000);
    AutocorrectListCache cache(file);
    const config::Settings settings = AutocorrectOn();
    const AutocorrectListLoad first = cache.Load(settings, u"C:\\v\\config.toml");
    ASSERT_TRUE(first.list);
    EXPECT_EQ(file.lastPath, u"C:\\v\\autocorrect.txt");
    // Nothing about the file has changed, so the same list must come back with the read count
    // still at 1.
    EXPECT_EQ(cache.Load(settings, u"C:\\v\\config.toml").list, first.list);
    EXPECT_EQ(file.reads, 1);

    // The rows build on one another: file and cache are shared, so each change starts from the
    // state the previous row left. The last row leaves the file's size and time alone and changes
    // the configuration path, which shows that the path is compared too.
    const struct {
        const char* name;
        void (*change)(CountingFile&);
        const char16_t* configPath;
    } kChanges[] = {
        {"written again", [](CountingFile& f) { ++f.writeTime; }, u"C:\\v\\config.toml"},
        {"another size", [](CountingFile& f) { f.text += "teh\tthe\n"; }, u"C:\\v\\config.toml"},
        {"another configuration's file", [](CountingFile&) {}, u"D:\\other\\config.toml"},
    };
    for (const auto& row : kChanges) {
        SCOPED_TRACE(row.name);
        // Reads add up over the rows, so each row is measured against the count at its start.
        const int before = file.reads;
        row.change(file);
        EXPECT_TRUE(cache.Load(settings, row.configPath).list);
        EXPECT_EQ(file.reads, before + 1);
        // The second load must not read: the changed state has to be remembered in place of the
        // old one.
        EXPECT_TRUE(cache.Load(settings, row.configPath).list);
        EXPECT_EQ(file.reads, before + 1);
    }
}

// A read that gave no list must not be remembered as the result for that file, or the list would
// stay missing after the password became available.
TEST(AutocorrectListCache, AReadWithoutAListIsTriedAgainAndAnAbsentFileGivesNone) {
    CountingFile file;
    file.text = ListOf(3);
    file.answer = config::MaybeProtectedReadResult::NoPassword;  // protected, no password cached yet
    AutocorrectListCache cache(file);
    const config::Settings settings = AutocorrectOn();
    EXPECT_FALSE(cache.Load(settings, u"C:\\v\\config.toml").list);
    // Size and write time are the same as before, so only the failed first read can cause the
    // second.
    file.answer = config::MaybeProtectedReadResult::Read;  // the password is cached now
    EXPECT_TRUE(cache.Load(settings, u"C:\\v\\config.toml").list);
    EXPECT_EQ(file.reads, 2);

    file.present = false;
    file.answer = config::MaybeProtectedReadResult::Missing;
    EXPECT_FALSE(cache.Load(settings, u"C:\\v\\config.toml").list);

    config::Settings off;
    EXPECT_FALSE(cache.Load(off, u"C:\\v\\config.toml").list);
    // One read more than above, over both the load of the absent file and the load with default
    // settings.
    EXPECT_EQ(file.reads, 3);
}

TEST(AutocorrectListCache, TheGivenPasswordOpensTheFileAndSkippedLinesBecomeIssue112) {
    CountingFile file;
    file.text = "teh\tthe\nno tab here\nrecieve\treceive\nalso none\n";
    AutocorrectListCache cache(file);
    const AutocorrectListLoad load = cache.Load(AutocorrectOn(), u"C:\\v\\config.toml", u"start-up password");
    EXPECT_EQ(file.lastPassword, u"start-up password");
    ASSERT_TRUE(load.list);
    ASSERT_TRUE(load.skippedLines);
    EXPECT_EQ(load.skippedLines->code, config::ConfigIssueCode::AutocorrectLinesSkipped);
    EXPECT_EQ(config::FormatIssueLocation(*load.skippedLines), "autocorrect.txt");
    EXPECT_EQ(load.skippedLines->value, "2");     // lines skipped
    EXPECT_EQ(load.skippedLines->key_path, "2");  // the first of them
    EXPECT_FALSE(load.keepInstalled);
}

// The result tells the caller what to do with a list it already has: keep it when the file is
// there but cannot be read, drop it when the file is gone.
TEST(AutocorrectListCache, AFileThatCannotBeReadNowKeepsTheInstalledListAndAMissingOneDoesNot) {
    const struct {
        config::MaybeProtectedReadResult answer;
        bool keepInstalled;
    } kRows[] = {
        {config::MaybeProtectedReadResult::NoPassword, true},   {config::MaybeProtectedReadResult::WrongPassword, true},
        {config::MaybeProtectedReadResult::TooLarge, true},     {config::MaybeProtectedReadResult::Failed, true},
        {config::MaybeProtectedReadResult::Missing, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.answer));
        // A new file and cache for each row, so no earlier result can affect it. The file stays
        // present to Probe even in the Missing row, which is the case of a file that disappears
        // between probe and read.
        CountingFile file;
        file.answer = row.answer;
        AutocorrectListCache cache(file);
        const AutocorrectListLoad load = cache.Load(AutocorrectOn(), u"C:\\v\\config.toml");
        EXPECT_FALSE(load.list);
        EXPECT_EQ(load.keepInstalled, row.keepInstalled);
    }
}

}  // namespace
}  // namespace vn::app
