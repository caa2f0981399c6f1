// Tests of the local time against the C library's localtime_r at fixed instants (every few hours
// from 1971 to 2105: no test reads the clock), for rule strings, for compiled zone files that the
// test writes (read through TZDIR by both), and for TZ unset, empty and ":".
#include "platform/pc/local_time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace local_time = platform::local_time;
namespace fs = std::filesystem;

// A zone file of version 2 (an empty first part) or of version 1 (4-byte times, no rule string).
struct ZoneFile {
  struct Type {
    int32_t offset;
    bool daylight;
  };
  std::vector<int64_t> transitions;
  std::vector<uint8_t> typeAfter;
  std::vector<Type> types;
  std::string rule;  // version 2 only
  bool version1 = false;
};

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Header(char version, const ZoneFile& zone, bool empty) {
  std::string out = "TZif";
  out += version;
  out += std::string(15, '\0');
  const uint64_t types = empty ? 0 : zone.types.size();
  for (const uint64_t count : {uint64_t{0}, uint64_t{0}, uint64_t{0}, empty ? 0 : zone.transitions.size(), types,
                               empty ? 0 : uint64_t{4}}) {
    Put(out, count, 4);
  }
  return out;
}

std::string Compiled(const ZoneFile& zone) {
  const int timeBytes = zone.version1 ? 4 : 8;
  std::string out = zone.version1 ? "" : Header('2', zone, true);
  out += Header(zone.version1 ? '\0' : '2', zone, false);
  for (const int64_t t : zone.transitions) Put(out, static_cast<uint64_t>(t), timeBytes);
  for (const uint8_t type : zone.typeAfter) out += static_cast<char>(type);
  for (const ZoneFile::Type& type : zone.types) {
    Put(out, static_cast<uint32_t>(type.offset), 4);
    out += static_cast<char>(type.daylight);
    out += '\0';
  }
  out += std::string("ZZZ", 4);
  if (!zone.version1) out += "\n" + zone.rule + "\n";
  return out;
}

int64_t Utc(int year, int month, int day, int hour = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  return timegm(&tm);
}

// Sets TZ (unset for nullopt) and TZDIR for the test's life and puts them back after it.
class ZoneSetting : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("local_time_test." + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"TZ", "TZDIR"}) {
      const char* value = std::getenv(name);
      saved.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
    setenv("TZDIR", folder.c_str(), 1);
  }
  void TearDown() override {
    const char* names[] = {"TZ", "TZDIR"};
    for (int i = 0; i < 2; ++i) {
      if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
      else unsetenv(names[i]);
    }
    tzset();
    fs::remove_all(folder);
  }

  void Write(const std::string& name, const ZoneFile& zone) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << Compiled(zone);
  }

  // Every few hours from 1971 to 2105 and around every hour of the years of changes, the local time
  // is the C library's.
  void ExpectTheLibrarysTimes(const std::optional<std::string>& tz) {
    SCOPED_TRACE(tz.value_or("(unset)"));
    if (tz) setenv("TZ", tz->c_str(), 1);
    else unsetenv("TZ");
    tzset();
    std::vector<int64_t> moments;
    for (int64_t t = Utc(1971, 1, 1); t < Utc(2105, 1, 1); t += 7 * 3600 + 1) moments.push_back(t);
    for (const int year : {1999, 2024, 2038, 2080}) {
      for (int64_t t = Utc(year, 1, 1); t < Utc(year + 1, 1, 1); t += 1800) moments.push_back(t);
    }
    int faults = 0;
    for (const int64_t t : moments) {
      const std::time_t when = static_cast<std::time_t>(t);
      std::tm expected{};
      localtime_r(&when, &expected);
      const local_time::Civil got = local_time::Of(when);
      const bool same = got.year == expected.tm_year + 1900 && got.month == expected.tm_mon + 1 &&
                        got.day == expected.tm_mday && got.hour == expected.tm_hour &&
                        got.minute == expected.tm_min && got.second == expected.tm_sec &&
                        got.weekday == expected.tm_wday;
      if (!same && ++faults <= 3) {
        ADD_FAILURE() << "at " << t << ": " << got.year << "-" << got.month << "-" << got.day << " " << got.hour
                      << ":" << got.minute << ":" << got.second << " (day " << got.weekday << "), the library "
                      << expected.tm_year + 1900 << "-" << expected.tm_mon + 1 << "-" << expected.tm_mday << " "
                      << expected.tm_hour << ":" << expected.tm_min << ":" << expected.tm_sec << " (day "
                      << expected.tm_wday << ")";
      }
    }
    EXPECT_EQ(faults, 0);
  }

  fs::path folder;
  std::vector<std::optional<std::string>> saved;
};

TEST_F(ZoneSetting, RuleStringsGiveTheLibrarysLocalTime) {
  for (const char* rule : {
           "UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "<+0330>-3:30",
           "AEST-10AEDT,M10.1.0,M4.1.0/3",  // the southern hemisphere: daylight saving time over the new year
           "XXX3YYY,J60/1,300/-1", "XXX3YYY2:30,59/26,J365/0:30:15", "ABC-2DEF",  // no rule: the default one
           "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "EST+5", "NoOffset", "AB5", "EST5EDT,M3.2.0x",
       }) {
    ExpectTheLibrarysTimes(rule);
  }
}

TEST_F(ZoneSetting, ZoneFilesGiveTheLibrarysLocalTime) {
  ZoneFile land;
  land.types = {{3208, false}, {3600, false}, {7200, true}};
  land.transitions.push_back(Utc(1975, 1, 1));
  land.typeAfter.push_back(1);
  for (int year = 1980; year <= 2000; ++year) {
    land.transitions.push_back(Utc(year, 3, 30, 1));
    land.typeAfter.push_back(2);
    land.transitions.push_back(Utc(year, 10, 26, 1));
    land.typeAfter.push_back(1);
  }
  land.rule = "CET-1CEST,M3.5.0,M10.5.0/3";
  Write("Testland", land);

  ZoneFile old = land;  // version 1: the last type stays after the last transition
  old.version1 = true;
  old.types = {{-14400, true}, {-18000, false}, {-14400, true}};  // before the first: the first of standard time
  Write("Old/Land", old);

  ZoneFile fixed;
  fixed.types = {{19800, false}};
  fixed.rule = "IST-5:30";
  Write("Fixed", fixed);

  for (const char* tz : {"Testland", ":Testland", "Old/Land", "Fixed", "Missing/Zone"}) ExpectTheLibrarysTimes(tz);
  ExpectTheLibrarysTimes((folder / "Testland").string());
}

TEST_F(ZoneSetting, UnsetEmptyAndBareColonAreTheLibrarys) {
  unsetenv("TZDIR");
  ExpectTheLibrarysTimes(std::nullopt);
  ExpectTheLibrarysTimes("");
  ExpectTheLibrarysTimes(":");
}

}  // namespace
