// The typed-text tracker fed arbitrary key streams: letters, digits, boundaries, Backspace, caret keys,
// dead keys, keys of other layouts, modifier combinations, the program's own injected keys, completed
// and abandoned replacements, resets and long pauses. Whatever the order:
//   - the expansion buffer never grows past the longest abbreviation and the word past its capacity;
//   - every queued expansion is one of the abbreviations, as typed or in one of its case forms;
//   - every queued correction names an entry of the list, a word of 2 to 64 units, and (unless it is
//     an undo) a word the list finds;
//   - a key is swallowed only when a match was queued for it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/Input/TypedText/FakeKeyboard.h"
#include "Base/Text/OrdinalCase.h"

namespace {

using namespace vn::input;
using namespace vn::input::testing;
using namespace std::chrono_literals;
namespace config = vn::config;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "typed_text_tracker: %s\n", what);
    std::abort();
}

constexpr std::uint32_t kKeys[] = {'B', 'T', 'W', 'E', 'H', 'O', 'M', 'R', 'I', 'C', 'V', 'D', 'N', '1', ' ', kVkQuote,
                                   kVkPeriod, kVkComma, kVkSemicolon, kVkBack, kVkTab, kVkReturn, kVkLeft, 0x1B,
                                   kVkDeadPair, 0xE2, 0xE3, 0x7C, kVkShift, 'A', 'S', 'L'};

const std::vector<std::u16string> kPatterns = {u"btw", u"omw", u"on my way", u"a", u"don't"};
constexpr std::string_view kList = "teh\tthe\nrecieve\treceive\ndont\tdon't\nbtw\tby the way\nomw\ton my way\n";

bool IsPatternForm(std::u16string_view typed) {
    for (const auto& pattern : kPatterns) {
        if (vn::base::EqualsOrdinalIgnoreCase(typed, pattern)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FakeUsLayout layout;
    RecordingQueue queue;
    TypedTextTracker tracker{layout, PlatformCharacterTypes(), queue};
    const std::uint8_t setup = data[0];
    if (setup & 1) tracker.SetExpansionPatterns(kPatterns);
    tracker.SetBoundarySwitches({(setup & 2) != 0, (setup & 4) != 0, (setup & 8) != 0, (setup & 16) != 0});
    config::AutocorrectSettings settings;
    settings.enabled = (setup & 32) != 0;
    settings.follow_case = (setup & 64) != 0;
    settings.undo_with_backspace = (setup & 128) != 0;
    const auto list = AutocorrectList::Load(kList).list;
    if (!list) Fail("the fixed list does not load");
    tracker.ConfigureAutocorrect(settings, list);

    std::size_t longest = 0;
    for (const auto& pattern : kPatterns) longest = std::max(longest, pattern.size());
    InputTime now = InputTime{} + 1h;
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t step = data[i];
        const std::size_t expansionsBefore = queue.expansions.size();
        const std::size_t correctionsBefore = queue.corrections.size();
        bool swallowed = false;
        switch (step >> 5) {
            case 0: case 1: case 2: case 3: case 4: {  // a plain or shifted key
                now += 40ms;
                const config::ModifierBits shift = (step >> 5) == 4 ? config::kModifierShift : 0;
                swallowed = tracker.OnKeyDown(kKeys[step & 31], 0, shift, now);
                break;
            }
            case 5: {  // a key with Ctrl, Alt or Win held
                now += 40ms;
                const config::ModifierBits held[] = {config::kModifierCtrl, config::kModifierAlt,
                                                     config::kModifierWin, config::kModifierShift};
                swallowed = tracker.OnKeyDown(kKeys[step & 31], 0, held[(step >> 3) & 3], now);
                break;
            }
            case 6:  // the program's own output
                if (step & 16) {
                    tracker.OnReplacementCompleted(now, (step & 1) != 0);
                } else {
                    tracker.NoteInjectedKey(kKeys[step & 15], static_cast<char16_t>(u'a' + (step & 15)));
                }
                break;
            default:  // the queue refusing, a reset, or a long pause
                switch (step & 3) {
                    case 0: queue.acceptExpansions = !queue.acceptExpansions; break;
                    case 1: queue.acceptCorrections = !queue.acceptCorrections; break;
                    case 2: tracker.Reset(); break;
                    default: now += 11s; break;
                }
                break;
        }
        if (tracker.ExpansionBuffer().size() > longest) Fail("the expansion buffer outgrew the longest abbreviation");
        if (tracker.Words().Word().size() > WordTracker::kCapacity) Fail("the word outgrew its capacity");
        const bool queued = queue.expansions.size() != expansionsBefore || queue.corrections.size() != correctionsBefore;
        if (swallowed && !queued) Fail("a key was swallowed without a match");
        if (queue.expansions.size() > expansionsBefore + 1 || queue.corrections.size() > correctionsBefore + 1)
            Fail("one key queued more than one match of a kind");
        for (std::size_t k = expansionsBefore; k < queue.expansions.size(); ++k) {
            if (!IsPatternForm(queue.expansions[k])) Fail("an expansion that is no abbreviation");
        }
        for (std::size_t k = correctionsBefore; k < queue.corrections.size(); ++k) {
            const auto& correction = queue.corrections[k];
            if (correction.word.size() < 2 || correction.word.size() > WordTracker::kCapacity)
                Fail("a correction of a word outside its bounds");
            if (!correction.undo && !list->Lookup(correction.word, settings.follow_case))
                Fail("a correction of a word the list does not have");
        }
    }
    return 0;
}
