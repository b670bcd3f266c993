/*
 * Moves a wall-clock date and time by a signed count of units. AddTime picks one of two routes:
 * units of fixed length become milliseconds and pass through a day number counted from 1970-01-01,
 * while months and years become a month index and keep the time of day. Both give nullopt once the
 * year leaves 1 to 9999. No time zone enters the sums.
 */
#include "notifications/FireTime.h"

namespace eggfall {

namespace {
constexpr std::int64_t kMsPerDay = 86'400'000;

bool IsLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Starting the year in March puts the leap day at its end, so the month lengths need no leap
  // case. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and the result is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: day 0 gives doe 135080, yoe 369, doy 306 and mp 10, which is 1
// January; the last line moves January and February back into the next year.
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

std::optional<LocalDateTime> InRange(std::int64_t year, const LocalDateTime& t) {
  // The year is tested while still 64 bits wide, so the cast below cannot cut it.
  if (year < 1 || year > 9999)
    return std::nullopt;
  LocalDateTime out = t;
  out.year = static_cast<int>(year);
  return out;
}

std::optional<LocalDateTime> AddMilliseconds(const LocalDateTime& t, std::int64_t ms) {
  const std::int64_t start = DaysFromCivil(t.year, t.month, t.day) * kMsPerDay +
                             ((t.hour * 60 + t.minute) * 60 + t.second) * std::int64_t{1000} +
                             t.millisecond;
  const std::int64_t total = start + ms;
  std::int64_t days = total / kMsPerDay;
  std::int64_t rest = total % kMsPerDay;
  // Division rounds toward zero, so a total before 1970 leaves a negative rest: -1 ms becomes day
  // -1 with 86399999 ms, the end of 1969-12-31.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  LocalDateTime out;
  std::int64_t year = 0;
  CivilFromDays(days, year, out.month, out.day);
  out.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  out.second = static_cast<int>(rest % 60);
  rest /= 60;
  out.minute = static_cast<int>(rest % 60);
  out.hour = static_cast<int>(rest / 60);
  return InRange(year, out);
}

std::optional<LocalDateTime> AddMonths(const LocalDateTime& t, std::int64_t months) {
  // Counts stay far from overflow: |months| is at most 12 * 2^31.
  const std::int64_t index = std::int64_t{t.year} * 12 + (t.month - 1) + months;
  // Rounds down, so the month stays within 1 to 12 for a negative index: -1 gives year -1, month
  // 12.
  std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  LocalDateTime out = t;
  out.month = static_cast<int>(index - year * 12) + 1;
  if (year < 1 || year > 9999)
    return std::nullopt;
  const int last = DaysInMonth(year, out.month);
  if (out.day > last)
    out.day = last;
  return InRange(year, out);
}
}  // namespace

std::optional<LocalDateTime> AddTime(const LocalDateTime& from, NotificationTimeFormat unit,
                                     std::int64_t count) {
  switch (unit) {
    case NotificationTimeFormat::MILISECONDS:
      return AddMilliseconds(from, count);
    case NotificationTimeFormat::SECONDS:
      return AddMilliseconds(from, count * 1000);
    case NotificationTimeFormat::MINUTES:
      return AddMilliseconds(from, count * 60'000);
    case NotificationTimeFormat::HOURS:
      return AddMilliseconds(from, count * 3'600'000);
    case NotificationTimeFormat::DAYS:
      return AddMilliseconds(from, count * kMsPerDay);
    case NotificationTimeFormat::MONTHS:
      return AddMonths(from, count);
    case NotificationTimeFormat::YEARS:
      return AddMonths(from, count * 12);
  }
  // Reached only by a unit number outside the seven.
  return std::nullopt;
}

}  // namespace eggfall
