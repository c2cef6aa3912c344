// The FolderWatch builtins over a real folder-watch service on real folders: refusals with line 297,
// replacement by name, case-sensitive names, the name snapshot, the filter's low 32 bits, and a change
// reaching the watch's script.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "Base/Text/PrintfFormat.h"
#include "Base/Win32/WideText.h"
#include "Builtins/File/FileTestSupport.h"
#include "Builtins/ContextCallRows.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/FolderWatches/Win32/ScriptFolderWatchManager.h"
#include "Scripting/Services/RecordingRunStarter.h"
#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Builds the expected refusal line from the localized format with the path filled in. The result
// of the formatting is dereferenced unchecked, so the stored text must accept exactly this one
// argument.
std::u16string Line297(std::u16string_view path) {
    return *base::FormatPrintfText(base::LoadLocalizedString(base::StringId::FolderWatchOpenFailed), {path});
}

// Member order matters here: the manager keeps working with the starter and the scope points at
// the manager, so reverse destruction withdraws the scope first, then ends the manager, then the
// starter.
struct Services {
    RecordingRunStarter starter;
    ScriptFolderWatchManager watches{starter};
    ScopedProcessScriptServices use{{nullptr, &watches}};
};

TEST(FolderWatchBuiltins, AnswerAsTheServiceDoes) {
    TemporaryFolder folder, other;
    Services services;
    CapturedLines captured;
    const base::ScopedDiagnosticPrinter capture(captured);
    ExecutionContext context;
    const std::u16string missing = folder.Path("missing");
    // The rows run in order over one context, and later rows rely on what earlier ones left
    // behind. The filter 1 + 4294967296 is 0x100000001, whose low 32 bits are 1, so that row
    // succeeds where filter 0 is refused.
    RunContextCallRows({
        {"none yet", &Bi_FolderWatchGetCount, {}, I(0)},
        {"no name at 0", &Bi_FolderWatchGetEnumeratedNameAt, {I(0)}, T(u"")},
        {"filter 0", &Bi_FolderWatchCreate, {T(u"w"), T(folder.Path()), B(false), I(0), T(u"s")}, B(false)},
        {"missing folder", &Bi_FolderWatchCreate, {T(u"w"), T(missing), B(false), I(1), T(u"s")}, B(false)},
        {"high bits dropped", &Bi_FolderWatchCreate,
         {T(u"w"), T(folder.Path()), B(false), I(1 + 4294967296LL), T(u"old")}, B(true)},
        {"replace on a folder that can't be opened", &Bi_FolderWatchCreate,
         {T(u"w"), T(missing), B(true), I(1), T(u"new")}, B(false)},
        {"other case", &Bi_FolderWatchCreate, {T(u"W"), T(other.Path()), B(false), I(1), T(u"W")}, B(true)},
        {"replace", &Bi_FolderWatchCreate, {T(u"W"), T(other.Path()), B(false), I(1), T(u"W2")}, B(true)},
        {"count", &Bi_FolderWatchGetCount, {}, I(2)},
        {"delete W", &Bi_FolderWatchDelete, {T(u"W")}, B(true)},
        {"delete W again", &Bi_FolderWatchDelete, {T(u"W")}, B(false)},
        {"delete unknown", &Bi_FolderWatchDelete, {T(u"nope")}, B(false)},
        {"snapshot kept", &Bi_FolderWatchGetEnumeratedNameAt, {I(-1)}, T(u"")},
        {"past the end", &Bi_FolderWatchGetEnumeratedNameAt, {I(2)}, T(u"")},
        {"wrong type", &Bi_FolderWatchCreate, {T(u"w"), T(folder.Path()), I(0), I(1), T(u"s")}, std::nullopt},
        {"wrong count", &Bi_FolderWatchDeleteAll, {I(1)}, std::nullopt},
                       },
                       context);
    // Three creations are refused for the folder or filter, in row order: filter 0, the missing
    // folder, and the replacement on the missing folder. The wrong-type and wrong-count rows add
    // no line.
    EXPECT_EQ(captured.lines, (std::vector<std::u16string>{Line297(folder.Path()), Line297(missing), Line297(missing)}));
    // The row that counted 2 filled this list. W was deleted afterwards and still appears, because
    // deleting a watch leaves a list already taken alone. Sorting keeps the check independent of
    // enumeration order.
    std::vector<std::u16string> snapshot = context.enumeratedFolderWatchNames;
    std::sort(snapshot.begin(), snapshot.end());
    EXPECT_EQ(snapshot, (std::vector<std::u16string>{u"W", u"w"}));

    // The surviving watch is the first "w", filter FileName only, running its own script.
    folder.Write("made.txt", "x");
    // The change is reported asynchronously, so the test polls. The assertion has to stop the test
    // on a timeout, since taking the front of an empty run list is undefined.
    ASSERT_TRUE(vn::testing::Eventually([&] { return services.starter.Count() >= 1; }));
    const RecordedRun run = services.starter.Runs().front();
    // Getting "old" shows that the failed replacement with "new" left the earlier watch running.
    EXPECT_EQ(run.script, "old");
    EXPECT_EQ(run.trigger.watch_name, u"w");
    EXPECT_EQ(run.trigger.watch_path, u"made.txt");
    EXPECT_EQ(*CallBuiltin(&Bi_FolderWatchDeleteAll, {}).value, B(true));
    EXPECT_EQ(*CallBuiltin(&Bi_FolderWatchGetCount, {}, context).value, I(0));
}

}  // namespace
}  // namespace vn::scripting
