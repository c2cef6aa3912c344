#pragma once
// A clock with fixed data, standing in for the platform's time and regional services: in the native
// build it is the platform (UTC, following the real time), and tests of both builds select one with
// ScopedClockOverride. Its formats are those of English (United States), with the picture letters of
// the platform's date and time pictures.
//
// Thread: any. Only now is mutable (an atomic); set it while no run is calling builtins.
#include <atomic>
#include <cstdint>

#include "Builtins/DateTime/Clock.h"

namespace vn::scripting {

enum class StandInZone : std::uint8_t {
    Utc,
    MinusFourThirty,  // fixed -04:30
    PlusFiveThirty,   // fixed +05:30
    // -05:00, and -04:00 in daylight-saving time: from 2007 on from the second Sunday of March to the
    // first Sunday of November, before 2007 from the first Sunday of April to the last Sunday of October,
    // starting at 02:00 standard time and ending at 02:00 daylight time (the rules of New York).
    Eastern,
    Unreadable,  // every conversion fails, as when the zone information cannot be read
};

// Which kind of text the stand-in refuses to format, as a platform may.
enum class StandInFormats : std::uint8_t { Working, DateFails, TimeFails };

class StandInClock final : public IClock {
public:
    explicit StandInClock(StandInZone zone, StandInFormats formats = StandInFormats::Working)
        : zone_(zone), formats_(formats) {}

    // Pins now to a file time; until then, and after FollowSystemTime, now is the real time.
    void SetNow(std::uint64_t fileTime) { now_.store(fileTime, std::memory_order_relaxed); }
    void FollowSystemTime() { now_.store(kFollowSystemTime, std::memory_order_relaxed); }
    StandInZone Zone() const { return zone_; }

    std::uint64_t SystemFileTime() const override;
    // The platform refuses a local time before 1601 or from 2^63 file-time units on; so does the
    // stand-in.
    std::optional<CalendarTime> UtcToLocal(const CalendarTime& utc) const override;
    // A picture together with a style flag is refused, as the platform refuses it; the style of flags
    // None is the short date.
    std::optional<std::u16string> FormatDate(const CalendarTime& time, DateFormatFlags flags,
                                             std::optional<std::u16string_view> picture) const override;
    // NoSeconds with a picture drops the seconds and the literal text before them.
    std::optional<std::u16string> FormatTime(const CalendarTime& time, TimeFormatFlags flags,
                                             std::optional<std::u16string_view> picture) const override;

private:
    // No file time reaches 2^63 (the platform refuses those), so the largest value can mean "none".
    static constexpr std::uint64_t kFollowSystemTime = UINT64_MAX;

    StandInZone zone_;
    StandInFormats formats_;
    std::atomic<std::uint64_t> now_{kFollowSystemTime};
};

}  // namespace vn::scripting
