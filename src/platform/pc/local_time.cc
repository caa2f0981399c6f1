// Local time from the zone that TZ or /etc/localtime names, reckoned as the C library reckons it: a
// compiled zone file's transitions (its rule string after the last one), else a rule string of TZ,
// else UTC.
#include "platform/pc/local_time.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::local_time {

namespace {

constexpr int64_t kDay = 86400;
constexpr int32_t kHour = 3600;

bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days before each month, in a common and in a leap year; [13] is the year's length.
constexpr std::array<std::array<int, 13>, 2> kMonthStart{{
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
}};

// Days from 1970-01-01 to January 1st of the year.
int64_t DaysToYear(int64_t year) {
  const int64_t y = year - 1;
  return (year - 1970) * 365 + (y / 4 - 1969 / 4) - (y / 100 - 1969 / 100) + (y / 400 - 1969 / 400);
}

// The date and time of seconds since 1970 counted in local time (days from the civil calendar's
// count of eras of 400 years).
Civil CivilOf(int64_t seconds) {
  int64_t days = seconds / kDay;
  int64_t rest = seconds % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // from March
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const int64_t year = yearOfEra + era * 400 + (month <= 2);
  const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return {static_cast<int>(year),
          month,
          static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1),
          static_cast<int>(rest / kHour),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60),
          weekday};
}

// ---- Rule strings: "std offset [dst [offset] [,start[/time],end[/time]]]" -------------------------

// The day of a change: Jn (1..365, February 29th never counted), n (0..365), Mm.w.d (day d of week
// w of month m, week 5 the last); a rule that is not given is day 0 at midnight, as the C library
// leaves it.
enum class DayForm { kDayOfYear, kJulian, kMonthWeekDay };
struct Change {
  DayForm form = DayForm::kDayOfYear;
  int month = 0, week = 0, day = 0;
  int32_t time = 0;  // seconds after local midnight
};
// Offsets in seconds east of UTC, each with the change that begins it.
struct Rule {
  std::array<int32_t, 2> offset{};  // standard time, daylight saving time
  std::array<Change, 2> change{};   // into daylight saving time, back to standard time
};

struct Text {
  std::string_view rest;
  bool At(char c) const { return !rest.empty() && rest.front() == c; }
  bool AtDigit() const { return !rest.empty() && rest.front() >= '0' && rest.front() <= '9'; }
  char Take() {
    const char c = rest.front();
    rest.remove_prefix(1);
    return c;
  }
  // Digits as a number; nullopt where none stand.
  std::optional<unsigned long> Number() {
    if (!AtDigit()) return std::nullopt;
    unsigned long n = 0;
    while (AtDigit()) n = std::min(n * 10 + static_cast<unsigned long>(Take() - '0'), 1UL << 20);
    return n;
  }
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Three letters or more, or three or more letters, digits, "+" and "-" between "<" and ">".
bool ZoneName(Text& text) {
  const std::size_t letters = std::find_if_not(text.rest.begin(), text.rest.end(), IsLetter) - text.rest.begin();
  if (letters >= 3) {
    text.rest.remove_prefix(letters);
    return true;
  }
  if (!text.At('<')) return false;
  const std::size_t close = text.rest.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-", 1);
  if (close == std::string_view::npos || text.rest[close] != '>' || close - 1 < 3) return false;
  text.rest.remove_prefix(close + 1);
  return true;
}

// hh[:mm[:ss]] in seconds, each part kept to its range as the C library keeps it (hours to
// `maxHours`); nullopt where no hour stands.
std::optional<int32_t> ClockTime(Text& text, unsigned long maxHours) {
  const std::optional<unsigned long> hours = text.Number();
  if (!hours) return std::nullopt;
  unsigned long minutes = 0, seconds = 0;
  for (unsigned long* part : {&minutes, &seconds}) {
    if (!text.At(':') || text.rest.size() < 2 || text.rest[1] < '0' || text.rest[1] > '9') break;
    text.Take();
    *part = std::min(*text.Number(), 59UL);
  }
  return static_cast<int32_t>(std::min(*hours, maxHours) * kHour + minutes * 60 + seconds);
}

// A zone offset, west of UTC unless it has "-": seconds east of UTC; nullopt where no hour stands
// (the sign is taken all the same).
std::optional<int32_t> ZoneOffset(Text& text) {
  const bool east = text.At('-');
  if (text.At('-') || text.At('+')) text.Take();
  const std::optional<int32_t> time = ClockTime(text, 24);
  if (!time) return std::nullopt;
  return east ? *time : -*time;
}

bool ChangeOf(Text& text, Change& change, bool intoDaylight) {
  if (text.At(',')) text.Take();
  if (text.At('J') || text.AtDigit()) {
    const bool julian = text.At('J');
    if (julian) text.Take();
    const std::optional<unsigned long> day = text.Number();
    if (!day || *day > 365 || (julian && *day == 0)) return false;
    change.form = julian ? DayForm::kJulian : DayForm::kDayOfYear;
    change.day = static_cast<int>(*day);
  } else if (text.At('M')) {
    text.Take();
    std::array<unsigned long, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0 && !(text.At('.') && (text.Take(), true))) return false;
      const std::optional<unsigned long> n = text.Number();
      if (!n) return false;
      parts[i] = *n;
    }
    if (parts[0] < 1 || parts[0] > 12 || parts[1] < 1 || parts[1] > 5 || parts[2] > 6) return false;
    change = {DayForm::kMonthWeekDay, int(parts[0]), int(parts[1]), int(parts[2]), 0};
  } else if (text.rest.empty()) {
    // No rule: the United States' since 2007, second Sunday of March to first Sunday of November.
    change = intoDaylight ? Change{DayForm::kMonthWeekDay, 3, 2, 0, 0} : Change{DayForm::kMonthWeekDay, 11, 1, 0, 0};
  } else {
    return false;
  }
  if (!text.rest.empty() && !text.At('/') && !text.At(',')) return false;
  change.time = 2 * kHour;
  if (text.At('/')) {
    text.Take();
    if (text.rest.empty()) return false;
    const bool before = text.At('-');
    if (before) text.Take();
    int32_t time = 2 * kHour;
    if (const std::optional<int32_t> given = ClockTime(text, 65535)) time = *given;
    change.time = before ? -time : time;
  }
  return true;
}

// As the C library reads it: what cannot be read is left as UTC, or as far as it was read (a
// daylight saving time without a name has the offset 0).
Rule RuleOf(std::string_view setting) {
  Rule rule;
  Text text{setting};
  if (!ZoneName(text)) return rule;
  const std::optional<int32_t> standard = ZoneOffset(text);
  if (!standard) return rule;
  rule.offset[0] = *standard;
  if (text.rest.empty()) {
    rule.offset[1] = *standard;
    return rule;
  }
  if (ZoneName(text)) {
    const std::optional<int32_t> daylight = ZoneOffset(text);
    rule.offset[1] = daylight ? *daylight : *standard + kHour;
  }
  if (ChangeOf(text, rule.change[0], true)) ChangeOf(text, rule.change[1], false);
  return rule;
}

// The moment in UTC of a change in the year, made in the time of `offset`.
int64_t ChangeMoment(const Change& change, int32_t offset, int64_t year) {
  int64_t days = year > 1970 ? DaysToYear(year) : 0;
  const auto& monthStart = kMonthStart[IsLeap(year)];
  switch (change.form) {
    case DayForm::kJulian:
      days += change.day - 1 + (change.day >= 60 && IsLeap(year));
      break;
    case DayForm::kDayOfYear:
      days += change.day;
      break;
    case DayForm::kMonthWeekDay: {
      days += monthStart[change.month - 1];
      const int64_t firstWeekday = ((days + 4) % 7 + 7) % 7;
      int64_t day = (change.day - firstWeekday + 7) % 7;
      const int length = monthStart[change.month] - monthStart[change.month - 1];
      for (int week = 1; week < change.week && day + 7 < length; ++week) day += 7;
      days += day;
      break;
    }
  }
  return days * kDay - offset + change.time;
}

int32_t OffsetByRule(const Rule& rule, int64_t when) {
  const int64_t year = CivilOf(when).year;
  const int64_t start = ChangeMoment(rule.change[0], rule.offset[0], year);
  const int64_t end = ChangeMoment(rule.change[1], rule.offset[1], year);
  const bool daylight = start > end ? (when < end || when >= start) : (when >= start && when < end);
  return rule.offset[daylight];
}

// ---- Compiled zone files ------------------------------------------------------------------------

struct Zone {
  std::vector<int64_t> transitions;
  std::vector<uint8_t> typeAfter;  // of each transition
  std::vector<int32_t> offsets;    // of each type
  std::vector<bool> daylight;      // of each type
  std::optional<Rule> after;       // the rule string after the last transition
};

struct Bytes {
  std::string_view rest;
  bool Has(std::size_t n) const { return rest.size() >= n; }
  uint64_t Take(std::size_t n) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value << 8 | static_cast<uint8_t>(rest[i]);
    rest.remove_prefix(n);
    return value;
  }
};

std::optional<std::string> ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  std::array<char, 4096> chunk;
  ssize_t n = 0;
  while (bytes.size() < (1 << 20) && (n = read(fd, chunk.data(), chunk.size())) > 0) bytes.append(chunk.data(), size_t(n));
  close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

// A zone file of any version: the 64-bit data of version 2 and later, and their rule string.
std::optional<Zone> ZoneOf(std::string_view file) {
  Bytes bytes{file};
  const auto header = [&bytes](std::array<uint64_t, 6>& counts, char& version) {
    if (!bytes.Has(44) || bytes.rest.substr(0, 4) != "TZif") return false;
    version = bytes.rest[4];
    bytes.rest.remove_prefix(20);
    for (uint64_t& count : counts) count = bytes.Take(4);
    return true;
  };
  enum { kUt, kStd, kLeap, kTime, kType, kChar };
  std::array<uint64_t, 6> counts{};
  char version = 0;
  if (!header(counts, version)) return std::nullopt;
  std::size_t timeBytes = 4;
  if (version >= '2') {
    const uint64_t skip = counts[kTime] * 5 + counts[kType] * 6 + counts[kChar] + counts[kLeap] * 8 + counts[kStd] +
                          counts[kUt];
    if (!bytes.Has(skip)) return std::nullopt;
    bytes.rest.remove_prefix(skip);
    if (!header(counts, version)) return std::nullopt;
    timeBytes = 8;
  }
  const uint64_t data = counts[kTime] * (timeBytes + 1) + counts[kType] * 6 + counts[kChar] +
                        counts[kLeap] * (timeBytes + 4) + counts[kStd] + counts[kUt];
  if (counts[kType] == 0 || counts[kType] > 256 || !bytes.Has(data)) return std::nullopt;
  Zone zone;
  for (uint64_t i = 0; i < counts[kTime]; ++i) {
    const uint64_t raw = bytes.Take(timeBytes);
    zone.transitions.push_back(timeBytes == 8 ? static_cast<int64_t>(raw) : static_cast<int32_t>(raw));
  }
  for (uint64_t i = 0; i < counts[kTime]; ++i) {
    zone.typeAfter.push_back(static_cast<uint8_t>(bytes.Take(1)));
    if (zone.typeAfter.back() >= counts[kType]) return std::nullopt;
  }
  for (uint64_t i = 0; i < counts[kType]; ++i) {
    zone.offsets.push_back(static_cast<int32_t>(bytes.Take(4)));
    zone.daylight.push_back(bytes.Take(1) != 0);
    bytes.Take(1);
  }
  bytes.rest.remove_prefix(data - counts[kTime] * (timeBytes + 1) - counts[kType] * 6);
  if (timeBytes == 8 && bytes.rest.size() >= 2 && bytes.rest.front() == '\n') {
    const std::size_t end = bytes.rest.find('\n', 1);
    if (end != std::string_view::npos && end > 1) zone.after = RuleOf(bytes.rest.substr(1, end - 1));
  }
  return zone;
}

int32_t OffsetInZone(const Zone& zone, int64_t when) {
  if (zone.transitions.empty() || when < zone.transitions.front()) {
    // Before the first transition: the first type of standard time (or the first type).
    const auto standard = std::find(zone.daylight.begin(), zone.daylight.end(), false);
    return zone.offsets[standard == zone.daylight.end() ? 0 : standard - zone.daylight.begin()];
  }
  if (when >= zone.transitions.back() && zone.after) return OffsetByRule(*zone.after, when);
  const auto next = std::upper_bound(zone.transitions.begin(), zone.transitions.end(), when);
  return zone.offsets[zone.typeAfter[next - zone.transitions.begin() - 1]];
}

// ---- The zone in force --------------------------------------------------------------------------

struct InForce {
  std::optional<std::string> named;  // TZ as it was read; nullopt when it was not set
  std::optional<Zone> file;
  Rule rule;  // where no file could be read
};
std::optional<InForce> inForce;

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// TZ unset: /etc/localtime. Set: a zone file by name (":" before it is dropped, a relative one is
// under TZDIR or /usr/share/zoneinfo, an empty TZ is "Universal", a bare ":" /etc/localtime), else
// a rule string.
InForce Read(const std::optional<std::string>& tz) {
  std::string name = tz.value_or("/etc/localtime");
  if (tz && name.empty()) name = "Universal";
  if (name.starts_with(':')) name.erase(0, 1);
  InForce zone{tz, std::nullopt, {}};
  std::string folder = Variable("TZDIR").value_or("");
  if (folder.empty()) folder = "/usr/share/zoneinfo";
  const std::string path = name.empty() ? "/etc/localtime" : name.front() == '/' ? name : folder + "/" + name;
  if (const std::optional<std::string> bytes = ReadFile(path)) zone.file = ZoneOf(*bytes);
  if (!zone.file) zone.rule = RuleOf(name);
  return zone;
}

}  // namespace

Civil Of(std::time_t when) {
  const std::optional<std::string> tz = Variable("TZ");
  if (!inForce || inForce->named != tz) inForce = Read(tz);
  const int32_t offset = inForce->file ? OffsetInZone(*inForce->file, when) : OffsetByRule(inForce->rule, when);
  return CivilOf(static_cast<int64_t>(when) + offset);
}

}  // namespace platform::local_time
