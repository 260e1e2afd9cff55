/*
 * Converts between calendar dates, their text, Unix time and the seed of the day. Both ways of
 * reading a date, from text and from a seed, end in isValidDate, so neither returns an impossible
 * day. Nothing here keeps state or reads a clock.
 */
#include "machine/daily_seed.h"

namespace {

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Gives -1 at the first non-digit, which isValidDate then refuses as a year, month or day. The
// caller checks the length first.
int digitsAt(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool isValidDate(const CalendarDate& date) {
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
  return date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

std::optional<CalendarDate> parseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const CalendarDate date{digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)};
  if (!isValidDate(date)) return std::nullopt;
  return date;
}

std::string dateText(const CalendarDate& date) {
  const auto digits = [](int value, int count) {
    std::string text(static_cast<std::size_t>(count), '0');
    // Fills from the right, so short values keep their leading zeros: year 33 becomes "0033".
    for (int i = count - 1; i >= 0; --i, value /= 10)
      text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
  };
  return digits(date.year, 4) + '-' + digits(date.month, 2) + '-' + digits(date.day, 2);
}

CalendarDate utcDateAt(std::int64_t secondsSinceEpoch) {
  // Days to a civil date (H. Hinnant's algorithm), era by era of 400 years.
  std::int64_t days = secondsSinceEpoch / 86400;
  // Division rounds toward zero, so times before 1970 need flooring: -1 second gives day 0,
  // corrected to -1, which is 1969-12-31.
  if (secondsSinceEpoch % 86400 < 0) --days;
  // Counts from 0000-03-01 instead, which puts the leap day at the end of each shifted year.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. For second 0, day 135080 of era 4 gives year
  // 369 and day of year 306, hence shifted month 10, which is January 1.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
  const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  // January and February belong to the shifted year before, so they add one: 369 + 1600 + 1 =
  // 1970.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::uint64_t dailySeed(const CalendarDate& date) {
  const auto number = static_cast<std::uint64_t>(date.year * 10000 + date.month * 100 + date.day);
  return kDailySeedMark | number;
}

std::optional<CalendarDate> dailySeedDate(std::uint64_t seed) {
  if ((seed & 0xFFFFFFFF00000000ull) != kDailySeedMark) return std::nullopt;
  const std::uint64_t number = seed & 0xFFFFFFFFull;
  // The low half can hold any number, so the split may give nonsense such as 20260230, refused
  // below.
  const CalendarDate date{static_cast<int>(number / 10000), static_cast<int>(number / 100 % 100),
                          static_cast<int>(number % 100)};
  if (!isValidDate(date)) return std::nullopt;
  return date;
}
