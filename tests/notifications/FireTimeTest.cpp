/*
 * Checks two inputs to notification timing and wording: adding a delay to a local date and time,
 * and choosing the language from the locale variables. Both tests walk a table of cases and name
 * the current row in a trace, so a failure tells which one broke. The language test changes the
 * process environment and removes its variables at the end.
 */
#include "notifications/FireTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/device/SystemDevice.h"
#include "platform/notifications/NotificationSchedule.h"

namespace eggfall {
namespace {

using U = NotificationTimeFormat;

TEST(FireTimeTest, AddsWallClockUnitsAndCalendarMonths) {
  struct Case {
    LocalDateTime from;
    U unit;
    std::int64_t count;
    const char* expected;  // nullptr: out of reach
  };
  // A month or year step keeps the day where it can and otherwise takes the month's last day: 31
  // August 2027 plus 13 months lands in September 2028, which has 30 days, so the 30th. Smaller
  // units carry over, as 23:00 on 31 December plus 2 hours gives 01:00 on 1 January. Counts that
  // reach too far, and a unit outside the enum, give no result.
  const Case cases[] = {
      {{2027, 1, 31, 8, 0, 0, 0}, U::MONTHS, 1, "2027-02-28T08:00:00.000"},
      {{2028, 1, 31, 8, 0, 0, 0}, U::MONTHS, 1, "2028-02-29T08:00:00.000"},
      {{2028, 2, 29, 8, 0, 0, 0}, U::YEARS, 1, "2029-02-28T08:00:00.000"},
      {{2028, 2, 29, 8, 0, 0, 0}, U::YEARS, 4, "2032-02-29T08:00:00.000"},
      {{2027, 3, 31, 8, 0, 0, 0}, U::MONTHS, -1, "2027-02-28T08:00:00.000"},
      {{2027, 8, 31, 8, 0, 0, 0}, U::MONTHS, 13, "2028-09-30T08:00:00.000"},
      {{2027, 12, 31, 23, 0, 0, 0}, U::HOURS, 2, "2028-01-01T01:00:00.000"},
      {{2027, 11, 30, 23, 59, 59, 999}, U::MILISECONDS, 1, "2027-12-01T00:00:00.000"},
      {{2027, 1, 1, 0, 30, 0, 0}, U::MINUTES, -45, "2026-12-31T23:45:00.000"},
      {{2027, 2, 27, 12, 0, 0, 0}, U::DAYS, 2, "2027-03-01T12:00:00.000"},
      {{2027, 2, 27, 12, 0, 0, 0}, U::SECONDS, 86400, "2027-02-28T12:00:00.000"},
      {{2027, 6, 1, 0, 0, 0, 0}, U::DAYS, 0, "2027-06-01T00:00:00.000"},
      {{2027, 6, 1, 0, 0, 0, 0}, U::YEARS, 2147483647, nullptr},
      {{2027, 6, 1, 0, 0, 0, 0}, U::DAYS, 2147483647, nullptr},
      {{2027, 6, 1, 0, 0, 0, 0}, static_cast<U>(9), 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatLocalDateTime(c.from) + " + " + std::to_string(c.count) + " unit " +
                 std::to_string(static_cast<int>(c.unit)));
    auto result = AddTime(c.from, c.unit, c.count);
    if (!c.expected) {
      EXPECT_FALSE(result.has_value());
      // There is no value to compare in such a row, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(FormatLocalDateTime(*result), c.expected);
  }
}

// The system language comes from LC_ALL, then LC_MESSAGES, then LANG; the
// first one set decides.
TEST(FireTimeTest, SystemLanguageFollowsTheLocaleVariablesInOrder) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  // The third row shows the order at work: LC_ALL is British English and wins over two Turkish
  // settings. The fourth shows that a bare "tr", without country or encoding, is enough.
  const Case cases[] = {{"", "", "tr_TR.UTF-8", "Turkish"},
                        {"", "tr_TR.UTF-8", "en_US.UTF-8", "Turkish"},
                        {"en_GB.UTF-8", "tr_TR.UTF-8", "tr_TR.UTF-8", "English"},
                        {"tr", "", "", "Turkish"},
                        {"", "", "", "English"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
    // All three are overwritten in each round, so no row depends on the one before or on the
    // machine's own locale.
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LC_MESSAGES", c.lcMessages, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(SystemDevice::LanguageFromEnvironment(), c.expected);
  }
  // Removed so that tests run later in this process do not see the last row's values.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

}  // namespace
}  // namespace eggfall
