// The local date and time from the system clock, and the long date text.
#include "platform/platform.h"

#include <time.h>

#include <mutex>

namespace kavrel::platform {

namespace {
// Supplies the local time from the system clock, or a fixed time while one is set. Flag and value
// change under one lock, so a reader cannot see half of a new time.
std::mutex fixedLock;
bool isFixed = false;
LocalDateTime fixedTime{};

constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
}  // namespace

LocalDateTime LocalTime() {
  {
    std::lock_guard<std::mutex> guard(fixedLock);
    if (isFixed) return fixedTime;
  }
  time_t now = time(nullptr);
  struct tm t{};
  localtime_r(&now, &t);
  // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1. The weekday stays
  // 0 for Sunday, as kDays expects.
  return LocalDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday};
}

void FixLocalTime(const LocalDateTime* fixed) {
  std::lock_guard<std::mutex> guard(fixedLock);
  isFixed = fixed != nullptr;
  // The value is copied; null returns to the system clock.
  if (fixed) fixedTime = *fixed;
}

std::string LongDateText(const LocalDateTime& d) {
  std::string text;
  // Weekday 4, month 1, day 1, year 1970 gives "Thursday, January 1, 1970". An out-of-range
  // weekday or month is left out.
  if (d.weekday >= 0 && d.weekday < 7) text = std::string(kDays[d.weekday]) + ", ";
  if (d.month >= 1 && d.month <= 12) text += std::string(kMonths[d.month - 1]) + " ";
  text += std::to_string(d.day) + ", " + std::to_string(d.year);
  return text;
}

}  // namespace kavrel::platform
