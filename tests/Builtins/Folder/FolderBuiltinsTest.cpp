// The Folder builtins on a temporary folder (real Win32 calls under Wine, the POSIX stand-in natively):
// each builtin's answers and System lines as a table, the listing's order, and, natively, links that
// are removed as entries and never followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "Base/Text/PrintfFormat.h"
#include "Builtins/File/FileOperations.h"
#include "Builtins/File/FileTestSupport.h"
#include "Builtins/File/PathParts.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Scripting/Builtins/BuiltinHandlers.h"

namespace vn::scripting {
namespace {

using namespace testing;
using base::StringId;

// The folder messages go through FormatPrintfText, unlike those FileLine builds, so the two
// helpers can't be swapped. The result is dereferenced unchecked: use it only with a message that
// formats with a single path.
std::u16string Line(StringId id, std::u16string_view path) {
    return *base::FormatPrintfText(base::LoadLocalizedString(id), {path});
}

// One builtin call with everything it should leave behind: a value or a failed run, and one System
// line or silence.
struct Row {
    const char* name;
    BuiltinHandler handler;
    std::vector<Value> args;
    std::optional<Value> expected;  // nothing: the run fails with `failure`
    std::optional<std::u16string> line = std::nullopt;  // the one System line, when one is written
    // The default suits the rename rows, which can then leave it out.
    StringId failure = StringId::FolderRenameNewNameHasSeparator;
};

// Rows run in order on one context and one folder, so a row may build on what earlier ones left on
// disk or in the enumerated list.
void RunRows(const std::vector<Row>& rows, ExecutionContext& context) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh recorder for each row, so a line can't be credited to its neighbour.
        CapturedLines captured;
        const base::ScopedDiagnosticPrinter capture(captured);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args, context);
        if (row.expected) {
            // A failed assertion leaves RunRows at once: the remaining rows are skipped, but the
            // calling test goes on.
            ASSERT_TRUE(outcome.value) << outcome.error;
            EXPECT_EQ(*outcome.value, *row.expected) << Describe(outcome);
        } else {
            EXPECT_FALSE(outcome.value) << Describe(outcome);
            // For a wrong argument type only the failure itself is checked, not its text.
            if (row.failure != StringId::ArgumentWrongType) {
                EXPECT_EQ(outcome.error, ErrorText(row.failure));
            }
        }
        // A row without a line demands silence, so an unexpected message fails it as well.
        EXPECT_EQ(captured.lines, row.line ? std::vector<std::u16string>{*row.line} : std::vector<std::u16string>{});
    }
}

// An answer of true means the wanted state holds, not that something was done: creating an
// existing folder and deleting a missing one both succeed silently.
TEST(FolderBuiltins, AnswerAndReportAsTheyShould) {
    TemporaryFolder t;
    // "full" ends up with two direct entries, "inner" and "top.txt", and a third one below, which
    // gives the counts 2 and 3 of the flat and recursive listings. Index 3 is then just past the
    // last path.
    std::filesystem::create_directories(t.Native("full/inner"));
    t.Write("full/inner/deep.txt", "x");
    t.Write("full/top.txt", "x");
    std::filesystem::create_directories(t.Native("Reports"));
    // Used twice, as the name that blocks a rename and as the empty folder that lists 0 entries,
    // so nothing may be put into it.
    std::filesystem::create_directories(t.Native("taken"));
    // Both refused renames must leave it in place, because a later row renames it to "moved" and
    // checks that it arrived.
    std::filesystem::create_directories(t.Native("mover"));
    t.Write("file.txt", "x");
    // A path that runs through a file: no folder can be made there, and the message names the
    // whole path asked for.
    const std::u16string chain = CombinePathText(t.Path("file.txt"), u"sub");
    ExecutionContext context;
    // The order matters. The listing of a file fails with -1 and must leave an empty list, which
    // the next row checks at index 0; the recursive listing comes just before the index rows;
    // "full" is deleted last. A new name with a separator fails the run even when the folder is
    // missing, so the name is checked first. An empty new name leads to the parent, which exists
    // and so blocks the rename.
    RunRows({
                {"exists: folder", &Bi_FolderExists, {T(t.Path("full"))}, B(true)},
                {"exists: file", &Bi_FolderExists, {T(t.Path("file.txt"))}, B(false)},
                {"exists: nothing", &Bi_FolderExists, {T(t.Path("none"))}, B(false)},
                {"create: existing", &Bi_FolderCreate, {T(t.Path("full"))}, B(true)},
                {"create: a file there", &Bi_FolderCreate, {T(t.Path("file.txt"))}, B(false),
                 Line(StringId::FolderCreateFileExists, t.Path("file.txt"))},
                {"create: through a file", &Bi_FolderCreate, {T(chain)}, B(false),
                 Line(StringId::FolderCreateFailed, chain)},
                {"create: a chain", &Bi_FolderCreate, {T(t.Path("n1/n2/n3"))}, B(true)},
                {"create: made", &Bi_FolderExists, {T(t.Path("n1/n2/n3"))}, B(true)},
                {"rename: separator first", &Bi_FolderRename, {T(t.Path("none")), T(u"a\\b")}, std::nullopt},
                {"rename: slash", &Bi_FolderRename, {T(t.Path("full")), T(u"a/b")}, std::nullopt},
                {"rename: missing", &Bi_FolderRename, {T(t.Path("none")), T(u"x")}, B(false),
                 Line(StringId::FolderRenameNotFound, t.Path("none"))},
                {"rename: taken", &Bi_FolderRename, {T(t.Path("mover")), T(u"taken")}, B(false),
                 Line(StringId::FolderRenameTargetExists, t.Path("taken"))},
                {"rename: empty name is the parent", &Bi_FolderRename, {T(t.Path("mover")), T(u"")}, B(false),
                 Line(StringId::FolderRenameTargetExists, std::u16string(PathFolderPart(t.Path("mover"))))},
                {"rename: letter case only", &Bi_FolderRename, {T(t.Path("Reports")), T(u"reports")}, B(true)},
                {"rename", &Bi_FolderRename, {T(t.Path("mover")), T(u"moved")}, B(true)},
                {"rename: moved", &Bi_FolderExists, {T(t.Path("moved"))}, B(true)},
                {"delete: nothing there", &Bi_FolderDelete, {T(t.Path("none")), B(false)}, B(true)},
                {"delete: a file", &Bi_FolderDelete, {T(t.Path("file.txt")), B(true)}, B(false),
                 Line(StringId::FolderDeleteNotAFolder, t.Path("file.txt"))},
                {"delete: not empty", &Bi_FolderDelete, {T(t.Path("full")), B(false)}, B(false),
                 Line(StringId::FolderDeleteNotEmpty, t.Path("full"))},
                {"enumerate: a file", &Bi_FolderEnumerateAll, {T(t.Path("file.txt")), B(false)}, I(-1),
                 Line(StringId::FolderEnumerateFailed, t.Path("file.txt"))},
                {"enumerate: emptied list", &Bi_FolderGetEnumeratedPathAt, {I(0)}, T(u"")},
                {"enumerate: empty folder", &Bi_FolderEnumerateAll, {T(t.Path("taken")), B(true)}, I(0)},
                {"enumerate: flat", &Bi_FolderEnumerateAll, {T(t.Path("full")), B(false)}, I(2)},
                {"enumerate: recursive", &Bi_FolderEnumerateAll, {T(t.Path("full")), B(true)}, I(3)},
                {"path at -1", &Bi_FolderGetEnumeratedPathAt, {I(-1)}, T(u"")},
                {"path at the count", &Bi_FolderGetEnumeratedPathAt, {I(3)}, T(u"")},
                {"path at a Real", &Bi_FolderGetEnumeratedPathAt, {R(0.0)}, std::nullopt, std::nullopt,
                 StringId::ArgumentWrongType},
                {"delete: recursive", &Bi_FolderDelete, {T(t.Path("full")), B(true)}, B(true)},
                {"delete: gone", &Bi_FolderExists, {T(t.Path("full"))}, B(false)},
            },
            context);
    // The file was named in a create, a listing and a recursive delete, and has to outlast them
    // all.
    EXPECT_TRUE(t.Exists("file.txt"));
}

TEST(FolderBuiltins, AFolderWhoseStateCannotBeReadIsNotReportedDeleted) {
    TemporaryFolder t;
    std::filesystem::create_directories(t.Native("kept"));
    ExecutionContext context;
    {
        // The fault ends with this block, so the check below and the clean-up run without it.
        const ScopedFileFault fault(FileFault::UndeterminedStatus);
        // Taking an unreadable state for a missing folder would answer true, as the delete of
        // "none" does above, while the folder is still there.
        RunRows({{"undetermined", &Bi_FolderDelete, {T(t.Path("kept")), B(true)}, B(false),
                  Line(StringId::FolderDeleteFailed, t.Path("kept"))}},
                context);
    }
    EXPECT_TRUE(t.Exists("kept"));
}

TEST(FolderBuiltins, RecursiveListingPutsEachFolderBeforeItsContents) {
    TemporaryFolder t;
    std::filesystem::create_directories(t.Native("a/b/c"));
    t.Write("a/b/c/leaf.txt", "x");
    t.Write("a/mid.txt", "x");
    ExecutionContext context;
    // The five are "a", "b", "c", "leaf.txt" and "mid.txt"; the listed folder itself is not among
    // them.
    ASSERT_EQ(*CallBuiltin(&Bi_FolderEnumerateAll, {T(t.Path()), B(true)}, context).value, I(5));
    const auto& paths = context.enumeratedFolderPaths;
    // Gives the position of the first path ending in the tail, or the list's size if there is
    // none. A missing entry on the left of a comparison therefore fails it, but one on the right
    // would pass.
    const auto at = [&](std::u16string_view tail) {
        return std::find_if(paths.begin(), paths.end(), [&](const std::u16string& p) {
                   return p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
               }) - paths.begin();
    };
    // Read from a real path, right behind the folder's own part, so the test holds with either
    // separator.
    const std::u16string sep = std::u16string(1, t.Path("a/b").at(t.Path().size()));
    // With the separator in front only an entry named exactly "a" matches. Siblings such as
    // "mid.txt" are left out, since their order is not fixed here.
    EXPECT_LT(at(sep + u"a"), at(u"b"));
    EXPECT_LT(at(u"b"), at(u"c"));
    EXPECT_LT(at(u"c"), at(u"leaf.txt"));
    // "a" is the only entry at the top, so it must come first, spelled just as CombinePathText
    // would join it.
    EXPECT_EQ(paths.front(), CombinePathText(t.Path(), u"a"));
}

#ifndef _WIN32
// Wine cannot make a folder link (CreateSymbolicLinkW reports success and makes nothing) and cannot
// remove one Linux made, so links are tested on the stand-in only.
TEST(FolderBuiltins, LinksAreRemovedAsEntriesAndNeverFollowed) {
    TemporaryFolder t;
    std::filesystem::create_directories(t.Native("target"));
    t.Write("target/keep.txt", "x");
    std::filesystem::create_directories(t.Native("tree/sub"));
    // One link sits inside a tree and the other stands alone, so removal is tried both on the way
    // through a folder and directly.
    std::filesystem::create_directory_symlink(t.Native("target"), t.Native("tree/sub/link"));
    std::filesystem::create_directory_symlink(t.Native("target"), t.Native("alone"));
    ExecutionContext context;
    // The recursive listing gives 2, "sub" and "link"; going through the link would add "keep.txt"
    // and give 3. "alone" is deleted without the recursive flag although its target is not empty,
    // because the link is removed as an entry.
    RunRows({
                {"a link to a folder is a folder", &Bi_FolderExists, {T(t.Path("alone"))}, B(true)},
                {"listed, not entered", &Bi_FolderEnumerateAll, {T(t.Path("tree")), B(true)}, I(2)},
                {"delete through the tree", &Bi_FolderDelete, {T(t.Path("tree")), B(true)}, B(true)},
                {"delete the link itself", &Bi_FolderDelete, {T(t.Path("alone")), B(false)}, B(true)},
            },
            context);
    // Following either link during a delete would have taken this file along.
    EXPECT_TRUE(t.Exists("target/keep.txt"));
    // symlink_status looks at the link itself. An ordinary exists follows it and would also report
    // a link with a missing target as gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(t.Native("alone"))));
}

TEST(FolderBuiltins, DeepTreesAreWalkedWithoutRecursion) {
    TemporaryFolder t;
    std::filesystem::path deep = t.Native("root");
    // Each step adds one folder below "root", and as "root" itself is not listed, the count is
    // exactly 200.
    for (int i = 0; i < 200; ++i) deep /= "d";
    std::filesystem::create_directories(deep);
    ExecutionContext context;
    EXPECT_EQ(*CallBuiltin(&Bi_FolderEnumerateAll, {T(t.Path("root")), B(true)}, context).value, I(200));
    EXPECT_EQ(*CallBuiltin(&Bi_FolderDelete, {T(t.Path("root")), B(true)}, context).value, B(true));
    EXPECT_FALSE(t.Exists("root"));
}

// Windows keeps a deleted file in its folder while another program has it open; the stand-in stages that.
TEST(FolderBuiltins, AFolderWhoseLastFileStaysDeletePendingAWhileIsStillDeleted) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "the run is stopped" : "the run goes on");
        TemporaryFolder t;
        // Both levels hold a file, so a removed file that lingers can keep "inner" as well as
        // "busy" from being empty when its own removal is due.
        std::filesystem::create_directories(t.Native("busy/inner"));
        t.Write("busy/inner/held.txt", "x");
        t.Write("busy/last.txt", "x");
        ExecutionContext context;
        std::stop_source stop;
        // Requested before the call, so the token is already stopped when the first pause would
        // begin.
        if (stopped) stop.request_stop();
        context.stopToken = stop.get_token();
        // Declared after the folder and so destroyed before it: the folder's clean-up no longer
        // meets the fault.
        const ScopedFileFault fault(FileFault::DeletePending);
        if (stopped) {
            // A stop ends the pauses: the removal gives up at once and says so.
            RunRows({{"delete", &Bi_FolderDelete, {T(t.Path("busy")), B(true)}, B(false),
                      Line(StringId::FolderDeleteFailed, t.Path("busy"))}},
                    context);
        } else {
            // Without a stop the removal has to outwait the lingering files and finish silently,
            // with no System line about the delay.
            RunRows({{"delete", &Bi_FolderDelete, {T(t.Path("busy")), B(true)}, B(true)}}, context);
            EXPECT_FALSE(t.Exists("busy"));
        }
    }
}
#endif

}  // namespace
}  // namespace vn::scripting
