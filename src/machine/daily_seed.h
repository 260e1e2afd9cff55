#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The seed of the day: every player of one UTC date gets the same shapes. It is the text "MDAY"
// in the top 32 bits and the date as the decimal number YYYYMMDD in the low 32:
//   seed = 0x4D44415900000000 | YYYYMMDD   (2026-12-26 -> 0x4D4441590135296A)
// Pure: the date is always an argument, never read here.

struct CalendarDate {
  int year = 0;  // 1 to 9999
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

inline constexpr std::uint64_t kDailySeedMark = 0x4D44415900000000ull;

// Whether the date is a real one of the proleptic Gregorian calendar, years 1 to 9999.
bool isValidDate(const CalendarDate& date);
// "YYYY-MM-DD" exactly, a valid date; anything else gives nothing.
std::optional<CalendarDate> parseDate(std::string_view text);
// "YYYY-MM-DD".
std::string dateText(const CalendarDate& date);
// The UTC date at `secondsSinceEpoch` (the Unix clock).
CalendarDate utcDateAt(std::int64_t secondsSinceEpoch);

// The seed of `date` (a valid date).
std::uint64_t dailySeed(const CalendarDate& date);
// The date whose seed `seed` is, when it is a daily seed.
std::optional<CalendarDate> dailySeedDate(std::uint64_t seed);
