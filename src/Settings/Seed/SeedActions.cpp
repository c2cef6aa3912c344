// The seed's actions, group by group: mostly a gesture that presses an application's own key
// combination; window handling through the window builtins; eight desktop actions without a body that
// keep the global window gestures off the desktop and the taskbar.
#include "Settings/Seed/SeedSteps.h"
#include "Settings/Seed/SeedTables.h"

namespace vn::config {
namespace {

// Selects which triggers TriggersOf builds for a row. The first two kinds read the row's gesture
// column, the third ignores it. A new kind needs its own case there: without one the row gets an
// empty trigger list, and the merge skips an action that has no trigger left.
enum class TriggerKind { Gesture, HotkeyThenGesture, TextExpansion };
// Selects how StepsOf turns a row's last two columns into script text. KeyCombo reads `piece`
// alone, WindowCall and Call read both columns, and the other three read neither, so their rows
// leave both empty.
enum class StepsKind { None, KeyCombo, WindowCall, Call, MaximizeOrRestore, TypeShrug };

// The flat form of one seed action. It holds only enumerators and views of string literals, so the
// whole table can be a compile-time constant; strings and trigger lists are made later, in
// BuildActions. The literals last as long as the program, so a view copied out of a row stays
// valid.
struct ActionRow {
    // The merge looks this id up among the groups after adding the seed's own. If no group
    // matches, the action is skipped without an error, so a misspelt id here shows only as an
    // action that never appears.
    std::string_view group;
    // Must be unique in the whole table, not just within its group: the merge skips a row when an
    // action in any application group already has this id. Changing an id makes the merge treat
    // the action as a new one, so a configuration with an older seed version could receive it
    // beside the copy it already has.
    std::string_view id;
    // Identifies a text rather than holding one; the merge asks its text source for the wording.
    // Rows may share a value: the Explorer and browser refresh actions both use ActionRefresh
    // while their ids differ.
    DefaultSeedText name;
    TriggerKind triggers;
    // The id of a gesture that must be defined by the time actions are merged, or the trigger is
    // dropped. The merge does not compare gesture triggers with each other, so one gesture can
    // serve several groups: the square makes a new folder in Explorer and shows the desktop in the
    // global group. Empty for the text expansion row.
    std::string_view gesture;
    StepsKind steps;
    std::string_view piece;  // the key combination, or the builtin's name
    std::string_view extra;  // the builtin's extra argument (window call) or its argument (call)
};

using T = DefaultSeedText;
using K = TriggerKind;
using S = StepsKind;

// Table order is the order of the actions within their groups after a fresh seed.
constexpr ActionRow kActionRows[] = {
    // seed-group-desktop
    {"seed-group-desktop", "seed-action-desktop-ignore-maximize", T::ActionBlockMaximizeOrRestore,
     K::Gesture, "seed-gesture-diagonal-up-right", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-minimize", T::ActionBlockMinimize,
     K::Gesture, "seed-gesture-diagonal-down-left", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-close-window", T::ActionBlockCloseWindow,
     K::Gesture, "seed-gesture-diagonal-up-right-back", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-close-tab", T::ActionBlockCloseTabOrDocument,
     K::Gesture, "seed-gesture-diagonal-up-left-back", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-center", T::ActionBlockCenterWindow,
     K::Gesture, "seed-gesture-letter-c", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-previous-monitor", T::ActionBlockMoveToThePreviousMonitor,
     K::Gesture, "seed-gesture-swirl-left", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-next-monitor", T::ActionBlockMoveToTheNextMonitor,
     K::Gesture, "seed-gesture-swirl-right", S::None, "", ""},
    {"seed-group-desktop", "seed-action-desktop-ignore-topmost", T::ActionBlockAlwaysOnTop,
     K::Gesture, "seed-gesture-right-down", S::None, "", ""},

    // seed-group-explorer
    {"seed-group-explorer", "seed-action-parent-folder", T::ActionGoToParentFolder,
     K::Gesture, "seed-gesture-diagonal-up-left", S::KeyCombo, "%{UP}", ""},
    {"seed-group-explorer", "seed-action-explorer-refresh", T::ActionRefresh,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "{F5}", ""},
    {"seed-group-explorer", "seed-action-explorer-new-tab", T::ActionNewTab,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "^T", ""},
    {"seed-group-explorer", "seed-action-explorer-close-tab", T::ActionCloseTab,
     K::Gesture, "seed-gesture-diagonal-up-left-back", S::KeyCombo, "^W", ""},
    {"seed-group-explorer", "seed-action-explorer-rename", T::ActionRename,
     K::Gesture, "seed-gesture-letter-r", S::KeyCombo, "{F2}", ""},
    {"seed-group-explorer", "seed-action-explorer-new-folder", T::ActionNewFolder,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^+N", ""},

    // seed-group-browsers
    {"seed-group-browsers", "seed-action-browser-refresh", T::ActionRefresh,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "{F5}", ""},
    {"seed-group-browsers", "seed-action-browser-new-tab", T::ActionNewTab,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "^T", ""},
    {"seed-group-browsers", "seed-action-browser-reopen-tab", T::ActionReopenClosedTab,
     K::Gesture, "seed-gesture-left-down", S::KeyCombo, "^+T", ""},
    {"seed-group-browsers", "seed-action-browser-address-bar", T::ActionGoToTheAddressBar,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "^L", ""},
    {"seed-group-browsers", "seed-action-browser-bookmark", T::ActionBookmarkThisPage,
     K::Gesture, "seed-gesture-letter-v", S::KeyCombo, "^D", ""},

    // seed-app-excel
    {"seed-app-excel", "seed-action-excel-previous-sheet", T::ActionPreviousWorksheet,
     K::Gesture, "seed-gesture-left", S::KeyCombo, "^{PGUP}", ""},
    {"seed-app-excel", "seed-action-excel-next-sheet", T::ActionNextWorksheet,
     K::Gesture, "seed-gesture-right", S::KeyCombo, "^{PGDN}", ""},
    {"seed-app-excel", "seed-action-excel-first-cell", T::ActionGoToCellA1,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "^{HOME}", ""},
    {"seed-app-excel", "seed-action-excel-last-cell", T::ActionGoToTheLastUsedCell,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "^{END}", ""},
    {"seed-app-excel", "seed-action-excel-insert-sheet", T::ActionInsertWorksheet,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "+{F11}", ""},
    {"seed-app-excel", "seed-action-excel-recalculate", T::ActionRecalculate,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "{F9}", ""},
    {"seed-app-excel", "seed-action-excel-edit-cell", T::ActionEditTheActiveCell,
     K::Gesture, "seed-gesture-letter-r", S::KeyCombo, "{F2}", ""},

    // seed-app-word
    {"seed-app-word", "seed-action-word-start", T::ActionGoToTheStartOfTheDocument,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "^{HOME}", ""},
    {"seed-app-word", "seed-action-word-end", T::ActionGoToTheEndOfTheDocument,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "^{END}", ""},
    {"seed-app-word", "seed-action-word-previous-edit", T::ActionGoToThePreviousEdit,
     K::Gesture, "seed-gesture-left", S::KeyCombo, "+{F5}", ""},
    {"seed-app-word", "seed-action-word-page-break", T::ActionInsertPageBreak,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "^{ENTER}", ""},
    {"seed-app-word", "seed-action-word-change-case", T::ActionChangeCase,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "+{F3}", ""},
    {"seed-app-word", "seed-action-word-spelling", T::ActionCheckSpellingAndGrammar,
     K::Gesture, "seed-gesture-letter-v", S::KeyCombo, "{F7}", ""},
    {"seed-app-word", "seed-action-word-print-preview", T::ActionPrintPreview,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^{F2}", ""},

    // seed-app-powerpoint
    {"seed-app-powerpoint", "seed-action-powerpoint-previous-slide", T::ActionPreviousSlide,
     K::Gesture, "seed-gesture-left", S::KeyCombo, "{PGUP}", ""},
    {"seed-app-powerpoint", "seed-action-powerpoint-next-slide", T::ActionNextSlide,
     K::Gesture, "seed-gesture-right", S::KeyCombo, "{PGDN}", ""},
    {"seed-app-powerpoint", "seed-action-powerpoint-first-slide", T::ActionFirstSlide,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "{HOME}", ""},
    {"seed-app-powerpoint", "seed-action-powerpoint-last-slide", T::ActionLastSlide,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "{END}", ""},
    {"seed-app-powerpoint", "seed-action-powerpoint-show-from-start", T::ActionStartSlideShowFromTheBeginning,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "{F5}", ""},
    {"seed-app-powerpoint", "seed-action-powerpoint-show-from-current", T::ActionStartSlideShowFromThisSlide,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "+{F5}", ""},

    // seed-app-outlook
    {"seed-app-outlook", "seed-action-outlook-mail", T::ActionGoToMail,
     K::Gesture, "seed-gesture-letter-m", S::KeyCombo, "^1", ""},
    {"seed-app-outlook", "seed-action-outlook-calendar", T::ActionGoToCalendar,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^2", ""},
    {"seed-app-outlook", "seed-action-outlook-send-receive", T::ActionSendReceiveAllFolders,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "{F9}", ""},
    {"seed-app-outlook", "seed-action-outlook-reply", T::ActionReply,
     K::Gesture, "seed-gesture-left-down", S::KeyCombo, "^R", ""},
    {"seed-app-outlook", "seed-action-outlook-flag", T::ActionFlagOrUnflag,
     K::Gesture, "seed-gesture-letter-v", S::KeyCombo, "{INSERT}", ""},

    // seed-app-vscode
    {"seed-app-vscode", "seed-action-vscode-previous-editor", T::ActionPreviousEditor,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "^{PGUP}", ""},
    {"seed-app-vscode", "seed-action-vscode-next-editor", T::ActionNextEditor,
     K::Gesture, "seed-gesture-up-right", S::KeyCombo, "^{PGDN}", ""},
    {"seed-app-vscode", "seed-action-vscode-toggle-panel", T::ActionShowOrHideThePanel,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "^J", ""},
    {"seed-app-vscode", "seed-action-vscode-toggle-sidebar", T::ActionShowOrHideTheSidebar,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "^B", ""},
    {"seed-app-vscode", "seed-action-vscode-command-palette", T::ActionCommandPalette,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^+P", ""},
    {"seed-app-vscode", "seed-action-vscode-rename-symbol", T::ActionRenameSymbol,
     K::Gesture, "seed-gesture-letter-r", S::KeyCombo, "{F2}", ""},
    {"seed-app-vscode", "seed-action-vscode-new-file", T::ActionNewFile,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "^N", ""},
    {"seed-app-vscode", "seed-action-vscode-reopen-editor", T::ActionReopenClosedEditor,
     K::Gesture, "seed-gesture-left-down", S::KeyCombo, "^+T", ""},
    {"seed-app-vscode", "seed-action-vscode-format-document", T::ActionFormatDocument,
     K::Gesture, "seed-gesture-letter-v", S::KeyCombo, "+%F", ""},

    // seed-app-acrobat
    {"seed-app-acrobat", "seed-action-acrobat-previous-page", T::ActionPreviousPage,
     K::Gesture, "seed-gesture-left", S::KeyCombo, "^{PGUP}", ""},
    {"seed-app-acrobat", "seed-action-acrobat-next-page", T::ActionNextPage,
     K::Gesture, "seed-gesture-right", S::KeyCombo, "^{PGDN}", ""},
    {"seed-app-acrobat", "seed-action-acrobat-first-page", T::ActionFirstPage,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "{HOME}", ""},
    {"seed-app-acrobat", "seed-action-acrobat-last-page", T::ActionLastPage,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "{END}", ""},
    {"seed-app-acrobat", "seed-action-acrobat-fit-page", T::ActionFitPage,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^0", ""},
    {"seed-app-acrobat", "seed-action-acrobat-fit-width", T::ActionFitWidth,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "^2", ""},

    // seed-app-photoshop
    {"seed-app-photoshop", "seed-action-photoshop-fit", T::ActionFitOnScreen,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^0", ""},
    {"seed-app-photoshop", "seed-action-photoshop-actual-size", T::ActionActualSize,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "^1", ""},
    {"seed-app-photoshop", "seed-action-photoshop-new-layer", T::ActionNewLayer,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "^+%N", ""},
    {"seed-app-photoshop", "seed-action-photoshop-duplicate-layer", T::ActionDuplicateLayer,
     K::Gesture, "seed-gesture-left-down", S::KeyCombo, "^J", ""},
    {"seed-app-photoshop", "seed-action-photoshop-free-transform", T::ActionFreeTransform,
     K::Gesture, "seed-gesture-letter-r", S::KeyCombo, "^T", ""},
    {"seed-app-photoshop", "seed-action-photoshop-deselect", T::ActionDeselect,
     K::Gesture, "seed-gesture-letter-v", S::KeyCombo, "^D", ""},
    {"seed-app-photoshop", "seed-action-photoshop-merge-down", T::ActionMergeDown,
     K::Gesture, "seed-gesture-letter-m", S::KeyCombo, "^E", ""},
    {"seed-app-photoshop", "seed-action-photoshop-toggle-panels", T::ActionShowOrHidePanels,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "{TAB}", ""},

    // seed-app-illustrator
    {"seed-app-illustrator", "seed-action-illustrator-fit", T::ActionFitArtboardInWindow,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "^0", ""},
    {"seed-app-illustrator", "seed-action-illustrator-actual-size", T::ActionActualSize,
     K::Gesture, "seed-gesture-up-down", S::KeyCombo, "^1", ""},
    {"seed-app-illustrator", "seed-action-illustrator-group", T::ActionGroup,
     K::Gesture, "seed-gesture-right-up", S::KeyCombo, "^G", ""},
    {"seed-app-illustrator", "seed-action-illustrator-ungroup", T::ActionUngroup,
     K::Gesture, "seed-gesture-left-down", S::KeyCombo, "^+G", ""},
    {"seed-app-illustrator", "seed-action-illustrator-lock", T::ActionLockSelection,
     K::Gesture, "seed-gesture-down-right", S::KeyCombo, "^2", ""},
    {"seed-app-illustrator", "seed-action-illustrator-hide", T::ActionHideSelection,
     K::Gesture, "seed-gesture-letter-r", S::KeyCombo, "^3", ""},
    {"seed-app-illustrator", "seed-action-illustrator-outline", T::ActionSwitchBetweenOutlineAndPreview,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "^Y", ""},

    // seed-group-global
    {"seed-group-global", "seed-action-copy", T::ActionCopy,
     K::Gesture, "seed-gesture-up", S::KeyCombo, "^C", ""},
    {"seed-group-global", "seed-action-paste", T::ActionPaste,
     K::Gesture, "seed-gesture-down", S::KeyCombo, "^V", ""},
    {"seed-group-global", "seed-action-cut", T::ActionCut,
     K::Gesture, "seed-gesture-letter-x", S::KeyCombo, "^X", ""},
    {"seed-group-global", "seed-action-back", T::ActionBack,
     K::Gesture, "seed-gesture-left", S::KeyCombo, "%{LEFT}", ""},
    {"seed-group-global", "seed-action-forward", T::ActionForward,
     K::Gesture, "seed-gesture-right", S::KeyCombo, "%{RIGHT}", ""},
    {"seed-group-global", "seed-action-previous-tab", T::ActionPreviousTab,
     K::Gesture, "seed-gesture-up-left", S::KeyCombo, "^+{TAB}", ""},
    {"seed-group-global", "seed-action-next-tab", T::ActionNextTab,
     K::Gesture, "seed-gesture-up-right", S::KeyCombo, "^{TAB}", ""},
    {"seed-group-global", "seed-action-maximize-restore", T::ActionMaximizeOrRestoreWindow,
     K::Gesture, "seed-gesture-diagonal-up-right", S::MaximizeOrRestore, "", ""},
    {"seed-group-global", "seed-action-minimize", T::ActionMinimizeWindow,
     K::Gesture, "seed-gesture-diagonal-down-left", S::WindowCall, "WindowMinimize", ""},
    {"seed-group-global", "seed-action-close-window", T::ActionCloseWindow,
     K::Gesture, "seed-gesture-diagonal-up-right-back", S::WindowCall, "WindowClose", ""},
    {"seed-group-global", "seed-action-close-tab", T::ActionCloseTabOrDocument,
     K::Gesture, "seed-gesture-diagonal-up-left-back", S::KeyCombo, "^{F4}", ""},
    {"seed-group-global", "seed-action-escape", T::ActionPressEscape,
     K::Gesture, "seed-gesture-diagonal-up-left", S::KeyCombo, "{ESC}", ""},
    {"seed-group-global", "seed-action-delete", T::ActionPressDelete,
     K::Gesture, "seed-gesture-diagonal-down-right", S::KeyCombo, "{DELETE}", ""},
    {"seed-group-global", "seed-action-previous-monitor", T::ActionMoveWindowToThePreviousMonitor,
     K::Gesture, "seed-gesture-swirl-left", S::WindowCall, "WindowSendToPreviousMonitor", "true"},
    {"seed-group-global", "seed-action-next-monitor", T::ActionMoveWindowToTheNextMonitor,
     K::Gesture, "seed-gesture-swirl-right", S::WindowCall, "WindowSendToNextMonitor", "true"},
    {"seed-group-global", "seed-action-center", T::ActionCenterWindow,
     K::Gesture, "seed-gesture-letter-c", S::WindowCall, "WindowCenterToScreen", ""},
    {"seed-group-global", "seed-action-topmost", T::ActionToggleAlwaysOnTop,
     K::Gesture, "seed-gesture-right-down", S::WindowCall, "WindowToggleTopmost", ""},
    {"seed-group-global", "seed-action-capture-region", T::ActionCapturePartOfTheScreen,
     K::Gesture, "seed-gesture-letter-s", S::KeyCombo, "@+S", ""},
    {"seed-group-global", "seed-action-open-explorer", T::ActionOpenFileExplorer,
     K::Gesture, "seed-gesture-letter-e", S::Call, "ShellRun", "explorer"},
    {"seed-group-global", "seed-action-task-view", T::ActionShowTaskView,
     K::Gesture, "seed-gesture-letter-w", S::KeyCombo, "@{TAB}", ""},
    {"seed-group-global", "seed-action-show-desktop", T::ActionShowDesktop,
     K::Gesture, "seed-gesture-square", S::KeyCombo, "@D", ""},
    {"seed-group-global", "seed-action-open-settings", T::ActionOpenSettings,
     K::HotkeyThenGesture, "seed-gesture-triangle", S::Call, "UIShowSettings", ""},
    {"seed-group-global", "seed-action-shrug", T::ActionTypeAShrug,
     K::TextExpansion, "", S::TypeShrug, "", ""},
};
// Stops the build when a row is added or lost without this number being changed as well. The
// current sum is 74 rows for the desktop and the applications plus 23 for the global group, which
// makes 97.
static_assert(std::size(kActionRows) == 97);

// Produces the script text that becomes the action's body. An empty result has a meaning of its
// own: the merge then creates the action without calling MakeActionBody, so the body keeps its
// default state.
std::string StepsOf(const ActionRow& row) {
    switch (row.steps) {
        // Used by the eight desktop rows. They are still added as actions, because the merge
        // demands a remaining trigger but not a body.
        case StepsKind::None: return {};
        // The combination is handed on exactly as the table spells it, for example "^+N" for a new
        // folder. Nothing here checks the notation.
        case StepsKind::KeyCombo: return MakeKeyComboStepsText(row.piece);
        // `extra` is optional. The two monitor moves pass "true", while minimize, close, center
        // and topmost pass an empty text.
        case StepsKind::WindowCall: return MakeWindowCallStepsText(row.piece, row.extra);
        // Takes the same two columns as a window call but goes through a different text builder,
        // so the kinds are not interchangeable. Opening Explorer passes "ShellRun" with
        // "explorer"; opening the settings passes "UIShowSettings" with an empty argument.
        case StepsKind::Call: return MakeCallStepsText(row.piece, row.extra);
        // This script and the shrug script below are fixed texts that take nothing from the row.
        // They are copied into a string because the function returns an owned text.
        case StepsKind::MaximizeOrRestore: return std::string(kMaximizeOrRestoreStepsText);
        case StepsKind::TypeShrug: return std::string(kTypeShrugStepsText);
    }
    // Reached only by a value outside the cases above. The switch has no default label, so a
    // compiler that warns about unhandled enumerators can point out a new kind; without a case,
    // its action would be added with no body.
    return {};
}

// Builds the triggers in the order the action will hold them. The merge tests each one separately
// against the user's record, so an action can arrive with only some of the triggers listed here.
std::vector<Trigger> TriggersOf(const ActionRow& row) {
    switch (row.triggers) {
        // With a single trigger, the action depends on its gesture: if the gesture is not defined,
        // the list ends up empty and the whole action is left out.
        case TriggerKind::Gesture: return {MakeGestureTrigger(row.gesture)};
        // Two independent ways to open the settings. If a user's hotkey trigger already has the
        // same modifiers and key, only the hotkey is dropped, and the action is still added with
        // its triangle gesture.
        case TriggerKind::HotkeyThenGesture: return {MakeOpenSettingsHotkey(), MakeGestureTrigger(row.gesture)};
        case TriggerKind::TextExpansion: {
            // The abbreviation is a localized text: the merge puts it in.
            Trigger trigger;
            // The pattern stays empty at this point. If the text source then returns an empty
            // abbreviation, the merge counts the trigger as conflicting and drops it, and the
            // shrug action goes with it because it has no other trigger.
            trigger.type = TriggerType::TextExpansion;
            // The merge replaces only the pattern in its copy of this trigger, so this flag and
            // the next reach the user's record exactly as set here.
            trigger.text_expansion.type_ending_key = true;
            trigger.text_expansion.follow_case = false;
            return {trigger};
        }
    }
    // An empty list does not produce an action that lacks triggers: the merge skips the row
    // entirely.
    return {};
}

// Expands the table row by row and keeps its order, which the merge follows when it appends to a
// group. Every entry gets the current seed version, so a configuration already at that version
// skips all rows, while an older one has each row checked for a missing id. Raising the constant
// therefore offers the whole table again to older configurations, including actions the user has
// deleted since. A row meant to keep an earlier version would need a version column.
std::vector<SeedActionEntry> BuildActions() {
    std::vector<SeedActionEntry> actions;
    // The final size is known, so one allocation is enough and no finished entry has to be
    // relocated while the list grows.
    actions.reserve(std::size(kActionRows));
    // The entry is filled by position, so the order of the values must match the member order of
    // SeedActionEntry. Group and id have the same type and stand side by side: exchanging them
    // would still compile, but the merge would then search for the wrong group.
    for (const ActionRow& row : kActionRows)
        actions.push_back({kCurrentSeedVersion, row.group, row.id, row.name, TriggersOf(row), StepsOf(row)});
    return actions;
}

}  // namespace

// Sets the gesture fields explicitly instead of relying on the defaults of Trigger, so a change to
// those defaults does not alter the seed. The id is not checked here, since no record is at hand;
// the merge does that through TriggerConflicts.
Trigger MakeGestureTrigger(std::string_view gestureId) {
    Trigger trigger;
    trigger.type = TriggerType::Gesture;
    // The trigger owns a copy of the id, so the caller's view need not outlive this call.
    trigger.gesture_id = std::string(gestureId);
    // Zero means that no modifier bit is stored with the gesture.
    trigger.gesture_modifiers = 0;
    trigger.gesture_timing = TriggerTiming::Either;
    // Left without a value, not set to some usual button: the seed's gesture triggers name no
    // button. In the same way, the cleared list below names no region cells.
    trigger.gesture_button.reset();
    trigger.region_cells.clear();
    trigger.gesture_modifier_handling = ModifierHandling::ReleaseAndRestore;
    return trigger;
}

// Builds the trigger for Ctrl+Shift+Alt+O. The merge drops it only when another hotkey trigger has
// exactly the same key and modifiers: a user's Ctrl+Alt+O does not collide with it, but
// Ctrl+Shift+Alt+O does, even in another mode.
Trigger MakeOpenSettingsHotkey() {
    // Windows virtual-key codes for letters equal their uppercase ASCII codes, so O is 0x4F. The
    // lowercase code 0x6F would be a different key, the divide key of the numeric keypad.
    constexpr std::uint32_t kVirtualKeyO = 0x4F;
    Trigger trigger;
    trigger.type = TriggerType::Hotkey;
    // The modifiers form one bit mask, and the conflict test compares the whole mask for equality,
    // so the order in which they are combined here does not matter.
    trigger.hotkey.modifiers = kModifierCtrl | kModifierShift | kModifierAlt;
    trigger.hotkey.key = kVirtualKeyO;
    trigger.hotkey.mode = HotkeyMode::Registered;
    trigger.hotkey.consume_final_key = true;
    trigger.hotkey.modifier_handling = ModifierHandling::ReleaseAndRestore;
    return trigger;
}

// Returns the same list on each call, and the reference stays valid until static objects are
// destroyed at program exit. The list is shared and constant: the merge copies each trigger before
// filling in the abbreviation, so the shrug pattern here stays empty and a later merge can use
// another language.
const std::vector<SeedActionEntry>& SeedActions() {
    // Built on the first call, and C++ guarantees that simultaneous first calls build it just
    // once. Waiting until then also keeps the table independent of the order in which source files
    // initialize their static objects.
    static const std::vector<SeedActionEntry> actions = BuildActions();
    return actions;
}

}  // namespace vn::config
