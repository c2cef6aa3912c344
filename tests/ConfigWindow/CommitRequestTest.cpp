// The edit session's commit over real files: a session opened and uploaded through its own requests,
// then committed, every answer with the files it leaves; the values taken from the running settings; the
// session as a successful commit leaves it; and a protected config.toml with the passwords at hand.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConfigWindow/CommitRequest.h"
#include "ConfigWindow/EditSessionTestSupport.h"
#include "Input/Autocorrect/AutocorrectList.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app::control {
namespace {

using namespace session_test;

// The flags are bits and combine: kApply | kSkipCheck is 0x03, and kValidate | kApply is 0x05,
// which still only validates. With no bit set a commit writes the files and leaves the apply out.
constexpr std::uint8_t kApply = 0x01;
// Turns off the comparison of the files on disk with the session: a touched config.toml then
// commits with status 0 instead of 4.
constexpr std::uint8_t kSkipCheck = 0x02;
// Checks the uploaded config and writes nothing. It answers 0, 3 or 9, and both uploads are used
// up by it.
constexpr std::uint8_t kValidate = 0x04;
constexpr char kAutocorrectOnDisk[] = "teh\tthe\n";
// Differs from the text on disk in its single entry, so the bytes of autocorrect.txt alone tell
// whether a commit wrote it.
constexpr char kAutocorrectUploaded[] = "recieve\treceive\n";
// Valid TOML that loads only with repairs, so a validation answers 9 while a commit still answers
// 0. The dark theme lets the same check for a written file serve here as for Edited().
constexpr char kNeedsRepairs[] = "[general]\ntheme = 'dark'\n[[global_events]]\nenabled = true\n";  // an event without a kind

// The reply decoded field by field, in the order in which Commit reads it.
struct CommitAnswer {
    // As the tables below use it: 0 done, 1 no session, 2 an upload missing or incomplete, 3 not
    // TOML, 4 a file changed elsewhere, 5 no password at hand opens config.toml, 6 the given
    // password is wrong, 7 a write failed, 8 written but not applied in time, 9 validation found
    // repairs. The start value 0xFF is none of these.
    std::uint8_t status = 0xFF;
    std::uint64_t configTime = 0;
    std::u16string message;
    IssueLists issues;
    // Bits: 1 when the commit kept a value that changed in the running settings during the
    // session, 2 when the program runs another ahk path after the apply than the committed one.
    std::uint8_t kept = 0;
};

config::Settings Baseline() {
    config::Settings settings;
    // The same path as Value::AtOpen in the merge test below, so a session opened on the baseline
    // starts from it.
    settings.general.ahk_executable_path = u"C:\\AHK\\ahk.exe";
    return settings;
}

// The configuration window's edit of the baseline: a theme of its own, so a written file shows it.
config::Settings Edited() {
    // Everything but the theme stays equal to the baseline, so a commit of this text counts as
    // leaving the ahk path and the message actions alone.
    config::Settings settings = Baseline();
    settings.general.theme = config::Theme::Dark;
    return settings;
}

// A folder with real files, an edit session over them and a fake program to commit into. The usual
// order is to construct it, Open(), upload, change something behind the session's back, Commit(),
// and then look at the files, the session and the counters of the fake.
class CommitRig : public Rig {
public:
    // Tests set its running settings and failure switches before Commit() and read its counters
    // and the applied settings afterwards.
    FakeCommitHost commit;

    // config.toml (protected with the password unless it is empty) and autocorrect.txt, the running
    // settings read from the same record.
    explicit CommitRig(std::u16string_view password = {}, const config::Settings& settings = Baseline()) {
        if (password.empty()) {
            folder.Write("config.toml", config::SerializeConfig(settings));
        } else {
            // EXPECT and not ASSERT, here and in Commit and ReadBack: a fatal gtest assertion
            // returns without a value, which neither a constructor nor a function with a result
            // allows.
            EXPECT_EQ(config::SaveProtectedConfig(ConfigPath(), settings, password), config::ProtectedWriteResult::Written);
        }
        // Plain text even when config.toml is protected. Tests that need a protected list
        // overwrite this file before they open the session.
        folder.Write("autocorrect.txt", kAutocorrectOnDisk);
        // The settings behind the pointer are const, so a test that changes the running settings
        // swaps in a new object instead of editing this one.
        commit.running = std::make_shared<const config::Settings>(settings);
    }

    std::u16string ConfigPath() const { return folder.Path("config.toml"); }
    fs::path Native(std::string_view name) const { return folder.Native(name); }
    // With fewer bytes sent than the text has, the upload stays incomplete: edited.size() - 1
    // leaves it one byte short and the commit answers 2.
    void UploadConfig(std::string_view text, std::size_t sent = std::string_view::npos) { Upload(58, text, sent); }
    void UploadAutocorrect(std::string_view text, std::size_t sent = std::string_view::npos) { Upload(120, text, sent); }
    // Moves the time by ten seconds and leaves the content alone. Setting it explicitly makes the
    // change visible even when the test runs faster than the file system's clock ticks.
    void MoveTime(std::string_view name) {
        fs::last_write_time(Native(name), fs::last_write_time(Native(name)) + std::chrono::seconds(10));
    }
    // config.toml written again under another password, as the tray's password change does it.
    void Rekey(std::u16string_view password) {
        ASSERT_EQ(config::SaveProtectedConfig(ConfigPath(), Baseline(), password), config::ProtectedWriteResult::Written);
        // The time has to move before it is noted, because the note takes the time the file has at
        // that moment. Noted the other way round, the two would differ and the write would look
        // like one made elsewhere.
        MoveTime("config.toml");
        channel.NoteOwnConfigWrite(LastWriteTime(Native("config.toml")));
    }

    // Sends one commit request through HandleCommit and decodes the reply. The payload is the
    // flags byte followed by the password as a text field, which is present even when the password
    // is empty.
    CommitAnswer Commit(std::uint8_t flags, std::u16string_view password = {}) {
        Bytes payload{flags};
        const Bytes text = Text(password);
        payload.insert(payload.end(), text.begin(), text.end());
        // Only request types that the session names as having a pre-step get one, and it has to
        // run before the handler.
        if (ChannelSession::TakesPreStep(kCommitRequest)) channel.PreStep(kCommitRequest);
        Bytes reply;
        std::uint16_t replyType = 0;
        HandleCommit(channel, commit, {payload, kCommitRequest, 1}, reply, replyType);
        // The type starts at 0 and stays 0 when the handler refuses the payload, so a missing
        // reply shows up here before the fields are decoded.
        EXPECT_EQ(replyType, kCommitReply);
        Fields fields(reply);
        CommitAnswer answer;
        // Each Take or Text call moves on through the reply, so these lines must stay in the order
        // of its fields: one byte, eight bytes, the text, the issue lists, one byte.
        answer.status = static_cast<std::uint8_t>(fields.Take(1));
        answer.configTime = fields.Take(8);
        answer.message = fields.Text();
        answer.issues = ReadIssueLists(fields);
        answer.kept = static_cast<std::uint8_t>(fields.Take(1));
        // Catches a reply that grew a field which is not decoded here.
        EXPECT_TRUE(fields.AtEnd());
        return answer;
    }

    // config.toml as written, read back (decrypted with the password unless it is empty).
    config::Settings ReadBack(std::u16string_view password = {}) const {
        std::string text;
        if (password.empty()) {
            text = folder.Read("config.toml");
        } else {
            EXPECT_EQ(config::ReadProtectedFile(ConfigPath(), std::u16string(password), text),
                      config::ProtectedReadResult::Decrypted);
        }
        config::Settings settings;
        // Any result but Failed will do, so a file that loads with repairs still gives settings to
        // compare.
        EXPECT_NE(config::ParseConfigText(text, settings, {}).status, config::ConfigLoadStatus::Failed);
        return settings;
    }
};

// Each row gets a fresh folder and session, brings them into one state, commits once and compares
// the answer, the files, what is left of the uploads and the calls made to the program.
TEST(CommitRequest, EachAnswerLeavesTheFilesItShould) {
    enum class Upload { None, Short, Edited, NotToml, NeedsRepairs };
    enum class Autocorrect { None, Whole, Halfway };
    const std::string snapshot = SnapshotName(1);
    // The snapshot goes away only when the commit got as far as writing everything, which includes
    // status 8. The lists are compared in order, so they have to be in the order in which Files()
    // gives the names.
    const std::vector<std::string> withSnapshot{"autocorrect.txt", "config.toml", snapshot};
    const std::vector<std::string> committed{"autocorrect.txt", "config.toml"};
    // The name is captured by value because the returned function runs later, when the argument of
    // touch is long gone.
    const auto touch = [](std::string name) { return [name](CommitRig& rig) { rig.MoveTime(name); }; };
    // An offset of 0 notes exactly the time the file has, and the commit goes through. With -1 the
    // noted time is one unit off, and the same write counts as made elsewhere: status 4.
    const auto ownWrite = [](std::int64_t offset) {
        return [offset](CommitRig& rig) {
            rig.MoveTime("config.toml");
            rig.channel.NoteOwnConfigWrite(LastWriteTime(rig.Native("config.toml")) + offset);
        };
    };
    const struct {
        const char* name;
        bool isProtected;  // with "pw", the session opened with it
        bool open;
        Upload upload;
        Autocorrect autocorrect;
        // Runs after the uploads and right before the commit, so it stands for what happens while
        // the session is open.
        std::function<void(CommitRig&)> before;
        std::uint8_t flags;
        std::u16string password;
        std::uint8_t status;
        // The complete listing of the folder. A name ending in a slash is a folder.
        std::vector<std::string> after;
        bool configWritten;
        bool autocorrectWritten;
        bool uploadLeft;  // the config upload still as it was
        int writes;       // of config.toml, asked of the program
        // 1 in the two rows where a write fails and 0 in the others.
        int queuedSaves;
    } kCases[] = {
        {"no session", false, false, Upload::None, Autocorrect::None, nullptr, kApply, u"", 1,
         {"autocorrect.txt", "config.toml"}, false, false, false, 0, 0},
        {"nothing uploaded", false, true, Upload::None, Autocorrect::None, nullptr, kApply, u"", 2,
         withSnapshot, false, false, false, 0, 0},
        {"config upload incomplete", false, true, Upload::Short, Autocorrect::None, nullptr, kApply, u"", 2,
         withSnapshot, false, false, true, 0, 0},
        {"autocorrect upload stopped halfway", false, true, Upload::Edited, Autocorrect::Halfway, nullptr, kApply, u"", 2,
         withSnapshot, false, false, true, 0, 0},
        {"not TOML", false, true, Upload::NotToml, Autocorrect::None, nullptr, kApply, u"", 3,
         withSnapshot, false, false, false, 0, 0},
        {"config.toml touched elsewhere", false, true, Upload::Edited, Autocorrect::Whole, touch("config.toml"), kApply, u"", 4,
         withSnapshot, false, false, true, 0, 0},
        {"touched elsewhere, the check skipped", false, true, Upload::Edited, Autocorrect::Whole, touch("config.toml"),
         kApply | kSkipCheck, u"", 0, committed, true, true, false, 1, 0},
        {"config.toml written by the program itself", false, true, Upload::Edited, Autocorrect::None, ownWrite(0), kApply, u"", 0,
         committed, true, false, false, 1, 0},
        {"the program's own write noted at another time", false, true, Upload::Edited, Autocorrect::None, ownWrite(-1), kApply,
         u"", 4, withSnapshot, false, false, true, 0, 0},
        {"config.toml gone", false, true, Upload::Edited, Autocorrect::None,
         [](CommitRig& rig) { fs::remove(rig.Native("config.toml")); }, kApply, u"", 4, {"autocorrect.txt", snapshot}, false,
         false, true, 0, 0},
        {"autocorrect.txt touched elsewhere", false, true, Upload::Edited, Autocorrect::Whole, touch("autocorrect.txt"), kApply,
         u"", 4, withSnapshot, false, false, true, 0, 0},
        {"autocorrect.txt rewritten by a password operation", false, true, Upload::Edited, Autocorrect::Whole,
         [](CommitRig& rig) {
             // The stamp is remembered after the time moved, so the session knows the file as it
             // is now. With the move alone this would be the row above that answers 4.
             rig.MoveTime("autocorrect.txt");
             rig.channel.RememberFileStamp(rig.folder.Path("autocorrect.txt"));
         },
         kApply, u"", 0, committed, true, true, false, 1, 0},
        {"autocorrect.txt touched but not uploaded: not looked at", false, true, Upload::Edited,
         Autocorrect::None, touch("autocorrect.txt"), kApply, u"", 0, committed, true, false, false, 1, 0},
        {"protected, no password at hand", true, true, Upload::Edited, Autocorrect::None,
         [](CommitRig& rig) { rig.Rekey(u"new"); }, kApply, u"", 5, withSnapshot, false, false, true, 0, 0},
        {"protected, the wrong password", true, true, Upload::Edited, Autocorrect::None, nullptr, kApply, u"nope", 6,
         withSnapshot, false, false, true, 0, 0},
        {"writing config.toml fails", false, true, Upload::Edited, Autocorrect::Whole,
         [](CommitRig& rig) { rig.commit.failWrite = true; }, kApply, u"", 7, withSnapshot, false, true, false, 1, 1},
        {"writing autocorrect.txt fails", false, true, Upload::Edited, Autocorrect::Whole,
         [](CommitRig& rig) {
             // The check has to be skipped here, or the vanished file could be refused before any
             // write. Autocorrect.txt is written first: config.toml is not attempted in this row
             // (writes is 0), while in the row above, where config.toml fails, autocorrect.txt
             // already holds the new text.
             fs::remove(rig.Native("autocorrect.txt"));
             rig.folder.Write("autocorrect.txt/inside", "x");  // a folder took the file's name
         },
         kApply | kSkipCheck, u"", 7, {"autocorrect.txt/", "config.toml", snapshot}, false, false, false, 0, 1},
        {"not applied in time", false, true, Upload::Edited, Autocorrect::Whole,
         [](CommitRig& rig) { rig.commit.mainThreadTakes = false; }, kApply, u"", 8, committed, true, true, false, 1, 0},
        {"validate only, repairs needed", false, true, Upload::NeedsRepairs, Autocorrect::Whole, nullptr, kValidate | kApply, u"",
         9, withSnapshot, false, false, false, 0, 0},
        {"validate only, clean", false, true, Upload::Edited, Autocorrect::None, touch("config.toml"), kValidate, u"", 0,
         withSnapshot, false, false, false, 0, 0},
        {"validate only, not TOML", false, true, Upload::NotToml, Autocorrect::None, nullptr, kValidate, u"", 3,
         withSnapshot, false, false, false, 0, 0},
        {"a commit that needs repairs goes through", false, true, Upload::NeedsRepairs, Autocorrect::None, nullptr, kApply, u"",
         0, committed, true, false, false, 1, 0},
    };
    // Serialized once, since both the whole and the short upload are taken from it.
    const std::string edited = config::SerializeConfig(Edited());
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        CommitRig rig(row.isProtected ? u"pw" : u"");
        if (row.open) {
            ASSERT_EQ(rig.Open(row.isProtected ? u"pw" : u"").status, 0);
        }
        switch (row.upload) {
        case Upload::None: break;
        case Upload::Short: rig.UploadConfig(edited, edited.size() - 1); break;
        case Upload::Edited: rig.UploadConfig(edited); break;
        // The table header is never closed, so the text fails as TOML and not merely as settings.
        case Upload::NotToml: rig.UploadConfig("[general\n"); break;
        case Upload::NeedsRepairs: rig.UploadConfig(kNeedsRepairs); break;
        }
        if (row.autocorrect == Autocorrect::Whole) rig.UploadAutocorrect(kAutocorrectUploaded);
        // Sends only "recie" of the list. A half-sent list stops the whole commit, even though the
        // config upload is complete.
        if (row.autocorrect == Autocorrect::Halfway) rig.UploadAutocorrect(kAutocorrectUploaded, 5);
        // Rows with nullptr hold an empty std::function, which would throw if called.
        if (row.before) row.before(rig);
        // Read after the row's own change, so a refused commit is compared with the file as that
        // change left it and not as it was when the session opened.
        const std::string configBefore = rig.folder.Read("config.toml");
        // A copy, because the commit may clear the session's text.
        const std::string uploadBefore = rig.Session().config.uploadText;

        const CommitAnswer answer = rig.Commit(row.flags, row.password);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(rig.Files(), row.after);
        if (row.configWritten) {
            // The rows that write config.toml all use a plain one, so no password is needed to
            // read it back, and all their uploads carry the dark theme.
            EXPECT_EQ(rig.ReadBack().general.theme, config::Theme::Dark);
        } else {
            EXPECT_EQ(rig.folder.Read("config.toml"), configBefore);
        }
        // In the row where a folder took the name there is no file content to compare.
        if (rig.folder.Exists("autocorrect.txt") && !fs::is_directory(rig.Native("autocorrect.txt"))) {
            EXPECT_EQ(rig.folder.Read("autocorrect.txt"), row.autocorrectWritten ? kAutocorrectUploaded : kAutocorrectOnDisk);
        }
        EXPECT_EQ(rig.commit.writes, row.writes);
        EXPECT_EQ(rig.commit.queuedSaves, row.queuedSaves);
        // The condition covers both sides of the ||. Status 7 has to be named separately because a
        // failed autocorrect.txt stops the commit before it asks for config.toml, yet the
        // superseding has already happened.
        EXPECT_EQ(rig.commit.supersedes, row.writes > 0 || row.status == 7 ? 1 : 0) << "once, before anything is written";
        const ConfigEditSession& session = rig.Session();
        EXPECT_EQ(session.open, row.open) << "a commit never ends the session";
        // The upload survives the refusals that a retry can get past, such as a changed file or a
        // wrong password. A text that was parsed and refused, or that reached the writing, is used
        // up.
        if (row.uploadLeft) {
            EXPECT_TRUE(session.config.uploadActive);
            EXPECT_EQ(session.config.uploadText, uploadBefore);
        } else {
            EXPECT_FALSE(session.config.uploadActive);
            EXPECT_TRUE(session.config.uploadText.empty());
        }
        if (row.autocorrect == Autocorrect::Halfway) {
            // The five bytes received so far stay, so neither upload is lost when the other one is
            // the incomplete one.
            EXPECT_EQ(session.protectedFile.transfer.uploadText, std::string(kAutocorrectUploaded, 5)) << "left as it was";
        }
        // Validation looks at the config alone but drops the autocorrect upload along with it.
        if (row.flags & kValidate) {
            EXPECT_FALSE(session.protectedFile.transfer.uploadActive) << "discarded";
            EXPECT_TRUE(session.protectedFile.transfer.uploadText.empty());
        }

        // Status 0 alone is not enough, because a clean validation answers 0 as well without
        // writing anything.
        const bool written = row.status == 0 && row.writes == 1;
        // The issue lists are filled only when the text was parsed and the commit or validation
        // ran through. A refusal with 4, 5, 6 or 7 comes without them.
        const bool withIssues = row.status == 0 || row.status == 8 || row.status == 9;
        // The time of the new file, or 0 when the commit did not finish writing. Status 8 counts
        // as written, since only the apply is late.
        EXPECT_EQ(answer.configTime, written || row.status == 8 ? LastWriteTime(rig.Native("config.toml")) : 0u);
        if (written || row.status == 8) {
            // The session takes over the new time. Otherwise its next commit would find its own
            // file changed and answer 4.
            EXPECT_EQ(session.configTimeAtOpen, answer.configTime);
        }
        // Only the TOML error carries a message.
        EXPECT_EQ(answer.message.empty(), row.status != 3);
        EXPECT_EQ(!answer.issues.repairs.empty(), withIssues && row.upload == Upload::NeedsRepairs);
        EXPECT_EQ(answer.kept, 0);
        // With status 8 the apply was asked for once but nobody took it, so applyCalls is 1 while
        // applied stays empty. Validation with kApply set does not ask at all.
        EXPECT_EQ(rig.commit.applyCalls, (written || row.status == 8) && (row.flags & kApply) != 0 ? 1 : 0);
        EXPECT_EQ(rig.commit.applied.has_value(), written && (row.flags & kApply) != 0);
    }
}

// One text is used up by a validation (9) and the other by a failed commit (3). Either way the
// next commit finds nothing uploaded, and a fresh upload is enough to go on without opening the
// session again.
TEST(CommitRequest, ValidationAndATomlErrorUseUpTheUploadedText) {
    for (const std::string& text : {std::string(kNeedsRepairs), std::string("[general\n")}) {
        SCOPED_TRACE(text);
        CommitRig rig;
        ASSERT_EQ(rig.Open().status, 0);
        rig.UploadConfig(text);
        // The text with repairs is sent with kValidate because a plain commit of it would succeed.
        EXPECT_NE(rig.Commit(text == kNeedsRepairs ? kValidate : kApply).status, 0);
        EXPECT_EQ(rig.Commit(kApply).status, 2) << "uploaded again before a commit";
        rig.UploadConfig(config::SerializeConfig(Edited()));
        EXPECT_EQ(rig.Commit(kApply).status, 0);
        EXPECT_EQ(rig.ReadBack().general.theme, config::Theme::Dark);
    }
}

TEST(CommitRequest, TheThreeValuesChangedDuringTheSessionAreKeptUnlessTheUploadChangesThem) {
    // The three sources of a value in the merge. Each field gets a different value for each
    // source, so the result tells where it came from.
    enum class Value { AtOpen, Running, Uploaded };
    // The running value wins only where it changed and the upload still has the value from the
    // opening. If both changed, the upload wins, and if only the upload changed there is nothing
    // to keep.
    const struct {
        bool runningChanged;
        bool uploadChanged;
        Value result;
        bool kept;
    } kCases[] = {
        {false, false, Value::AtOpen, false},
        {true, false, Value::Running, true},
        {true, true, Value::Uploaded, false},
        {false, true, Value::Uploaded, false},
    };
    using config::MessageAction;
    // One field at a time: the ahk path, the system message action, the user message action.
    const struct Field {
        const char* name;
        std::function<void(config::Settings&, Value)> set;
    } kFields[] = {
        {"ahk_executable_path",
         [](config::Settings& s, Value v) {
             s.general.ahk_executable_path = v == Value::AtOpen    ? u"C:\\AHK\\ahk.exe"
                                             : v == Value::Running ? u"D:\\run.exe"
                                                                   : u"E:\\up.exe";
         }},
        {"system_message_action",
         [](config::Settings& s, Value v) {
             s.general.system_message_action = v == Value::AtOpen    ? MessageAction::DoNothing
                                               : v == Value::Running ? MessageAction::OpenConsole
                                                                     : MessageAction::ShowMessageBox;
         }},
        {"user_message_action",
         [](config::Settings& s, Value v) {
             s.general.user_message_action = v == Value::AtOpen    ? MessageAction::DoNothing
                                             : v == Value::Running ? MessageAction::ShowMessageBox
                                                                   : MessageAction::OpenConsole;
         }},
    };
    // Three fields times four rows, each with its own folder and session, so no commit starts from
    // values that an earlier one merged.
    for (const Field& field : kFields) {
        for (const auto& row : kCases) {
            SCOPED_TRACE(testing::Message() << field.name << ": running changed " << row.runningChanged << ", upload changed "
                                            << row.uploadChanged);
            CommitRig rig;
            ASSERT_EQ(rig.Open().status, 0);
            config::Settings running = Baseline();
            if (row.runningChanged) field.set(running, Value::Running);
            // Swapped in after Open(), so the session has already remembered the baseline as its
            // starting values.
            rig.commit.running = std::make_shared<const config::Settings>(running);
            // The theme differs from the baseline in every row, so each commit has something of
            // the upload's own beside the field under test.
            config::Settings upload = Edited();
            if (row.uploadChanged) field.set(upload, Value::Uploaded);
            rig.UploadConfig(config::SerializeConfig(upload));

            const CommitAnswer answer = rig.Commit(kApply);
            ASSERT_EQ(answer.status, 0);
            // Looks at bit 1 alone. The other bit, about the ahk path after the apply, has its own
            // test.
            EXPECT_EQ(answer.kept & 1, row.kept ? 1 : 0);
            config::Settings expected = Edited();
            field.set(expected, row.result);
            const config::Settings written = rig.ReadBack();
            // Compares the whole general section, so a merge that touched another of its fields
            // would fail too.
            EXPECT_EQ(written.general, expected.general);
            ASSERT_TRUE(rig.commit.applied);
            EXPECT_EQ(rig.commit.applied->settings.general, expected.general);
            const ConfigEditSession& session = rig.Session();
            // The values as written become the new starting values, kept ones included: after
            // D:\run.exe was kept, the session holds D:\run.exe.
            EXPECT_EQ(session.ahkPathAtOpen, expected.general.ahk_executable_path) << "the next commit merges against these";
            EXPECT_EQ(session.systemMessageActionAtOpen, static_cast<std::int32_t>(expected.general.system_message_action));
            EXPECT_EQ(session.userMessageActionAtOpen, static_cast<std::int32_t>(expected.general.user_message_action));
        }
    }
}

// The fields beside the id are filled in so that a registration damaged on its way through the
// file no longer compares equal.
config::PluginRegistration Plugin(std::string id) {
    config::PluginRegistration plugin;
    plugin.id = std::move(id);
    plugin.display_name = u"Trails";
    plugin.exe_path = u"C:\\Plugins\\trails.exe";
    plugin.channel_name = u"vn-trails";
    return plugin;
}

TEST(CommitRequest, WhatTheWindowChangesThroughItsOwnRequestsComesFromTheRunningSettings) {
    CommitRig rig;
    ASSERT_EQ(rig.Open().status, 0);
    // The upload below knows nothing of these values. If the commit wrote the upload as it stands,
    // the plugin registered during the session would be lost.
    config::Settings running = Baseline();
    running.plugins = {Plugin("trails")};  // registered during the session
    running.renderer_plugin = "trails";
    running.renderer_styles = {{"trails", 3}};
    running.renderer_shuffle = {{"trails", {1, 2}}};
    // Three styled buttons, of which the upload draws only left and right. The middle one must
    // therefore drop out of the committed settings.
    running.button_styles = {{config::kButtonLeft, {config::TrailMode::Style, "trails", 3}},
                             {config::kButtonRight, {config::TrailMode::None, "", 0}},
                             {config::kButtonMiddle, {config::TrailMode::Classic, "", 0}}};
    running.gesture_trail.draw_owner = config::PresentationOwner::Disabled;
    running.gesture_trail.hint_owner = config::PresentationOwner::Plugin;
    running.display_message.owner = config::PresentationOwner::Plugin;
    running.general.password_cache_seconds = 300;
    rig.commit.running = std::make_shared<const config::Settings>(running);
    config::Settings upload = Edited();  // lists no plugin
    upload.general.draw_buttons = {config::kButtonLeft, config::kButtonRight};
    // The upload's own style must not get through: X1 is not among its draw buttons and has no
    // running style.
    upload.button_styles = {{config::kButtonX1, {config::TrailMode::None, "", 0}}};
    rig.UploadConfig(config::SerializeConfig(upload));

    const CommitAnswer answer = rig.Commit(kApply);
    ASSERT_EQ(answer.status, 0);
    EXPECT_EQ(answer.kept, 0) << "these are not the merged values";
    // The file and the settings handed to the program are built from one result, so both must pass
    // the same checks. value() throws when nothing was applied, which fails the test.
    for (const config::Settings& settings : {rig.ReadBack(), rig.commit.applied.value().settings}) {
        EXPECT_EQ(settings.plugins, running.plugins);
        EXPECT_EQ(settings.renderer_plugin, "trails");
        EXPECT_EQ(settings.renderer_styles, running.renderer_styles);
        EXPECT_EQ(settings.renderer_shuffle, running.renderer_shuffle);
        EXPECT_EQ(settings.button_styles, (std::map<config::ButtonNumber, config::ButtonStyle>{
                                              {config::kButtonLeft, {config::TrailMode::Style, "trails", 3}},
                                              {config::kButtonRight, {config::TrailMode::None, "", 0}}}))
            << "only the buttons that draw on their own in the new settings";
        EXPECT_EQ(settings.gesture_trail.draw_owner, config::PresentationOwner::Disabled);
        EXPECT_EQ(settings.gesture_trail.hint_owner, config::PresentationOwner::Plugin);
        EXPECT_EQ(settings.display_message.owner, config::PresentationOwner::Plugin);
        EXPECT_EQ(settings.general.password_cache_seconds, 300u);
        EXPECT_EQ(settings.general.theme, config::Theme::Dark) << "the rest is the upload's";
        EXPECT_EQ(settings.general.draw_buttons, upload.general.draw_buttons);
    }
}

// Calls the merge step directly, without files or a session. A button keeps its running style only
// if it is a draw button, is not combination-only, and at least one other such button exists.
TEST(KeepRunningOnlySettings, ButtonStylesStayOnlyForButtonsTheNewSettingsStyleApart) {
    using config::kButtonLeft, config::kButtonRight, config::kButtonMiddle, config::kButtonX1;
    const struct {
        const char* name;
        std::vector<config::ButtonNumber> draw;
        std::vector<config::ButtonNumber> combinationOnly;
        // In ascending button order, since it is compared with the keys of a map as they are
        // walked.
        std::vector<config::ButtonNumber> styled;
    } kCases[] = {
        {"one draw button: one trail for all", {kButtonRight}, {}, {}},
        {"two", {kButtonLeft, kButtonRight}, {}, {kButtonLeft, kButtonRight}},
        {"a combination-only button is not styled", {kButtonLeft, kButtonRight, kButtonMiddle}, {kButtonMiddle},
         {kButtonLeft, kButtonRight}},
        {"one left drawing on its own", {kButtonLeft, kButtonRight}, {kButtonLeft}, {}},
        {"a new draw button without a style", {kButtonLeft, kButtonX1}, {}, {kButtonLeft}},
    };
    config::Settings running;
    // The button number goes into the style, so each button has a different one and a style that
    // ended up under the wrong button is noticed.
    for (const config::ButtonNumber button : {kButtonLeft, kButtonRight, kButtonMiddle})
        running.button_styles[button] = {config::TrailMode::None, "", button};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        config::Settings committed;
        committed.general.draw_buttons = row.draw;
        committed.general.combination_only_buttons = row.combinationOnly;
        committed.button_styles[kButtonX1] = {config::TrailMode::Classic, "", 9};  // the upload's own: never kept
        // Changes the second argument in place. The first one is only read.
        KeepRunningOnlySettings(running, committed);
        std::vector<config::ButtonNumber> styled;
        for (const auto& [button, style] : committed.button_styles) {
            // at() throws for a button that has no running style, so X1 slipping through fails
            // here as well.
            EXPECT_EQ(style, running.button_styles.at(button));
            styled.push_back(button);
        }
        EXPECT_EQ(styled, row.styled);
    }
}

TEST(CommitRequest, ASuccessfulCommitLeavesTheSessionOpenOnTheFilesJustWritten) {
    CommitRig rig;
    ASSERT_EQ(rig.Open().status, 0);
    config::Settings upload = Edited();
    // A path of its own, so that the session's remembered path visibly moves from the baseline to
    // the committed one.
    upload.general.ahk_executable_path = u"E:\\new.exe";
    rig.UploadConfig(config::SerializeConfig(upload));
    rig.UploadAutocorrect(kAutocorrectUploaded);
    const CommitAnswer first = rig.Commit(kApply);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(rig.Files(), (std::vector<std::string>{"autocorrect.txt", "config.toml"})) << "the snapshot is gone";
    const ConfigEditSession& session = rig.Session();
    // Both the session's own flag and what the main thread gets to see must still say open.
    EXPECT_TRUE(session.open && rig.channel.IsOpenForMainThread());
    EXPECT_TRUE(session.snapshotPath.empty());
    EXPECT_EQ(session.configTimeAtOpen, LastWriteTime(rig.Native("config.toml")));
    EXPECT_EQ(first.configTime, session.configTimeAtOpen);
    EXPECT_TRUE(session.password.Empty()) << "a plain config.toml";
    EXPECT_EQ(session.ahkPathAtOpen, u"E:\\new.exe");
    EXPECT_EQ(session.protectedFile.stamp, StampOf(rig.folder.Path("autocorrect.txt")));
    ASSERT_TRUE(rig.commit.applied);
    // What the program was given equals what a later start would read from the file, including
    // anything the commit merged in.
    EXPECT_EQ(rig.commit.applied->settings, rig.ReadBack());
    EXPECT_EQ(rig.commit.applied->path, rig.ConfigPath());

    EXPECT_EQ(rig.Commit(kApply).status, 2) << "nothing uploaded since";
    // The next round starts from the files just written: neither counts as changed elsewhere.
    config::Settings again = upload;
    // Another theme than the first round's, so the file shows that the second commit really wrote.
    again.general.theme = config::Theme::Light;
    rig.UploadConfig(config::SerializeConfig(again));
    // An empty upload is still an upload and means an empty list, unlike sending nothing, which
    // leaves the file alone.
    rig.UploadAutocorrect("");
    const CommitAnswer second = rig.Commit(kApply);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(rig.ReadBack().general.theme, config::Theme::Light);
    EXPECT_EQ(rig.Files(), (std::vector<std::string>{"config.toml"})) << "an empty list deletes autocorrect.txt";
    // One for each of the two successful commits. The refused one between them adds none.
    EXPECT_EQ(rig.commit.supersedes, 2);
    EXPECT_EQ(rig.commit.queuedSaves, 0);
}

// A save of the program's own writes config.toml and then notes the write, both under the password
// operation lock. A commit that comes in between waits for the note instead of taking the program's own
// save for a change made elsewhere.
TEST(CommitRequest, TheProgramsOwnSaveInProgressIsWaitedForNotTakenForAChangeElsewhere) {
    CommitRig rig;
    ASSERT_EQ(rig.Open().status, 0);
    rig.UploadConfig(config::SerializeConfig(Edited()));
    std::promise<CommitAnswer> done;
    std::future<CommitAnswer> answer = done.get_future();
    // Taken before the time moves and before the thread starts, so the commit cannot see the state
    // in between.
    std::unique_lock saving(rig.host.passwordMutex);
    rig.MoveTime("config.toml");  // written, not yet noted
    // The commit needs a thread of its own because it blocks on the lock this test holds. The
    // thread uses the rig by reference, so it has to be joined before the rig goes away.
    std::thread committing([&] { done.set_value(rig.Commit(kApply)); });
    // Bounded: with the commit waiting, as it must, this runs out.
    const bool answeredDuringTheSave = answer.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    // Noted while the lock is still held. If it were released first, the commit could compare the
    // times before the note exists and answer 4.
    rig.channel.NoteOwnConfigWrite(LastWriteTime(rig.Native("config.toml")));
    saving.unlock();
    // Joined before the checks, so no expectation runs while the commit is still using the rig.
    committing.join();
    EXPECT_FALSE(answeredDuringTheSave);
    EXPECT_EQ(answer.get().status, 0);
}

TEST(CommitRequest, TheApplyReportsARunningAhkPathThatDiffersAndIsSkippedWithoutTheFlag) {
    const struct {
        const char* name;
        std::uint8_t flags;
        // The ahk path the fake program reports after the apply. Without a value the committed
        // path is the one that runs.
        std::optional<std::u16string> ahkAfterApply;
        int applyCalls;
        std::uint8_t kept;
    } kCases[] = {
        {"the committed path runs", kApply, std::nullopt, 1, 0},
        {"the program runs another path", kApply, u"C:\\Other\\ahk.exe", 1, 2},
        {"not applied", 0, u"C:\\Other\\ahk.exe", 0, 0},
        {"not applied, the check skipped", kSkipCheck, std::nullopt, 0, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        CommitRig rig;
        ASSERT_EQ(rig.Open().status, 0);
        rig.commit.ahkPathAfterApply = row.ahkAfterApply;
        rig.UploadConfig(config::SerializeConfig(Edited()));
        const CommitAnswer answer = rig.Commit(row.flags);
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.kept, row.kept);
        EXPECT_EQ(rig.commit.applyCalls, row.applyCalls);
        // The apply flag decides only whether the program takes the settings over, not whether
        // they reach the disk.
        EXPECT_EQ(rig.ReadBack().general.theme, config::Theme::Dark) << "written either way";
        EXPECT_EQ(rig.commit.supersedes, 1);
    }
}

TEST(CommitRequest, TheAutocorrectListGoesWithTheApplyWhenTheNewSettingsUseIt) {
    // Where the list handed over with the settings comes from. None means the program gets no
    // list.
    enum class List { None, Uploaded, OnDisk };
    const struct {
        const char* name;
        bool enabled;
        bool uploaded;
        // Decides the case without an upload: a program that already has a list keeps it, and one
        // without gets the file from disk.
        bool programHasOne;
        std::uint8_t flags;
        List list;
    } kCases[] = {
        {"the text just written", true, true, true, kApply, List::Uploaded},
        {"read from disk when the program has none", true, false, false, kApply, List::OnDisk},
        {"the program keeps its own", true, false, true, kApply, List::None},
        {"autocorrect off", false, true, false, kApply, List::None},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        CommitRig rig;
        ASSERT_EQ(rig.Open().status, 0);
        rig.commit.hasList = row.programHasOne;
        config::Settings upload = Edited();
        upload.autocorrect.enabled = row.enabled;
        rig.UploadConfig(config::SerializeConfig(upload));
        if (row.uploaded) rig.UploadAutocorrect(kAutocorrectUploaded);
        ASSERT_EQ(rig.Commit(row.flags).status, 0);
        ASSERT_TRUE(rig.commit.applied);
        const std::shared_ptr<const input::AutocorrectList>& list = rig.commit.applied->list;
        if (row.list == List::None) {
            EXPECT_FALSE(list);
            // Without a list there is nothing further to look at, and the lines below would
            // dereference a null pointer.
            continue;
        }
        ASSERT_TRUE(list);
        ASSERT_EQ(list->Size(), 1u);
        // Both texts hold a single entry, so its typo is enough to tell them apart.
        EXPECT_EQ(list->Typo(0), row.list == List::Uploaded ? "recieve" : "teh");
    }
}

// A suite of its own: its table derives keys for most of a minute under Wine, and the test programs are
// split into shards by whole suites.
TEST(CommitRequestWithPassword, AProtectedConfigCommitsWithThePasswordAtHand) {
    // A password in the payload is the only one tried: "other" answers 6 although the session's
    // own would open the file. With none given, the session's and the cached one are tried, and 5
    // means that neither opens it.
    const struct {
        const char* name;
        std::u16string rekeyedTo;  // by the program itself, after the session opened with "pw"
        std::u16string cached;
        std::u16string password;  // in the payload
        std::uint8_t status;
        std::u16string opensWith;  // config.toml afterwards; for a commit also the session's
    } kCases[] = {
        {"the session's password", u"", u"", u"", 0, u"pw"},
        {"the given password", u"", u"", u"pw", 0, u"pw"},
        {"the given password wins over the session's", u"", u"", u"other", 6, u"pw"},
        {"changed from the tray, nothing cached", u"new", u"", u"", 5, u"new"},
        {"changed from the tray, a stale cache", u"new", u"pw", u"", 5, u"new"},
        {"changed from the tray, the cache opens it", u"new", u"new", u"", 0, u"new"},
        {"changed from the tray, the old one given", u"new", u"new", u"pw", 6, u"new"},
        {"changed from the tray, the new one given", u"new", u"", u"new", 0, u"new"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        CommitRig rig(u"pw");
        ASSERT_EQ(rig.Open(u"pw").status, 0);
        // Makes sure the rows without a given password really start from a remembered "pw".
        ASSERT_EQ(rig.Session().password.Reveal(), u"pw");
        // An empty string skips the step. The new password replaces the old one on disk only, and
        // the session still remembers "pw".
        if (!row.rekeyedTo.empty()) rig.Rekey(row.rekeyedTo);
        if (!row.cached.empty()) rig.host.cache.Store(row.cached);
        rig.UploadConfig(config::SerializeConfig(Edited()));
        rig.UploadAutocorrect(kAutocorrectUploaded);
        // Read after the rekeying, so a refused commit is compared with the file under its new
        // password.
        const std::string before = rig.folder.Read("config.toml");

        const CommitAnswer answer = rig.Commit(kApply, row.password);
        EXPECT_EQ(answer.status, row.status);
        // Holds for refused commits too: config.toml stays under the password it had before the
        // commit.
        EXPECT_TRUE(config::CanUnlockConfig(rig.ConfigPath(), row.opensWith));
        if (row.status != 0) {
            EXPECT_EQ(rig.folder.Read("config.toml"), before);
            EXPECT_EQ(rig.folder.Read("autocorrect.txt"), kAutocorrectOnDisk);
            EXPECT_TRUE(rig.Session().config.uploadActive) << "left for a retry";
            continue;
        }
        EXPECT_EQ(rig.ReadBack(row.opensWith).general.theme, config::Theme::Dark);
        // After a rekeying the session has learned the new password, so its next commit needs
        // neither the cache nor a given one.
        EXPECT_EQ(rig.Session().password.Reveal(), row.opensWith);
        std::string autocorrect;
        EXPECT_EQ(config::ReadProtectedFile(rig.folder.Path("autocorrect.txt"), row.opensWith, autocorrect),
                  config::ProtectedReadResult::Decrypted)
            << "autocorrect.txt takes config.toml's password";
        EXPECT_EQ(autocorrect, kAutocorrectUploaded);
    }
}

TEST(CommitRequest, AProtectedAutocorrectListBesideAPlainConfigKeepsThePasswordThatOpenedIt) {
    enum class After { Plain, Protected };
    // A password that does not open the list is no error here, since config.toml is plain: with
    // "nope" given, the commit falls back to the "pw" from the opening. If neither opens the list,
    // the new one is written in plain text and the old file is kept under another name.
    const struct {
        const char* name;
        bool protectedList;  // autocorrect.txt under "pw" when the session opens with "pw"
        std::u16string rewrittenWith;  // by a password operation during the session
        std::u16string password;       // in the payload
        After after;
        std::u16string opensWith;
        bool movedAside;
    } kCases[] = {
        {"the password that opened it", true, u"", u"", After::Protected, u"pw", false},
        {"a given password that does not open it", true, u"", u"nope", After::Protected, u"pw", false},
        {"the given password", true, u"", u"pw", After::Protected, u"pw", false},
        {"rewritten meanwhile, the new password given", true, u"new", u"new", After::Protected, u"new", false},
        {"rewritten meanwhile, no password at hand: kept aside", true, u"new", u"", After::Plain, u"", true},
        {"a plain list stays plain", false, u"", u"pw", After::Plain, u"", false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        CommitRig rig;
        // Replaces the plain list before Open(), so the session sees the protected file from the
        // start.
        if (row.protectedList) rig.WriteProtected("autocorrect.txt", kAutocorrectOnDisk, u"pw");
        ASSERT_EQ(rig.Open(u"pw").status, 0);
        if (!row.rewrittenWith.empty()) {
            rig.WriteProtected("autocorrect.txt", kAutocorrectOnDisk, row.rewrittenWith);
            rig.MoveTime("autocorrect.txt");
            // Must follow the rewriting and the moved time. Without it the commit would take the
            // list for one changed elsewhere and never reach the choice of a password.
            rig.channel.RememberFileStamp(rig.folder.Path("autocorrect.txt"));
        }
        rig.UploadConfig(config::SerializeConfig(Edited()));
        rig.UploadAutocorrect(kAutocorrectUploaded);
        ASSERT_EQ(rig.Commit(kApply, row.password).status, 0);
        const std::u16string path = rig.folder.Path("autocorrect.txt");
        if (row.after == After::Plain) {
            EXPECT_EQ(rig.folder.Read("autocorrect.txt"), kAutocorrectUploaded);
        } else {
            std::string text;
            EXPECT_EQ(config::ReadProtectedFile(path, row.opensWith, text), config::ProtectedReadResult::Decrypted);
            EXPECT_EQ(text, kAutocorrectUploaded);
        }
        // The snapshot is gone after a successful commit, so a third file can only be the old list
        // that was moved aside.
        EXPECT_EQ(rig.Files().size(), row.movedAside ? 3u : 2u) << "config.toml, autocorrect.txt and what was kept aside";
    }
}

TEST(CommitRequest, APlainCommitAfterAProtectedOneForgetsTheSessionPassword) {
    CommitRig rig(u"pw");
    ASSERT_EQ(rig.Open(u"pw").status, 0);
    // The password removed from the tray meanwhile: config.toml is plain now, written by the program.
    ASSERT_TRUE(config::WriteFileBytesAtomically(rig.ConfigPath(), config::SerializeConfig(Baseline())));
    rig.MoveTime("config.toml");
    // Noted last, with the time just moved, so the commit takes the plain file for the program's
    // own write and looks at whether it is still protected.
    rig.channel.NoteOwnConfigWrite(LastWriteTime(rig.Native("config.toml")));
    rig.UploadConfig(config::SerializeConfig(Edited()));
    EXPECT_EQ(rig.Commit(kApply).status, 0);
    EXPECT_FALSE(config::IsProtectedFile(rig.ConfigPath()));
    // A password that was kept would have nothing left to open, as the file is plain.
    EXPECT_TRUE(rig.Session().password.Empty());
}

TEST(CommitRequest, APayloadOfTheWrongFormGetsNoReply) {
    // The flags and an empty password, then one byte too many.
    Bytes trailing{kApply, 0, 0, 0};
    Bytes longPassword{kApply};
    // One unit more than a password may have. The field itself is well formed, so only its length
    // can be the reason for the refusal.
    const Bytes units = Text(std::u16string(kMaxPasswordUnits + 1, u'p'));
    longPassword.insert(longPassword.end(), units.begin(), units.end());
    CommitRig rig;
    ASSERT_EQ(rig.Open().status, 0);
    rig.UploadConfig(config::SerializeConfig(Edited()));
    // From left to right: no flags, no password field, a password field that announces more than
    // it carries, and the two built above.
    for (const Bytes& payload : {Bytes{}, Bytes{kApply}, Bytes{kApply, 1, 0}, trailing, longPassword}) {
        Bytes reply;
        std::uint16_t replyType = 0;
        // Calls the handler directly, because Commit() expects a reply and would report its
        // absence as a failure.
        HandleCommit(rig.channel, rig.commit, {payload, kCommitRequest, 1}, reply, replyType);
        EXPECT_EQ(replyType, 0);
        EXPECT_TRUE(reply.empty());
    }
    // A malformed request is dropped before it touches the session, so the upload must survive all
    // five of them.
    EXPECT_TRUE(rig.Session().config.uploadActive);
    EXPECT_EQ(rig.commit.writes, 0);
    EXPECT_EQ(rig.Commit(kApply).status, 0) << "the upload is still whole";
}

}  // namespace
}  // namespace vn::app::control
