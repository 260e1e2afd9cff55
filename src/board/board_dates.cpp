#include "board/board_dates.h"

#include <chrono>
#include <iomanip>
#include <sstream>

namespace board {

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

int digitsAt(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string utcDate(std::int64_t unixSeconds) {
  const auto day = std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds(std::chrono::seconds(unixSeconds)));
  const year_month_day date(day);
  std::ostringstream text;
  text << std::setfill('0') << std::setw(4) << static_cast<int>(date.year()) << '-' << std::setw(2)
       << static_cast<unsigned>(date.month()) << '-' << std::setw(2)
       << static_cast<unsigned>(date.day());
  return text.str();
}

std::optional<std::int64_t> utcDayStart(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const int year = digitsAt(date, 0, 4), month = digitsAt(date, 5, 2), day = digitsAt(date, 8, 2);
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  const year_month_day civil{std::chrono::year(year),
                             std::chrono::month(static_cast<unsigned>(month)),
                             std::chrono::day(static_cast<unsigned>(day))};
  if (!civil.ok()) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(sys_days(civil).time_since_epoch())
      .count();
}

bool countsOnDailyBoard(std::string_view date, std::int64_t sentAt) {
  const std::optional<std::int64_t> start = utcDayStart(date);
  return start && sentAt >= *start && sentAt < *start + 2 * kSecondsPerDay;
}

}  // namespace board
