/*
 * Tests how config.toml, console.toml and autocorrect.txt are kept in one common protection state.
 * ProtectedFileSet derives the paths from the configuration's folder, reports the state of its
 * members, and protects, unprotects or rekeys them together. Reconciling first gets a password
 * that opens the encrypted members and then applies the repair the user chose. Loading and saving
 * the console file depends on the state of the configuration, on the password passed in and on the
 * shared cache, which the fixture clears around the tests.
 */
#include "Storage/Protection/ProtectedFileSet.h"

#include <gtest/gtest.h>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Storage/ConfigBackups.h"
#include "Storage/Protection/PasswordCache.h"
#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::config {
namespace {

using testing::ScratchFolder;

// Stands in for the console's settings. Its default and current texts differ, so a test can tell
// from the file which of them was written.
class FakeConsoleStore final : public IConsoleSettingsStore {
public:
    std::string DefaultStateText() const override { return "# console\nscript_split_ratio = 0.7\n"; }
    std::string CurrentStateText() const override { return current; }
    // Accepts a text that contains an equals sign, and keeps what it was given so that a test can
    // compare it with the file.
    bool LoadStateText(std::string_view text) override {
        loaded = std::string(text);
        return text.find('=') != std::string_view::npos;
    }
    std::string current = "# console\nselected_tab = 2\n";
    std::string loaded;
};

// A failed read gives "<no>", which none of the expected texts equals, so a wrong password shows
// up as an ordinary mismatch.
std::string Decrypted(const std::u16string& path, std::u16string_view password) {
    std::string plain;
    return ReadProtectedFile(path, std::u16string(password), plain) == ProtectedReadResult::Decrypted ? plain : "<no>";
}

class ProtectedFileSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        PasswordCache::Instance().SetLifetimeSeconds(60);
        PasswordCache::Instance().Clear();
    }
    void TearDown() override { PasswordCache::Instance().Clear(); }
    ScratchFolder folder;
    FakeConsoleStore console;
};

TEST_F(ProtectedFileSetTest, StatesAndNames) {
    const ProtectedFileSet set(folder.Path("my.toml"));
    EXPECT_EQ(set.Path(ProtectedMember::Console), folder.Path("console.toml"));
    folder.Write("my.toml", "x");
    // Replaces the plain file of the line above. The iteration count of 1 keeps the key derivation
    // short.
    ASSERT_EQ(WriteProtectedFile(set.Path(ProtectedMember::Config), "a = 1\n", u"pw", 1), ProtectedWriteResult::Written);
    ProtectedFileStates states = set.QueryStates();
    EXPECT_TRUE(ProtectedStatesAgree(states)) << "a protected configuration alone is consistent";
    // The list uses the member's fixed name, even though the configuration here is called my.toml.
    EXPECT_EQ(ListEncryptedFileNames(states), u"config.toml");
    // An empty list is shown as a dash, so a message built from it has no gap.
    EXPECT_EQ(ListUnencryptedFileNames(states), u"\u2014");
    folder.Write("console.toml", "plain");
    states = set.QueryStates();
    // Members that don't exist have no say in the comparison. The states disagree from the moment
    // a plain console.toml lies beside the protected configuration.
    EXPECT_FALSE(ProtectedStatesAgree(states));
    EXPECT_EQ(ListUnencryptedFileNames(states), u"console.toml");
    folder.Write("autocorrect.txt", "teh\tthe\n");
    EXPECT_EQ(ListUnencryptedFileNames(set.QueryStates()), u"console.toml, autocorrect.txt");
}

// The members are treated differently: the configuration is encrypted as it is, a missing console
// file is created from the default text, and an empty autocorrect list is deleted because there is
// nothing in it to encrypt.
TEST_F(ProtectedFileSetTest, ProtectAllCreatesTheConsoleFileAndDeletesAnEmptyList) {
    folder.Write("config.toml", "[general]\n");
    folder.Write("autocorrect.txt", "");
    const ProtectedFileSet set(folder.Path("config.toml"));
    EXPECT_TRUE(set.ProtectAll(u"pw", console));
    EXPECT_EQ(Decrypted(folder.Path("config.toml"), u"pw"), "[general]\n");
    EXPECT_EQ(Decrypted(folder.Path("console.toml"), u"pw"), console.DefaultStateText());
    EXPECT_FALSE(folder.Exists("autocorrect.txt"));
    EXPECT_FALSE(set.ProtectAll(u"", console)) << "an empty password protects nothing";
}

TEST_F(ProtectedFileSetTest, UnprotectAllNeedsTheRightPasswordAndRekeyNeverWritesPlain) {
    folder.Write("config.toml", "[general]\n");
    folder.Write("autocorrect.txt", "teh\tthe\n");
    const ProtectedFileSet set(folder.Path("config.toml"));
    ASSERT_TRUE(set.ProtectAll(u"old", console));
    // Comparing the encrypted bytes shows more than decrypting would: after a wrong password the
    // file must not even have been encrypted anew.
    const std::string before = folder.Read("config.toml");
    EXPECT_FALSE(set.UnprotectAll(u"wrong"));
    EXPECT_EQ(folder.Read("config.toml"), before);

    EXPECT_FALSE(set.RekeyAll(u"wrong", u"new"));
    EXPECT_EQ(folder.Read("config.toml"), before);
    // The new password has to open the other members as well, including the console file that
    // ProtectAll created.
    EXPECT_TRUE(set.RekeyAll(u"old", u"new"));
    EXPECT_EQ(Decrypted(folder.Path("autocorrect.txt"), u"new"), "teh\tthe\n");
    EXPECT_EQ(Decrypted(folder.Path("console.toml"), u"new"), console.DefaultStateText());

    EXPECT_TRUE(set.UnprotectAll(u"new"));
    EXPECT_EQ(folder.Read("config.toml"), "[general]\n");
    EXPECT_EQ(folder.Read("autocorrect.txt"), "teh\tthe\n");
}

TEST_F(ProtectedFileSetTest, EncryptInPlaceAndMoveAside) {
    folder.Write("empty.txt", "");
    // An empty file is refused and left as it is, and an absent one is not created.
    EXPECT_FALSE(EncryptFileInPlace(folder.Path("empty.txt"), u"pw"));
    EXPECT_EQ(folder.Read("empty.txt"), "");
    EXPECT_FALSE(EncryptFileInPlace(folder.Path("absent.txt"), u"pw"));
    EXPECT_FALSE(folder.Exists("absent.txt"));

    // Nothing to move counts as success, so callers need not check for the file first.
    EXPECT_TRUE(MoveEncryptedFileAside(folder.Path("absent.txt")));
    folder.Write("console.toml", "x");
    ASSERT_TRUE(MoveEncryptedFileAside(folder.Path("console.toml")));
    EXPECT_FALSE(folder.Exists("console.toml"));
    int moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Native(""))) {
        const std::string name = entry.path().filename().string();
        // The time stamp in the name is unknown to the test, so it compares the beginning and the
        // total length with a sample of eight digits, a dash, six digits and ".bak".
        if (name.rfind("console.toml.encrypted-", 0) == 0 && name.size() == std::string("console.toml.encrypted-20240131-235959.bak").size())
            ++moved;
    }
    EXPECT_EQ(moved, 1);
}

TEST_F(ProtectedFileSetTest, ReconcileAsksForAPasswordThenRepairsAsChosen) {
    struct Prompt final : IPasswordPrompt {
        std::optional<std::u16string> AskForPassword(bool, base::StringId id) override {
            asked = id;
            return answer;
        }
        // Without a value the prompt answers Cancel, which is the first case below.
        std::optional<std::u16string> answer;
        std::optional<base::StringId> asked;
    };
    folder.Write("config.toml", "[general]\n");
    const ProtectedFileSet set(folder.Path("config.toml"));
    ASSERT_EQ(WriteProtectedFile(set.Path(ProtectedMember::Console), "c = 1\n", u"pw", 1), ProtectedWriteResult::Written);
    Prompt prompt;
    int asked = 0;
    std::u16string password;
    // The lambda counts its calls and returns the choice through the comma operator. It must not
    // run here, because the password comes before the question about the repair.
    ReconcileProtectedFiles(set, password, prompt, [&](const ProtectedFileStates&) { return ++asked, kRepairEncryptAll; }, console);
    EXPECT_EQ(prompt.asked, base::StringId::EnterPasswordConsolePrompt);
    EXPECT_EQ(asked, 0) << "cancelled at the password: nothing asked, nothing changed";
    EXPECT_EQ(folder.Read("config.toml"), "[general]\n");

    // With the password given, the choice is asked for once. Decrypting makes console.toml plain
    // like config.toml, so the two agree again.
    prompt.answer = u"pw";
    ReconcileProtectedFiles(set, password, prompt, [&](const ProtectedFileStates&) { return ++asked, kRepairDecryptAll; }, console);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(folder.Read("console.toml"), "c = 1\n");
    EXPECT_TRUE(ProtectedStatesAgree(set.QueryStates()));
}

TEST_F(ProtectedFileSetTest, ConsoleFileLoadsAndSavesWithTheRightProtection) {
    folder.Write("config.toml", "[general]\n");
    const ProtectedFileSet set(folder.Path("config.toml"));
    std::u16string used;
    EXPECT_EQ(LoadConsoleSettingsFile(set, console, u"", used), ConsoleLoadResult::Missing);

    // Plain configuration, no password: plain console.toml.
    EXPECT_TRUE(SaveConsoleSettingsFile(set, console, u""));
    EXPECT_EQ(folder.Read("console.toml"), console.current);
    EXPECT_EQ(LoadConsoleSettingsFile(set, console, u"", used), ConsoleLoadResult::Loaded);
    EXPECT_EQ(console.loaded, console.current);

    // Protected configuration without a password at hand: nothing in plain, one System line.
    ASSERT_TRUE(set.ProtectAll(u"pw", console));
    testing::CapturedSystemLines lines;
    {
        // The inner scope limits the capture to the one save, so lines printed later do not affect
        // the count.
        base::ScopedDiagnosticPrinter capture(lines);
        // The cache is empty and no password is passed in. The save has to give up, since plain
        // text next to a protected configuration would expose the settings and break the common
        // state.
        EXPECT_FALSE(SaveConsoleSettingsFile(set, console, u""));
    }
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(Decrypted(folder.Path("console.toml"), u"pw"), console.current) << "not replaced by plain text";

    // A cached password that does not open console.toml: the file is moved aside, then written anew.
    PasswordCache::Instance().Store(u"other");
    EXPECT_TRUE(SaveConsoleSettingsFile(set, console, u""));
    // The new file is encrypted with the cached password, although the configuration itself was
    // protected with "pw".
    EXPECT_EQ(Decrypted(folder.Path("console.toml"), u"other"), console.current);
    PasswordCache::Instance().Clear();

    // The password passed in does not open the file written with "other", so once more the file is
    // replaced by one that "pw" opens.
    EXPECT_TRUE(SaveConsoleSettingsFile(set, console, u"pw"));
    EXPECT_EQ(Decrypted(folder.Path("console.toml"), u"pw"), console.current);
    EXPECT_EQ(LoadConsoleSettingsFile(set, console, u"wrong", used), ConsoleLoadResult::NoWorkingPassword);
    EXPECT_EQ(LoadConsoleSettingsFile(set, console, u"pw", used), ConsoleLoadResult::Loaded);
    // Reports which password opened the file, so the caller can go on using it.
    EXPECT_EQ(used, u"pw");
}

}  // namespace
}  // namespace vn::config
