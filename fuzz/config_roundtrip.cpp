// Arbitrary bytes through the whole configuration road: parse, read, run the load-time repairs and
// checks, write, print with the gesture-name annotation, parse and read again. Nothing may crash, our own printed text must always parse, and one
// round must reach a fixed point: the second record equals the first, raises no issue, asks for no
// rewrite, and prints the same bytes. The repaired record is printed too: the repairs must leave a record
// that reads back equal and that the repairs no longer change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/ConfigText.h"
#include "Settings/GestureAnnotation.h"
#include "Settings/LoadTimePasses.h"
#include "Settings/SettingsDocument.h"
#include "Settings/WarningsReport.h"

namespace {

using namespace vn::config;

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "config_roundtrip: %s\n--- printed text ---\n%.*s\n---\n", what, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

// Gestures to annotate with: a fixed one, and one per renderer name the input chose, so that the input
// decides which ids count as references.
std::vector<GestureDefinition> AnnotationGestures(const Settings& settings) {
    std::vector<GestureDefinition> gestures = {{"g1", "Swipe\tup\n", {}, {}}, {"", "empty id", {}, {}}};
    for (const auto& [name, style] : settings.renderer_styles)
        gestures.push_back({name, name + " #" + std::to_string(style), {}, {}});
    return gestures;
}

std::string Print(const Settings& settings) {
    return AnnotateGestureReferences(std::string(kConfigHeaderComment) + PrintTomlDocument(WriteSettings(settings)) + "\n",
                                     AnnotationGestures(settings));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    toml::parse_result parsed = toml::parse(input);
    if (!parsed) return 0;

    Settings first;
    ConfigIssueList issues;
    bool rewrite = false;
    ReadSettings(parsed.table(), first, issues, rewrite);
    for (const ConfigIssue& issue : issues) {
        (void)FormatConfigIssue(issue);
        (void)ConfigIssueText(issue);
    }
    (void)FormatWarningsReport(issues, {});

    const std::string printed = Print(first);
    toml::parse_result reparsed = toml::parse(printed);
    if (!reparsed) Fail("the printed configuration does not parse", printed);

    Settings second;
    ConfigIssueList secondIssues;
    bool secondRewrite = false;
    ReadSettings(reparsed.table(), second, secondIssues, secondRewrite);
    if (!(second == first)) Fail("the record read back differs", printed);
    if (!secondIssues.empty()) Fail("the printed configuration raises issues", printed);
    if (secondRewrite) Fail("the printed configuration asks for a rewrite", printed);
    if (Print(second) != printed) Fail("the second print differs", printed);

    // The passes: every issue formats, the repaired record round-trips, and a second run repairs nothing.
    Settings repaired = first;
    LoadTimePassResult passes = RunLoadTimePasses(repaired, {});
    for (const ConfigIssueList* list : {&passes.repair_issues, &passes.warning_issues})
        for (const ConfigIssue& issue : *list) {
            (void)FormatConfigIssue(issue);
            (void)ConfigIssueText(issue);
        }
    (void)FormatWarningsReport(passes.repair_issues, passes.warning_issues);
    if (passes.removed_profile_references != !passes.cleaned_profile_paths.empty())
        Fail("the removed-references flag disagrees with the cleaned paths", printed);

    const std::string repairedText = Print(repaired);
    toml::parse_result repairedParsed = toml::parse(repairedText);
    if (!repairedParsed) Fail("the repaired configuration does not parse", repairedText);
    Settings third;
    ConfigIssueList thirdIssues;
    bool thirdRewrite = false;
    ReadSettings(repairedParsed.table(), third, thirdIssues, thirdRewrite);
    if (!(third == repaired)) Fail("the repaired record read back differs", repairedText);
    LoadTimePassResult again = RunLoadTimePasses(third, {});
    if (!again.repair_issues.empty() || !(third == repaired)) Fail("the repairs are not idempotent", repairedText);
    if (again.warning_issues != passes.warning_issues) Fail("the checks differ on the repaired record", repairedText);
    return 0;
}
