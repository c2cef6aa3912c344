#pragma once
// The load-time checks that look at one trigger, one reference or one qualifier at a time, and the
// predicates they share with the pairwise conflict checks. They never change the record; each finding
// is appended to the issue list as a warning.
#include <cstdint>
#include <string>
#include <vector>
#include "Settings/ConfigIssue.h"
#include "Settings/Settings.h"

namespace vn::config {

// True when either list is empty (all profiles) or some id occurs in both (exact bytes).
bool ProfilesOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The modifier bits of the mouse buttons in general.draw_buttons; the draw key gives no bit.
ModifierBits DrawButtonModifierBits(const GeneralSettings& general);

// Whether the body would run something: a built-in engine ("steps", "script", "ahk") or a plugin engine
// that some registration offers, whose selected text holds more than blanks (space, tab, CR, LF).
bool HasRunnableBody(const Settings& settings, const ActionBody& body);

// The first enabled action of the group whose profiles overlap `gestureAction`'s and that has a wheel
// trigger turning `direction` with exactly `keyboardBits` as modifiers, the same button when both name
// one, and no gesture or the gesture trigger's own. Null when there is none; `gestureAction` itself
// can be the one found.
const Action* FindWheelTriggerAction(const ApplicationGroup& group, const Action& gestureAction,
                                     ModifierBits keyboardBits, const Trigger& gestureTrigger,
                                     WheelDirection direction);

void CheckBeforeTimedModifiers(const Settings& settings, ConfigIssueList& issues);           // 100, 101
void CheckGestureRegionCells(const Settings& settings, ConfigIssueList& issues);             // 102
void CheckRegisteredUnregisteredHotkeys(const Settings& settings, ConfigIssueList& issues);  // 104
void CheckHotkeyEndsInDrawKey(const Settings& settings, ConfigIssueList& issues);            // 108
void CheckGestureWheelModifiers(const Settings& settings, ConfigIssueList& issues);          // 113
void CheckEmptyBeforeAfter(const Settings& settings, ConfigIssueList& issues);               // 105
void CheckRegexQualifiers(const Settings& settings, ConfigIssueList& issues);                // 107

}  // namespace vn::config
