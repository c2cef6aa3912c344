#pragma once
// Saved config.toml files name each referenced gesture beside its id, as a comment:
//     gesture = 'g1' # Swipe up
// The pass works on the printed text. It only touches lines that begin and end outside multi-line
// strings, so script, steps and AutoHotkey bodies and notes that hold such a line stay exactly as the
// user wrote them, and read back byte for byte.
#include <string>
#include <string_view>
#include <vector>

#include "Settings/Gesture.h"

namespace vn::config {

// Every line whose first non-blank text is "gesture = " followed by a quoted id that names a gesture
// gets " # " and the gesture's name (control characters turned into spaces) appended. The first
// gesture with an id wins; gestures with an empty name are not used. A final line feed is kept as given.
std::string AnnotateGestureReferences(std::string_view text, const std::vector<GestureDefinition>& gestures);

}  // namespace vn::config
