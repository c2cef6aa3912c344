// The native build has no desktop: no foreground window, no IME, no password field.
#include "Input/TypedText/TypedTextMatchQueue.h"

namespace vn::input {

const ITextTargetProbe& PlatformTextTargetProbe() {
    static const NullTextTargetProbe probe;
    return probe;
}

}  // namespace vn::input
