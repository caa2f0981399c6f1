// The local time of a moment, as the C library reckons it: the zone that TZ names (a compiled zone
// file, or a rule such as "CET-1CEST,M3.5.0,M10.5.0/3"), else /etc/localtime; UTC where neither
// can be read. Read by the platform itself, so that the C library's own reckoning (whose reading of
// TZ brings in its whole formatted input and every conversion of numbers with a fraction) stays out
// of the program.
#pragma once

#include <ctime>

namespace platform::local_time {

struct Civil {
  int year;
  int month;    // 1..12
  int day;      // 1..31
  int hour;     // 0..23
  int minute;   // 0..59
  int second;   // 0..59
  int weekday;  // 0 Sunday .. 6 Saturday
};

// TZ is looked at on every call; a zone once read is kept while TZ names the same one. Leap
// seconds of a zone file are not counted.
Civil Of(std::time_t when);

}  // namespace platform::local_time
