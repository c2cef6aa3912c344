#pragma once
// The three Manrope faces embedded in the executable (RCDATA 2060-2062: Regular, SemiBold, ExtraBold),
// registered privately to the process while at least one dialog holds a use.
//
// Thread: any; the count and the handles are guarded by the font mutex.
namespace vn::app {

inline constexpr int kFirstManropeResource = 2060;

// acquired is true when the faces are registered for this holder: either they already were, or all
// three registered now. When any of them fails the others are removed again and acquired is false.
void AcquireManropeFonts(bool& acquired);
// Nothing when acquired is false; otherwise clears it, drops the use and removes the faces with the
// last one.
void ReleaseEmbeddedFonts(bool& acquired);
int ManropeFontUseCountForTesting();

}  // namespace vn::app
