#pragma once
// The time and regional services the DateTime builtins need from the platform: the system time, the
// local time of a UTC instant, and the date or time text of a calendar time in the user's format.
// Every call reads the platform anew (zone and regional settings), so a change applies to the next
// builtin call; nothing is cached between calls.
//
// The Windows build asks the system; the native build stands in with StandInClock (UTC, English).
// Tests select a clock for the whole process with ScopedClockOverride.
//
// Thread: any. The platform implementations hold no mutable state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {

// A calendar time as the platform's SYSTEMTIME carries it, without milliseconds. weekday is the
// platform's numbering: 0 Sunday to 6 Saturday.
struct CalendarTime {
    std::int32_t year = 1601;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t weekday = 1;

    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// The values are the system's flags (DATE_SHORTDATE, DATE_LONGDATE, TIME_NOSECONDS).
enum class DateFormatFlags : std::uint32_t { None = 0, ShortDate = 0x1, LongDate = 0x2 };
enum class TimeFormatFlags : std::uint32_t { None = 0, NoSeconds = 0x2 };

class IClock {
public:
    virtual ~IClock() = default;
    // Now, as a file time: 100-nanosecond intervals since 1601-01-01T00:00:00Z.
    virtual std::uint64_t SystemFileTime() const = 0;
    // The local time of a UTC calendar time under the machine's current zone, with the daylight-saving
    // rules that zone has for that instant (not those in force now). Nothing when the zone cannot be
    // read or the platform refuses (such as a local time before 1601).
    virtual std::optional<CalendarTime> UtcToLocal(const CalendarTime& utc) const = 0;
    // The date or time text of a calendar time in the user's default locale: the style of the flags, or
    // the picture (letters as the platform's date and time pictures, literal text in apostrophes, two
    // apostrophes for one) when there is one. Nothing when the platform refuses.
    virtual std::optional<std::u16string> FormatDate(const CalendarTime& time, DateFormatFlags flags,
                                                     std::optional<std::u16string_view> picture) const = 0;
    virtual std::optional<std::u16string> FormatTime(const CalendarTime& time, TimeFormatFlags flags,
                                                     std::optional<std::u16string_view> picture) const = 0;
};

// The clock every builtin call uses now: a test's override, else the platform's.
const IClock& CurrentClock();
// Each build's own (Windows: the system; native: a StandInClock in UTC that follows the real time).
const IClock& PlatformClock();

// Makes `clock` the one CurrentClock gives, for the whole process, until destroyed. For tests: set it
// while no run is calling builtins.
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(const IClock& clock);
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;
    ~ScopedClockOverride();

private:
    const IClock* previous_;
};

}  // namespace vn::scripting
