/*
 * Checks the path an autocorrect entry takes from a line of text to the keystrokes that apply it.
 * Single lines are classified first, then whole texts are loaded into a list, words are looked up
 * in that list with or without case following, and an entry with its case form is turned into an
 * erase count plus text to type. A lookup hit carries both the entry and the case form, and the
 * later calls need the two together. The last tests replay edits on a plain string to prove they
 * end at the wanted text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Input/Autocorrect/AutocorrectLine.h"
#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/Autocorrect/CorrectionEdit.h"

namespace vn::input {
namespace {

using Code = AutocorrectLineCode;

// The check is an EXPECT because a function that returns a value cannot use ASSERT. Callers use
// the pointer at once, so the text passed in must hold at least one valid entry. The reject counts
// are dropped here; tests that need them call Load themselves.
std::shared_ptr<const AutocorrectList> LoadList(std::string_view text) {
    auto result = AutocorrectList::Load(text);
    EXPECT_TRUE(result.list);
    return result.list;
}

TEST(AutocorrectLine, CodesByCase) {
    // Each row aims at one rule. The lengths 256 and 257 pin the correction limit from both sides,
    // while 65 letters are already too many for a typo. An apostrophe, straight or curly, is
    // accepted between letters but not at either end or doubled.
    const struct {
        std::string line;
        Code code;
    } rows[] = {
        {"teh\tthe", Code::Valid},
        {"don't\tdo not", Code::Valid},
        {"don\xE2\x80\x99t\tdo not", Code::Valid},
        {"caf\xC3\xA9z\tcaf\xC3\xA9", Code::Valid},
        {"", Code::Ignored},
        {" \t \t", Code::Ignored},
        {"# teh\tthe", Code::Ignored},
        {"teh the", Code::NoTab},
        {"\tthe", Code::TypoInvalid},
        {"t\tthe", Code::TypoInvalid},
        {"te h\tthe", Code::TypoInvalid},
        {"'teh\tthe", Code::TypoInvalid},
        {"teh'\tthe", Code::TypoInvalid},
        {"te''h\tthe", Code::TypoInvalid},
        {"t\xC3\tthe", Code::TypoInvalid},           // truncated sequence
        {"t\xC0\xA5h\tthe", Code::TypoInvalid},      // overlong
        {"t\xED\xA0\x80h\tthe", Code::TypoInvalid},  // a surrogate written as UTF-8
        {"te2h\tthe", Code::TypoHasDigit},
        {std::string(65, 'a') + "\tx", Code::TypoTooLong},
        {"teh\t", Code::CorrectionEmpty},
        {"teh\t" + std::string(257, 'a'), Code::CorrectionTooLong},
        {"teh\t" + std::string(256, 'a'), Code::Valid},
        {"teh\tth\te", Code::CorrectionInvalid},
        {"teh\tth\x7F", Code::CorrectionInvalid},
        {"teh\tth\xC2\x85", Code::CorrectionInvalid},
        {"teh\tth\xE2\x80\xA8", Code::CorrectionInvalid},
        {"teh\tth\xFF", Code::CorrectionInvalid},
        {"teh\tteh", Code::CorrectionSameAsTypo},
    };
    for (const auto& row : rows) EXPECT_EQ(CheckAutocorrectLine(row.line), row.code) << row.line;
}

TEST(AutocorrectList, LoadsWithMarkCrLfAndLastLineWithoutLf) {
    // Three line endings are mixed on purpose: the byte order mark must not become part of the
    // first typo, a CR before the LF must not become part of a correction, and "adn" is found only
    // if the unterminated last line is read too.
    const auto result = AutocorrectList::Load("\xEF\xBB\xBFteh\tthe\r\nrecieve\treceive\r\nadn\tand");
    ASSERT_TRUE(result.list);
    EXPECT_EQ(result.list->Size(), 3u);
    EXPECT_EQ(result.rejectedLines, 0u);
    EXPECT_EQ(result.list->GetCorrection(result.list->Lookup(u"adn", false)->entry, CorrectionCaseForm::AsStored),
              u"and");
    // The longest typo is "recieve" with 7 units; its correction does not count towards this.
    EXPECT_EQ(result.list->LongestTypoUnits(), 7u);
}

TEST(AutocorrectList, CountsRejectedLinesAndTheFirst) {
    const auto result = AutocorrectList::Load("# comment\n\nteh\tthe\nte2h\tthe\nbad\nok\tfine\n");
    ASSERT_TRUE(result.list);
    EXPECT_EQ(result.list->Size(), 2u);
    EXPECT_EQ(result.rejectedLines, 2u);
    EXPECT_EQ(result.firstRejectedLine, 4u);
}

TEST(AutocorrectList, NoEntryGivesNoList) {
    const auto result = AutocorrectList::Load("# only a comment\nbad line\n");
    // A text without a usable entry gives a null list, not an empty one, so a caller has to test
    // the pointer before using it. The reject count is still filled in.
    EXPECT_FALSE(result.list);
    EXPECT_EQ(result.rejectedLines, 1u);
}

TEST(AutocorrectList, LaterDuplicateWinsAndCapitalsAreSeparate) {
    // The third line replaces the correction of the first, so three lines leave two entries. "Teh"
    // is stored apart from "teh", and its own entry must win even when case is followed: recasing
    // the lower-case entry would give "Tea" instead of "The".
    const auto list = LoadList("teh\tthe\nTeh\tThe\nteh\ttea\n");
    EXPECT_EQ(list->Size(), 2u);
    const auto lower = list->Lookup(u"teh", true);
    ASSERT_TRUE(lower);
    EXPECT_EQ(list->GetCorrection(lower->entry, lower->caseForm), u"tea");
    const auto capital = list->Lookup(u"Teh", true);
    ASSERT_TRUE(capital);
    EXPECT_EQ(capital->caseForm, CorrectionCaseForm::AsStored);
    EXPECT_EQ(list->GetCorrection(capital->entry, capital->caseForm), u"The");
}

TEST(AutocorrectList, TheEntryAfterTheLimitIsRejected) {
    std::string text;
    for (int i = 0; i < 100001; ++i) {
        std::string typo;
        // Writes i as four base-26 digits, lowest first, so 0 gives "aaaa" and 27 gives "bbaa".
        // Four letters allow 456976 different typos, more than the 100001 needed. A repeated typo
        // would replace an entry instead of adding one, and the limit would not be reached.
        for (int n = i; typo.size() < 4; n /= 26) typo += static_cast<char>('a' + n % 26);
        text += "x" + typo + "\ty\n";
    }
    const auto result = AutocorrectList::Load(text);
    ASSERT_TRUE(result.list);
    EXPECT_EQ(result.list->Size(), 100000u);
    EXPECT_EQ(result.rejectedLines, 1u);
    EXPECT_EQ(result.firstRejectedLine, 100001u);
}

TEST(AutocorrectList, LookupFollowsCase) {
    const auto list = LoadList("teh\tthe\nTeh\tThe\nrecieve\treceive\n\xC3\xA9tait\t\xC3\xA9tais\n");
    // A row without a form expects no hit, and its correction is not read. Without case following
    // "Recieve" misses; with it, a leading capital or all capitals are carried over to the
    // correction, but the mixed "ReCieve" matches neither form.
    const struct {
        std::u16string word;
        bool followCase;
        std::optional<CorrectionCaseForm> form;
        std::u16string correction;
    } rows[] = {
        {u"recieve", false, CorrectionCaseForm::AsStored, u"receive"},
        {u"Recieve", false, std::nullopt, u""},
        {u"Recieve", true, CorrectionCaseForm::Capitalized, u"Receive"},
        {u"RECIEVE", true, CorrectionCaseForm::Upper, u"RECEIVE"},
        {u"ReCieve", true, std::nullopt, u""},
        {u"TEH", true, CorrectionCaseForm::Upper, u"THE"},
        {u"\u00C9tait", true, CorrectionCaseForm::Capitalized, u"\u00C9tais"},
        {u"t", true, std::nullopt, u""},
        {u"nothing", true, std::nullopt, u""},
    };
    for (const auto& row : rows) {
        const auto hit = list->Lookup(row.word, row.followCase);
        // This has to stop the test on a mismatch, since the form is dereferenced below once a hit
        // is known. The word is narrowed unit by unit just to have something to print.
        ASSERT_EQ(hit.has_value(), row.form.has_value()) << std::string(row.word.begin(), row.word.end());
        if (!hit) continue;
        EXPECT_EQ(hit->caseForm, *row.form);
        EXPECT_EQ(list->GetCorrection(hit->entry, hit->caseForm), row.correction);
        // Code points can be compared with UTF-16 units here because no correction in the table
        // needs a surrogate pair.
        EXPECT_EQ(list->CountCorrectionCodePoints(hit->entry, hit->caseForm), row.correction.size());
    }
    // The list has four entries, so 99 is out of range; the answer must be empty text and a zero
    // count.
    EXPECT_EQ(list->GetCorrection(99, CorrectionCaseForm::AsStored), u"");
    EXPECT_EQ(list->CountCorrectionCodePoints(99, CorrectionCaseForm::AsStored), 0u);
}

// Erasing the counted characters from the end of the shown text and typing the edit's text gives the
// wanted text.
std::u16string Apply(std::u16string shown, const CorrectionEdit& edit) {
    for (std::size_t n = 0; n < edit.eraseCount && !shown.empty(); ++n) {
        // The erase count is in characters, so a low surrogate with its high surrogate before it
        // goes in one step. With "x" followed by U+10400, a count of 1 removes two units and
        // leaves "x".
        const bool pair = shown.size() >= 2 && shown.back() >= 0xDC00 && shown.back() <= 0xDFFF &&
                          shown[shown.size() - 2] >= 0xD800 && shown[shown.size() - 2] <= 0xDBFF;
        shown.resize(shown.size() - (pair ? 2 : 1));
    }
    return shown + edit.text;
}

TEST(CorrectionEdit, CorrectionAndUndo) {
    const auto list = LoadList("teh\tthe\ndont\tdon't\ncafe\tcaf\xC3\xA9\nhte\tthe\n");
    const auto teh = list->Lookup(u"teh", false)->entry;
    // The shared start stays on screen: "teh" and "the" agree on "t", so two characters go and
    // "he" is typed.
    EXPECT_EQ(BuildCorrectionEdit(*list, teh, CorrectionCaseForm::AsStored, u"teh", 0, false),
              (CorrectionEdit{2, u"he"}));
    // Undo erases three, not two. That fits a shown "the" with one more character after it: the
    // extra character, "e" and "h" go, and "eh" after the remaining "t" gives "teh".
    EXPECT_EQ(BuildCorrectionEdit(*list, teh, CorrectionCaseForm::AsStored, u"teh", 0, true),
              (CorrectionEdit{3, u"eh"}));
    // A trailing apostrophe follows both texts.
    EXPECT_EQ(BuildCorrectionEdit(*list, teh, CorrectionCaseForm::AsStored, u"teh", u'\'', false),
              (CorrectionEdit{3, u"he'"}));
    const auto hte = list->Lookup(u"hte", false)->entry;
    EXPECT_EQ(BuildCorrectionEdit(*list, hte, CorrectionCaseForm::AsStored, u"hte", 0, false),
              (CorrectionEdit{3, u"the"}));
    const auto dont = list->Lookup(u"dont", false)->entry;
    EXPECT_EQ(BuildCorrectionEdit(*list, dont, CorrectionCaseForm::AsStored, u"dont", 0, false),
              (CorrectionEdit{1, u"'t"}));
}

TEST(CorrectionEdit, NeverSplitsACharacter) {
    const ICharacterTypes& types = PlatformCharacterTypes();
    // e + combining acute against e + combining grave: the base letter goes too.
    EXPECT_EQ(BuildTextEdit(u"cafe\u0301", u"cafe\u0300", 0, types), (CorrectionEdit{2, u"e\u0300"}));
    // A joiner keeps the character after it with the one before.
    EXPECT_EQ(BuildTextEdit(u"a\u200Db", u"a\u200Dc", 0, types), (CorrectionEdit{3, u"a\u200Dc"}));
    // A surrogate pair is erased as one character.
    EXPECT_EQ(BuildTextEdit(u"x\U00010400", u"x\U00010401", 0, types), (CorrectionEdit{1, u"\U00010401"}));
}

TEST(CorrectionEdit, ErasingFromShownAndTypingGivesWanted) {
    const ICharacterTypes& types = PlatformCharacterTypes();
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"teh", u"the"},         {u"the ", u"teh"},         {u"recieve", u"receive"},
        {u"cafe", u"caf\u00E9"},  {u"cafe\u0301", u"cafe"}, {u"a\u200Db", u"a\u200Dc"},
        {u"don't", u"do not"},    {u"x\U00010400", u"x"},   {u"", u"abc"},
    };
    for (const auto& [shown, wanted] : rows) {
        // Checks the outcome rather than the exact edit, so it holds however much common text is
        // kept. The rows include an empty shown text, where nothing can be erased.
        EXPECT_EQ(Apply(shown, BuildTextEdit(shown, wanted, 0, types)), wanted);
    }
}

}  // namespace
}  // namespace vn::input
