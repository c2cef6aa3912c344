#pragma once
// The three Manrope faces embedded in the executable (RCDATA 2060-2062), added to the process while
// at least one dialog holds a reference.
// Thread: any; the count and handles are guarded by the font mutex.
namespace vn::app {

// Adds the faces on the first reference and sets the caller's reference flag.
void AcquireManropeFonts(bool& reference);
// When the caller's flag is set: clears it, drops the reference and removes the faces with the last.
void ReleaseEmbeddedFonts(bool& reference);

}  // namespace vn::app
