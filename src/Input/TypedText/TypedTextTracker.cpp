/*
 * Decides for each key whether it ends an abbreviation or a misspelled word, and queues at most
 * one replacement for it. OnKeyDown tries undo first, then handles shortcuts, Backspace, Enter and
 * Tab, and last the keys that translate to characters; expansion is asked before autocorrect. A
 * queued correction moves state_ from Idle to Correcting or Undoing. OnReplacementCompleted brings
 * it back and may arm undo, but a non-modifier key pressed in between cancels that follow-up.
 */
#include "Input/TypedText/TypedTextTracker.h"

#include <algorithm>

#include "Base/Text/Utf.h"
#include "Input/CaseFoldInvariant.h"
#include "Settings/Settings.h"

namespace vn::input {
namespace {

constexpr std::uint32_t kVkBack = 0x08;
constexpr std::uint32_t kVkTab = 0x09;
constexpr std::uint32_t kVkReturn = 0x0D;
constexpr std::uint32_t kVkSpace = 0x20;
constexpr std::uint32_t kVkPacket = 0xE7;

// OnKeyDown ignores these keys, so holding Shift for a capital neither clears the buffer nor uses
// up an armed undo.
bool IsModifierKey(std::uint32_t vk) {
    return (vk >= 16 && vk <= 18) || vk == 91 || vk == 92 || (vk >= 160 && vk <= 165);
}

bool IsControlUnit(char16_t unit) { return unit < 0x20 || unit == 0x7F; }

}  // namespace

bool IsPunctuationBoundary(char16_t unit) noexcept {
    switch (unit) {
        case u'!': case u',': case u'.': case u'?':
        case 0x060C: case 0x061F: case 0x06D4: case 0x3001: case 0x3002:
        case 0xFF01: case 0xFF0C: case 0xFF0E: case 0xFF1F: return true;
        default: return false;
    }
}

TypedTextTracker::TypedTextTracker(const IKeyTranslator& translator, const ICharacterTypes& types,
                                   ITypedTextQueue& queue)
    : translator_(&translator), types_(&types), queue_(&queue), word_(types) {}

// Boundary switches and the focus option are copied even when expansion is off; the pattern list
// is then empty, which is what makes ExpansionActive false.
void TypedTextTracker::LoadExpansionPatterns(const config::Settings& settings) {
    std::vector<std::u16string> patterns;
    if (settings.text_expansion.enabled) {
        for (const auto& group : settings.application_groups)
            for (const auto& action : group.actions)
                for (const auto& trigger : action.triggers) {
                    if (trigger.type != config::TriggerType::TextExpansion) continue;
                    const auto& expansion = trigger.text_expansion;
                    patterns.push_back(base::Utf8ToUtf16(expansion.pattern));
                    // Case forms become patterns of their own because the buffer is compared
                    // exactly: a pattern btw with forms Btw and BTW gives three entries.
                    if (expansion.follow_case && expansion.case_forms) {
                        if (!expansion.case_forms->capitalized.empty())
                            patterns.push_back(expansion.case_forms->capitalized);
                        if (!expansion.case_forms->all_upper.empty())
                            patterns.push_back(expansion.case_forms->all_upper);
                    }
                }
    }
    resetOnFocusInsideWindow_ = settings.text_expansion.reset_on_focus_inside_window;
    switches_ = {settings.text_expansion.space_boundary_enabled, settings.text_expansion.tab_boundary_enabled,
                 settings.text_expansion.enter_boundary_enabled, settings.text_expansion.punctuation_boundary_enabled};
    SetExpansionPatterns(std::move(patterns));
}

void TypedTextTracker::SetExpansionPatterns(std::vector<std::u16string> patterns) {
    patterns_.clear();
    longestPattern_ = 0;
    for (auto& pattern : patterns) {
        // An empty pattern would equal the empty buffer, so a second space in a row would count as
        // a match. Duplicates from several groups are kept once, as the queue finds the action for
        // the foreground window.
        if (pattern.empty() || std::find(patterns_.begin(), patterns_.end(), pattern) != patterns_.end()) continue;
        longestPattern_ = std::max(longestPattern_, pattern.size());
        patterns_.push_back(std::move(pattern));
    }
    buffer_.clear();
    buffer_.reserve(longestPattern_ + 1);
    bufferOverflow_ = false;
}

void TypedTextTracker::ConfigureAutocorrect(const config::AutocorrectSettings& settings,
                                            std::shared_ptr<const AutocorrectList> list) {
    list_ = settings.enabled ? std::move(list) : nullptr;
    excludedApps_.clear();
    for (const auto& app : settings.excluded_apps) {
        if (!app.empty()) excludedApps_.push_back(FoldCaseInvariant(base::Utf8ToUtf16(app)));
    }
    autocorrect_ = settings;
    word_.SetCorrectAfterCaretMove(settings.correct_after_caret_move);
    word_.Reset(false);
    state_ = CorrectionState::Idle;
    undoArmed_ = false;
}

void TypedTextTracker::Reset() {
    ClearBuffer();
    word_.Reset(false);
    word_.ForgetPreviousWord();
    state_ = CorrectionState::Idle;
    undoArmed_ = false;
}

void TypedTextTracker::LoseWord() noexcept {
    word_.Reset(false);
    state_ = CorrectionState::Idle;
    undoArmed_ = false;
}

// The buffer holds typed keys only, so an injected one ends the run. For autocorrect, an injected
// Tab, Enter, Space or non-word character still leaves a known word start.
void TypedTextTracker::NoteInjectedKey(std::uint32_t vk, char16_t character) {
    ClearBuffer();
    if (list_) {
        const bool boundary = vk == kVkTab || vk == kVkReturn || vk == kVkSpace ||
                              (vk == kVkPacket && ClassifyWordCharacter(character, *types_) == WordCharacterClass::Other);
        word_.Reset(boundary);
        word_.ForgetPreviousWord();
        // During a correction or undo state_ must survive injected keys, or OnReplacementCompleted
        // would have nothing to finish.
        if (state_ == CorrectionState::Idle) undoArmed_ = false;
    }
}

// Compares the whole buffer and then empties it, match or not, because the boundary ends the run.
// The returned view points at the entry in patterns_, so it outlives the clearing but not a call
// to SetExpansionPatterns.
std::optional<ExpansionCandidate> TypedTextTracker::TakeExpansionCandidate(BoundaryKind kind,
                                                                           char16_t character) noexcept {
    std::optional<ExpansionCandidate> candidate;
    if (!bufferOverflow_) {
        for (const auto& pattern : patterns_) {
            if (pattern == buffer_) {
                candidate = ExpansionCandidate{pattern, kind, character};
                break;
            }
        }
    }
    ClearBuffer();
    return candidate;
}

void TypedTextTracker::AppendToBuffer(char16_t unit) noexcept {
    // With a longest pattern of 3 and abc in the buffer, typing d leaves bcd. bufferOverflow_ then
    // blocks a match until the next clearing, so the tail of a longer word is not taken for an
    // abbreviation.
    if (buffer_.size() >= longestPattern_) {
        // Drop from the front; the buffer never grows past its reserve, so this allocates nothing.
        const std::size_t drop = buffer_.size() + 1 - longestPattern_;
        buffer_.erase(0, std::min(drop, buffer_.size()));
        bufferOverflow_ = true;
        if (longestPattern_ == 0) return;
    }
    buffer_.push_back(unit);
}

bool TypedTextTracker::OnKeyDown(std::uint32_t vk, std::uint32_t scanCode, config::ModifierBits modifiers,
                                 InputTime now) {
    if (IsModifierKey(vk)) return false;

    if (list_) {
        // A new key while a correction is still under way returns to Idle, so its later completion
        // arms no undo and sets no word length.
        state_ = CorrectionState::Idle;
        if (undoArmed_) {
            undoArmed_ = false;
            // The limit is inclusive: a correction completed at 100 s can be undone at 110 s but
            // not later. If the queue refuses, the key goes on as a plain Backspace.
            if (vk == kVkBack && modifiers == 0 && now - completionTime_ <= kUndoWindow) {
                CorrectionCandidate undo;
                undo.undo = true;
                undo.word = {lastTyped_.data(), lastTypedLength_};
                undo.trailingApostrophe = lastApostrophe_;
                undo.entry = lastEntry_;
                undo.caseForm = lastCaseForm_;
                undo.kind = lastKind_;
                undo.character = lastCharacter_;
                if (queue_->TryQueueAutocorrectMatch(undo)) {
                    ClearBuffer();
                    RecordPendingCorrection(undo);
                    return true;
                }
            }
        }
    }

    if ((modifiers & (config::kModifierCtrl | config::kModifierAlt | config::kModifierWin)) != 0) {
        ClearBuffer();
        LoseWord();
        return false;
    }

    if (vk == kVkBack) {
        // The buffer is emptied, not shortened: after btx, Backspace and w it holds only w. word_
        // handles the step back itself.
        ClearBuffer();
        if (!list_) return false;
        word_.Backspace();
        return false;
    }

    // Taken by key code ahead of translation, because a control unit further down would drop the
    // word without ending it.
    if (vk == kVkReturn || vk == kVkTab) {
        const BoundaryKind kind = vk == kVkReturn ? BoundaryKind::Enter : BoundaryKind::Tab;
        bool queued = false;
        if (ExpansionActive()) {
            const bool switchOn = kind == BoundaryKind::Enter ? switches_.enter : switches_.tab;
            if (switchOn) {
                if (const auto candidate = TakeExpansionCandidate(kind, 0))
                    queued = queue_->TryQueueTextExpansionMatch(*candidate);
            } else {
                // Unlike a space or punctuation mark with its switch off, which joins the buffer,
                // this key still ends the run.
                ClearBuffer();
            }
        }
        if (list_) {
            const char16_t apostrophe = word_.TakePendingApostrophe();
            // The word is ended even if an expansion was queued, so word_ keeps up with the text;
            // only the correction is held back.
            const auto candidate = word_.EndWord(apostrophe, -1);
            if (candidate && !queued) queued = TryStartCorrection(*candidate, kind, 0);
        }
        return queued;
    }

    std::array<char16_t, 8> units{};
    const int count = translator_->Translate(vk, scanCode, (modifiers & config::kModifierShift) != 0, units);
    if (count <= 0) {
        ClearBuffer();
        LoseWord();
        return false;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), units.size());

    bool queued = false;
    if (ExpansionActive()) {
        std::optional<ExpansionCandidate> candidate;
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t unit = units[i];
            if (IsControlUnit(unit)) {
                ClearBuffer();
                break;
            }
            if (unit == u' ' && switches_.space) {
                candidate = TakeExpansionCandidate(BoundaryKind::Space, unit);
                break;
            }
            if (switches_.punctuation && IsPunctuationBoundary(unit)) {
                candidate = TakeExpansionCandidate(BoundaryKind::Character, unit);
                break;
            }
            AppendToBuffer(unit);
        }
        if (candidate) queued = queue_->TryQueueTextExpansionMatch(*candidate);
    }

    if (list_) {
        // Only a key giving a single unit can start a correction. With several units, each still
        // goes to word_ up to a control unit, but a word they end is not corrected.
        if (n == 1) {
            const char16_t unit = units[0];
            if (IsControlUnit(unit)) {
                LoseWord();
            } else if (const auto candidate = word_.AddCharacter(unit); candidate && !queued) {
                queued = TryStartCorrection(*candidate, unit == u' ' ? BoundaryKind::Space : BoundaryKind::Character,
                                            unit);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                if (IsControlUnit(units[i])) {
                    LoseWord();
                    break;
                }
                (void)word_.AddCharacter(units[i]);
            }
        }
    }
    return queued;
}

bool TypedTextTracker::TryStartCorrection(const WordCandidate& candidate, BoundaryKind kind, char16_t character) {
    if (!list_ || !candidate.eligible || candidate.word.size() > list_->LongestTypoUnits()) return false;
    if (kind == BoundaryKind::Enter && !autocorrect_.correct_at_enter) return false;
    if (kind == BoundaryKind::Tab && !autocorrect_.correct_at_tab) return false;
    const auto hit = list_->Lookup(candidate.word, autocorrect_.follow_case);
    if (!hit) return false;
    CorrectionCandidate correction;
    correction.word = candidate.word;
    correction.trailingApostrophe = candidate.trailingApostrophe;
    correction.entry = hit->entry;
    correction.caseForm = hit->caseForm;
    correction.kind = kind;
    correction.character = character;
    if (!queue_->TryQueueAutocorrectMatch(correction)) return false;
    RecordPendingCorrection(correction);
    return true;
}

void TypedTextTracker::RecordPendingCorrection(const CorrectionCandidate& candidate) {
    undoArmed_ = false;
    // Undo returns before the last-typed fields are written, as OnReplacementCompleted still needs
    // the word held there; the undo candidate's own view points into it.
    if (candidate.undo) {
        state_ = CorrectionState::Undoing;
        word_.Reset(false);
        return;
    }
    state_ = CorrectionState::Correcting;
    lastTypedLength_ = static_cast<std::uint8_t>(std::min(candidate.word.size(), lastTyped_.size()));
    // Copied before word_ is reset, since the view points at the tracker's snapshot.
    std::copy_n(candidate.word.begin(), lastTypedLength_, lastTyped_.begin());
    lastApostrophe_ = candidate.trailingApostrophe;
    lastEntry_ = candidate.entry;
    lastCaseForm_ = candidate.caseForm;
    lastKind_ = candidate.kind;
    lastCharacter_ = candidate.character;
    word_.Reset(false);
    const bool tabOrEnter = candidate.kind == BoundaryKind::Tab || candidate.kind == BoundaryKind::Enter;
    undoAllowed_ = autocorrect_.undo_with_backspace && !tabOrEnter;
    correctionLength_ = tabOrEnter || !list_ ? 0 : list_->CountCorrectionCodePoints(candidate.entry, candidate.caseForm);
}

// Finishes what RecordPendingCorrection began. Without applied, or when another key has already
// set state_ to Idle, nothing is armed or restored.
void TypedTextTracker::OnReplacementCompleted(InputTime now, bool applied) {
    if (applied && state_ == CorrectionState::Correcting) {
        if (undoAllowed_) {
            undoArmed_ = true;
            completionTime_ = now;
        }
        // The length covers the ending too: a three-letter correction and its space give 3 + 1 =
        // 4, or 5 with a trailing apostrophe.
        if (correctionLength_ != 0 && word_.Clean())
            word_.SetLastWordLength(correctionLength_ + 1 + (lastApostrophe_ ? 1 : 0));
    } else if (applied && state_ == CorrectionState::Undoing) {
        const std::u16string_view typed(lastTyped_.data(), lastTypedLength_);
        // If the ending stays, the typed word is a finished one and only its length is noted;
        // otherwise Restore makes it the current word again.
        if (autocorrect_.undo_keeps_ending) {
            if (word_.Clean()) word_.SetLastWordLength(CountCodePoints(typed) + 1 + (lastApostrophe_ ? 1 : 0));
        } else {
            word_.Restore(typed, lastApostrophe_);
        }
    }
    state_ = CorrectionState::Idle;
}

}  // namespace vn::input
