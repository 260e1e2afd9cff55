#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

// "YYYY-MM-DD" of the UTC day that holds `unixSeconds`.
std::string utcDate(std::int64_t unixSeconds);
// The Unix time of the start of the UTC day `date` names, when it is a real "YYYY-MM-DD" date.
std::optional<std::int64_t> utcDayStart(std::string_view date);

// A daily run counts on its day's board when it is sent on that UTC day or the next (a game begun
// before midnight is still sent in time), not before the day and not later.
bool countsOnDailyBoard(std::string_view date, std::int64_t sentAt);

}  // namespace board
