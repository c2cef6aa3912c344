/*
 * Follows a typed abbreviation from the lookup inside one group, through the choice of group by
 * window, to the dispatch action that posts a request. ExpansionFixture builds a settings snapshot
 * and a group index over two fake windows; the expansion dispatch tests feed its events to an
 * action whose posts RecordingPoster keeps or refuses. A match event counts as handled even when
 * no expansion is found, because the boundary character still has to reach the window: by the
 * posted request or, when the post is refused, through the input sink. The autocorrect test uses
 * the same poster and tells a correction from a bare key by which list grew.
 */
#include <gtest/gtest.h>

#include "Input/Autocorrect/AutocorrectDispatchAction.h"
#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/RecordingInputSink.h"
#include "Input/TextExpansion/TextExpansionDispatchAction.h"
#include "Input/TextExpansion/TextExpansionLookup.h"
#include "Settings/TextExpansionCaseForms.h"

namespace vn::input {
namespace {

using namespace fakes;

// The pattern is widened to UTF-16 one char at a time, so only ASCII patterns keep their meaning.
// Case forms are built only for a trigger that follows case; without them the pattern matches
// exactly as written, so "btw" does not answer to "BTW".
config::Trigger Expansion(std::string pattern, bool followCase = false) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::TextExpansion;
    trigger.text_expansion.pattern = pattern;
    trigger.text_expansion.follow_case = followCase;
    if (followCase) {
        trigger.text_expansion.case_forms = std::make_shared<const config::TextExpansionCaseForms>(
            config::BuildTextExpansionCaseForms(std::u16string(pattern.begin(), pattern.end())));
    }
    return trigger;
}

// With accept off, both methods return false and keep nothing, which is how a test plays a failed
// post. The two lists stay apart so that a test can see which kind of post an event led to.
struct RecordingPoster final : ITypedTextPoster {
    bool accept = true;
    std::vector<std::shared_ptr<app::PendingExpansionRequest>> requests;
    std::vector<std::shared_ptr<app::AutocorrectMatch>> matches;
    bool PostExpansionRequest(std::shared_ptr<app::PendingExpansionRequest> request) override {
        if (!accept) return false;
        requests.push_back(std::move(request));
        return true;
    }
    bool PostAutocorrectMatch(std::shared_ptr<app::AutocorrectMatch> match) override {
        if (!accept) return false;
        matches.push_back(std::move(match));
        return true;
    }
};

// The third value of a window entry is the key into images: window 1 leads through 10 to
// notepad.exe and window 2 through 20 to editor.exe. The facts are filled in before the index is
// built from them.
struct ExpansionFixture {
    FakeWindowFacts facts;
    std::shared_ptr<const config::Settings> settings;
    std::shared_ptr<const ApplicationGroupIndex> index;
    RecordingPoster poster;
    NullActiveProfileSource profile;

    explicit ExpansionFixture(std::vector<config::ApplicationGroup> groups) {
        facts.windows[FakeHandle(1)] = {u"Untitled - Notepad", u"Notepad", 10};
        facts.windows[FakeHandle(2)] = {u"Editor", u"EditorFrame", 20};
        facts.images[10] = u"C:\\Windows\\notepad.exe";
        facts.images[20] = u"C:\\Tools\\editor.exe";
        settings = Snapshot(std::move(groups));
        index = ApplicationGroupIndex::Build(settings, [] {}, false, facts);
    }
    // The code point count is taken from the number of UTF-16 units, which agrees only for text
    // without surrogate pairs. For "btw" it is 3, the number that comes back as the request's
    // erase count.
    InputEvent Match(std::u16string typed, WindowHandle window = FakeHandle(1)) {
        auto record = std::make_unique<TextExpansionMatchEvent::Record>();
        record->abbreviation = typed;
        record->codePoints = static_cast<std::int32_t>(typed.size());
        record->boundaryCharacter = u' ';
        record->foregroundWindow = window;
        return InputEvent{InputTime{}, TextExpansionMatchEvent{std::move(record)}};
    }
};

// Matches window 1 by the file name of its program, although the fake facts hold the full path.
// Window 2 fits no group built here, so its lookups go to the global group.
config::ApplicationGroup Notepad() {
    return Group("notepad", {Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, "notepad.exe")});
}

// All three actions carry the same pattern. With "work" active the limited one wins from second
// place; with no profile it drops out and "any" beats "later" by coming first.
TEST(TextExpansionLookupTest, ProfileRestrictedBeatsUnrestrictedAndFirstWinsOtherwise) {
    config::ApplicationGroup group = GlobalGroup();
    group.actions = {MakeAction("any", {Expansion("btw")}), MakeAction("limited", {Expansion("btw")}),
                     MakeAction("later", {Expansion("btw")})};
    group.actions[1].profile_ids = {"work"};
    EXPECT_EQ(FindExactExpansionTrigger(group, "work", u"btw").action->id, "limited");
    EXPECT_EQ(FindExactExpansionTrigger(group, "", u"btw").action->id, "any");
    EXPECT_FALSE(FindExactExpansionTrigger(group, "", u"BTW"));
}

TEST(TextExpansionLookupTest, CaseFormsAndBubbling) {
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("g", {Expansion("btw", true)})};
    config::ApplicationGroup notepad = Notepad();
    notepad.actions = {MakeAction("n", {Expansion("omw")})};
    // Makes a miss in this group final: "omw" is found here, while "btw", which only the global
    // group has, is not.
    notepad.bubble_up_to_global = false;
    ExpansionFixture f({notepad, global});
    const ActiveProfile none;
    EXPECT_EQ(FindTextExpansionAction(*f.index, FakeHandle(1), u"omw", none).action->id, "n");
    EXPECT_FALSE(FindTextExpansionAction(*f.index, FakeHandle(1), u"btw", none));  // the group does not bubble up
    const auto found = FindTextExpansionAction(*f.index, FakeHandle(2), u"Btw", none);
    ASSERT_TRUE(found);
    // The form number tells how the abbreviation was typed: 1 for a leading capital, 2 for all
    // capitals. "bTw" is neither form, so it finds no action at all.
    EXPECT_EQ(ExpansionCaseForm(found, u"Btw"), 1);
    EXPECT_EQ(ExpansionCaseForm(FindTextExpansionAction(*f.index, FakeHandle(2), u"BTW", none), u"BTW"), 2);
    EXPECT_FALSE(FindTextExpansionAction(*f.index, FakeHandle(2), u"bTw", none));
}

TEST(TextExpansionLookupTest, AnIgnoredGroupNeverExpands) {
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("g", {Expansion("btw")})};
    config::ApplicationGroup notepad = Notepad();
    notepad.is_ignored = true;
    // Bubbling is switched on so that only the ignored flag can stop the lookup from reaching the
    // global "btw".
    notepad.bubble_up_to_global = true;
    ExpansionFixture f({notepad, global});
    EXPECT_FALSE(FindTextExpansionAction(*f.index, FakeHandle(1), u"btw", {}));
}

TEST(TextExpansionDispatchTest, OneRequestPerEventWithTheRunOrOnlyTheBoundary) {
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("g", {Expansion("btw")})};
    ExpansionFixture f({global});
    TextExpansionDispatchAction action(f.settings, f.index, f.poster, f.profile);
    EXPECT_EQ(action.OnEvent(f.Match(u"btw")), HandleResult::Handled);
    // No trigger has this pattern. The event is still handled and still posts a request, but one
    // without a run, so nothing is erased and only the boundary is left to type.
    EXPECT_EQ(action.OnEvent(f.Match(u"xyz")), HandleResult::Handled);
    ASSERT_EQ(f.poster.requests.size(), 2u);
    ASSERT_TRUE(f.poster.requests[0]->run);
    EXPECT_EQ(f.poster.requests[0]->run->eraseCount, 3);
    EXPECT_EQ(f.poster.requests[0]->run->context.kind, config::TriggerKind::TextExpansion);
    EXPECT_EQ(f.poster.requests[0]->run->context.expansion_pattern, u"btw");
    EXPECT_FALSE(f.poster.requests[1]->run);
    // An event of another kind is passed on, and it comes after the count of two requests was
    // checked.
    const InputEvent other{InputTime{}, HotkeyEvent{}};
    EXPECT_EQ(action.OnEvent(other), HandleResult::NotHandled);
}

TEST(TextExpansionDispatchTest, AFailedPostTypesTheBoundaryAtOnce) {
    config::ApplicationGroup global = GlobalGroup();
    global.actions = {MakeAction("g", {Expansion("btw")})};
    ExpansionFixture f({global});
    // The poster refuses the request, so the action itself has to give back the boundary key. The
    // sink is put in place before the event is sent, because the typing happens inside OnEvent.
    f.poster.accept = false;
    RecordingInputSink sink;
    ScopedInputSink scope(sink);
    TextExpansionDispatchAction action(f.settings, f.index, f.poster, f.profile);
    action.OnEvent(f.Match(u"btw"));
    const auto records = sink.Records();
    ASSERT_EQ(records.size(), 3u);  // the space again and the completion marker; nothing erased
    EXPECT_EQ(records[0].ki.wVk, 0x20);
    // Records 0 and 1 are the press and release of the space; the marker has to follow them, as it
    // reports that the output is complete.
    EXPECT_EQ(records[2].ki.dwExtraInfo, kCompletionMarkerTag);
}

TEST(AutocorrectDispatchTest, AnExcludedProgramGetsOnlyItsKeyBack) {
    auto base = Snapshot({GlobalGroup()});
    // The snapshot is shared as const, so the test changes a copy of it and builds the index from
    // that copy.
    auto changed = std::make_shared<config::Settings>(*base);
    // The different case and the missing folder are deliberate: the entry still has to match
    // C:\Windows\notepad.exe.
    changed->autocorrect.excluded_apps = {"NOTEPAD.exe"};
    FakeWindowFacts facts;
    facts.windows[FakeHandle(1)] = {u"Untitled - Notepad", u"Notepad", 10};
    facts.windows[FakeHandle(2)] = {u"Editor", u"EditorFrame", 20};
    facts.images[10] = u"C:\\Windows\\notepad.exe";
    facts.images[20] = u"C:\\Tools\\editor.exe";
    std::shared_ptr<const config::Settings> settings = changed;
    auto index = ApplicationGroupIndex::Build(settings, [] {}, false, facts);
    RecordingPoster poster;
    AutocorrectDispatchAction action(settings, index, poster);
    // Both windows get the same kind of event, so the exclusion list alone decides the outcome.
    // Each event is handled, but notepad's becomes a request without a run and the editor's
    // becomes an autocorrect match.
    for (const auto window : {FakeHandle(1), FakeHandle(2)}) {
        auto payload = std::make_unique<AutocorrectMatchEvent::Payload>();
        payload->window = window;
        payload->boundaryCharacter = u' ';
        EXPECT_EQ(action.OnEvent(InputEvent{InputTime{}, AutocorrectMatchEvent{std::move(payload)}}),
                  HandleResult::Handled);
    }
    ASSERT_EQ(poster.requests.size(), 1u);  // notepad: the space only
    EXPECT_FALSE(poster.requests[0]->run);
    EXPECT_EQ(poster.matches.size(), 1u);   // the editor: the correction
}

}  // namespace
}  // namespace vn::input
