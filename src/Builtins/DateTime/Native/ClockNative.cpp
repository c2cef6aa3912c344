// The native build has no zone or regional settings to read: the stand-in in UTC, with English formats,
// following the real time, is the platform.
#include "Builtins/DateTime/StandInClock.h"

namespace vn::scripting {

const IClock& PlatformClock() {
    static const StandInClock clock(StandInZone::Utc);
    return clock;
}

}  // namespace vn::scripting
