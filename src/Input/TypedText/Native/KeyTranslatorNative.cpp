// The native build has no keyboard layout: no key gives a character (tests bring their own layout).
#include "Input/TypedText/TypedTextTracker.h"

namespace vn::input {

const IKeyTranslator& PlatformKeyTranslator() {
    static const NullKeyTranslator translator;
    return translator;
}

}  // namespace vn::input
