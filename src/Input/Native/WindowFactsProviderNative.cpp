// The native build has no windows: its provider knows none.
#include "Input/WindowFactsProvider.h"

namespace vn::input {

const IWindowFactsProvider& PlatformWindowFactsProvider() {
    static const NullWindowFactsProvider provider;
    return provider;
}

}  // namespace vn::input
