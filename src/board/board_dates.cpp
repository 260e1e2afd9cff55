/*
 * Converts between Unix seconds and UTC dates, and uses both to decide whether a daily run was
 * sent in time.
 */
#include "board/board_dates.h"

#include <chrono>

#include "machine/daily_seed.h"

namespace board {

std::string utcDate(std::int64_t unixSeconds) {
  return dateText(utcDateAt(unixSeconds));
}

std::optional<std::int64_t> utcDayStart(std::string_view date) {
  const std::optional<CalendarDate> day = parseDate(date);
  if (!day) return std::nullopt;
  const std::chrono::year_month_day civil{std::chrono::year(day->year),
                                          std::chrono::month(static_cast<unsigned>(day->month)),
                                          std::chrono::day(static_cast<unsigned>(day->day))};
  // sys_days counts from 1970-01-01, so 1970-01-02 gives 86400.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::sys_days(civil).time_since_epoch())
      .count();
}

bool countsOnDailyBoard(std::string_view date, std::int64_t sentAt) {
  const std::optional<std::int64_t> start = utcDayStart(date);
  // The end is exclusive: for 1970-01-02 the times 86400 to 259199 count and 259200 does not. A
  // date that cannot be read never counts.
  return start && sentAt >= *start && sentAt < *start + 2 * kSecondsPerDay;
}

}  // namespace board
