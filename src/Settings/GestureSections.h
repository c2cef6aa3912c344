#pragma once
// Entries of the `gestures` and `gesture_profiles` arrays. The document frame walks each array and hands
// every table element to the entry reader.
#include "Settings/Toml.h"

#include "Settings/ConfigIssue.h"
#include "Settings/Gesture.h"

namespace vn::config {

struct Settings;

toml::table WriteGestureDefinition(const GestureDefinition& gesture);
// Appends the gesture to settings.gestures, or records issue 3 and appends nothing.
void ReadGestureDefinition(const toml::table& table, Settings& settings, ConfigIssueList& issues);
toml::table WriteGestureProfile(const GestureProfile& profile);
// True when the profile is kept; the frame appends it then.
bool ReadGestureProfile(const toml::table& table, GestureProfile& profile, ConfigIssueList& issues);

}  // namespace vn::config
