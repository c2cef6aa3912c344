/*
 * Lets tests drive the typed-text tracker without a real keyboard or a real replacement. Text runs
 * through two opposite mappings: KeyFor turns a character into a virtual key and a Shift state,
 * and Translate turns such a key back into its character. For printable keys the two must agree,
 * or the text a test types is not the text the tracker sees. What the tracker then offers ends up
 * in RecordingQueue, whose two switches decide whether an offer is taken.
 */
#pragma once
// A US keyboard layout for the typed-text tests, a queue that records what the tracker offers, and a
// helper that types text key by key.
#include <string>
#include <vector>

#include "Input/TypedText/TypedTextTracker.h"

namespace vn::input::testing {

inline constexpr std::uint32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkLeft = 0x25, kVkQuote = 0xDE,
                               kVkPeriod = 0xBE, kVkComma = 0xBC, kVkSemicolon = 0xBA, kVkDeadPair = 0xE1,
                               kVkShift = 0xA0;

class FakeUsLayout final : public IKeyTranslator {
public:
    int Translate(std::uint32_t vk, std::uint32_t, bool shift, std::span<char16_t, 8> units) const override {
        if (vk >= 'A' && vk <= 'Z') {
            units[0] = static_cast<char16_t>(shift ? vk : vk + 0x20);
            return 1;
        }
        if (vk >= '0' && vk <= '9') {
            // Shift changes only the 1 key here, giving '!'; Shift with another digit still gives
            // the digit.
            units[0] = shift && vk == '1' ? u'!' : static_cast<char16_t>(vk);
            return 1;
        }
        switch (vk) {
            case ' ': units[0] = u' '; return 1;
            case kVkQuote: units[0] = shift ? u'"' : u'\''; return 1;
            case kVkPeriod: units[0] = u'.'; return 1;
            case kVkComma: units[0] = u','; return 1;
            case kVkSemicolon: units[0] = shift ? u':' : u';'; return 1;
            case 0x1B: units[0] = 0x1B; return 1;  // Escape gives a control unit
            // One key press can yield two units, so the result 2 tells the caller to read units[0]
            // and units[1].
            case kVkDeadPair: units[0] = u'`'; units[1] = u'q'; return 2;
            case 0xE2: units[0] = u'\u00E9'; return 1;  // a key of another layout that types e-acute
            case 0xE3: units[0] = u'\u0301'; return 1;  // and one that types a combining acute
            default: return 0;
        }
    }
};

class RecordingQueue final : public ITypedTextQueue {
public:
    bool acceptExpansions = true;
    bool acceptCorrections = true;
    std::vector<std::u16string> expansions;
    std::vector<BoundaryKind> expansionKinds;
    struct Correction {
        bool undo;
        std::u16string word;
        char16_t apostrophe;
        CorrectionCaseForm caseForm;
        BoundaryKind kind;
        char16_t character;
    };
    std::vector<Correction> corrections;

    bool TryQueueTextExpansionMatch(const ExpansionCandidate& candidate) override {
        // A refusal is recorded nowhere, so the vectors hold accepted offers only, and expansions
        // and expansionKinds stay equal in length.
        if (!acceptExpansions) return false;
        expansions.emplace_back(candidate.abbreviation);
        expansionKinds.push_back(candidate.kind);
        return true;
    }
    bool TryQueueAutocorrectMatch(const CorrectionCandidate& candidate) override {
        if (!acceptCorrections) return false;
        corrections.push_back({candidate.undo, std::u16string(candidate.word), candidate.trailingApostrophe,
                               candidate.caseForm, candidate.kind, candidate.character});
        return true;
    }
};

// The virtual key and Shift state that type `c` on the fake layout.
inline std::pair<std::uint32_t, bool> KeyFor(char c) {
    // Letter keys have the codes of the capitals: 'b' is 0x62, less 0x20 is 0x42, the code of 'B',
    // sent without Shift.
    if (c >= 'a' && c <= 'z') return {static_cast<std::uint32_t>(c - 0x20), false};
    if (c >= 'A' && c <= 'Z') return {static_cast<std::uint32_t>(c), true};
    if (c >= '0' && c <= '9') return {static_cast<std::uint32_t>(c), false};
    switch (c) {
        case ' ': return {' ', false};
        case '\'': return {kVkQuote, false};
        case '.': return {kVkPeriod, false};
        case ',': return {kVkComma, false};
        case '!': return {'1', true};
        case ';': return {kVkSemicolon, false};
        // Tab, Enter and Backspace have no case in Translate, which returns 0 for them, so the
        // tracker has to know them by virtual key.
        case '\t': return {kVkTab, false};
        case '\n': return {kVkReturn, false};
        case '\b': return {kVkBack, false};
        default: return {0x7C, false};  // F13: no character
    }
}

}  // namespace vn::input::testing
