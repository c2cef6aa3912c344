#include <chrono>

#include "Builtins/Utility/UtilityPlatform.h"

namespace vn::scripting {

// The steady clock counts from an unspecified start, which is what the tick count promises too.
std::uint64_t SystemTickCount() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void WriteDebuggerText(std::u16string_view) {}

}  // namespace vn::scripting
