/*
 * Checks the text handler's lines character by character and which records a Logger lets through.
 * Single values are tested by formatting a whole record at a fixed time and cutting out what
 * follows the key. The last test joins a Logger, a fake clock and a text handler that writes to
 * memory, so filtering, time stamps and attribute order are seen together. Expected times rest on
 * FakeClock starting at 2026-01-01T00:00:00Z.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"

namespace base {
namespace {

using namespace std::chrono_literals;

Record recordAt(TimePoint time, std::vector<Attr> attrs, std::string message = "m") {
  return Record{
      .Time = time, .Level = Level::Info, .Message = std::move(message), .Attrs = std::move(attrs)};
}

// The text after "msg=m " for one attribute "k".
std::string formatted(const Value& value) {
  std::string line = FormatTextRecord(recordAt(FakeClock().Now(), {{"k", value}}), TimeZone::UTC);
  // Nothing before the attribute contains " k=", so the first match is the right one even if the
  // value holds the same text.
  size_t start = line.find(" k=");
  // Skips the three characters of " k=" and leaves out the newline: for " k=42\n" the length is 6
  // - 4 = 2.
  return line.substr(start + 3, line.size() - start - 4);
}

TEST(Log, TextValuesAreQuotedOnlyWhenNeeded) {
  // Printable UTF-8 such as é stays bare, while no-break space, zero-width space and private-use
  // characters count as unprintable and are escaped. A backslash alone forces no quotes. A genuine
  // U+FFFD is quoted but written as itself, which keeps it apart from a broken byte, shown as
  // \xff.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"a=b", R"("a=b")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(back\slash)", R"(back\slash)"},
      {"tab\there", R"("tab\there")"},
      {"line\nbreak", R"("line\nbreak")"},
      {"bell\x01", R"("bell\x01")"},
      {"del\x7f", R"("del\x7f")"},
      {"bad\xff", R"("bad\xff")"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"nb\xc2\xa0sp", R"("nb\u00a0sp")"},
      {"zero\xe2\x80\x8bwidth", R"("zero\u200bwidth")"},
      {"private\xf3\xb0\x80\x80", R"("private\U000f0000")"},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
  };
  for (const auto& [input, want] : cases) {
    EXPECT_EQ(formatted(ToValue(input)), want) << input;
  }
}

TEST(Log, NumbersDurationsAndOtherValues) {
  EXPECT_EQ(formatted(ToValue(42)), "42");
  EXPECT_EQ(formatted(ToValue(-7L)), "-7");
  // This is 2^64 - 1, kept as uint64_t; as int64_t it would print as -1.
  EXPECT_EQ(formatted(ToValue(18446744073709551615ULL)), "18446744073709551615");
  EXPECT_EQ(formatted(ToValue(true)), "true");
  EXPECT_EQ(formatted(ToValue(1.5)), "1.5");
  EXPECT_EQ(formatted(ToValue(3.0)), "3");
  EXPECT_EQ(formatted(ToValue(-0.0)), "-0");
  EXPECT_EQ(formatted(ToValue(123456.0)), "123456");
  // Plain digits end sooner than in JSON: 123456 (exponent 5) and 0.0001 (exponent -4) are the
  // last ones tested to keep them.
  EXPECT_EQ(formatted(ToValue(1234567.0)), "1.234567e+06");
  EXPECT_EQ(formatted(ToValue(1e21)), "1e+21");
  EXPECT_EQ(formatted(ToValue(0.0001)), "0.0001");
  EXPECT_EQ(formatted(ToValue(0.00001234)), "1.234e-05");
  EXPECT_EQ(formatted(ToValue(0.1 + 0.2)), "0.30000000000000004");
  EXPECT_EQ(formatted(ToValue(0s)), "0s");
  EXPECT_EQ(formatted(ToValue(1ns)), "1ns");
  EXPECT_EQ(formatted(ToValue(1100ns)), "1.1\xc2\xb5s");
  EXPECT_EQ(formatted(ToValue(2ms)), "2ms");
  EXPECT_EQ(formatted(ToValue(1500ms)), "1.5s");
  EXPECT_EQ(formatted(ToValue(90s)), "1m30s");
  // From a second up, zero units after the largest are still written.
  EXPECT_EQ(formatted(ToValue(3h)), "3h0m0s");
  EXPECT_EQ(formatted(ToValue(1h + 2min + 3s + 4ms)), "1h2m3.004s");
  EXPECT_EQ(formatted(ToValue(-1500ms)), "-1.5s");
  EXPECT_EQ(formatted(ToValue(Error())), "<nil>");
  EXPECT_EQ(formatted(ToValue(Error::New("zibapi: not paired"))), R"("zibapi: not paired")");
  EXPECT_EQ(formatted(ToValue(FakeClock().Now() + 1234ms)), "2026-01-01T00:00:01.234Z");
}

TEST(Log, LevelNames) {
  EXPECT_EQ(LevelText(Level::Debug), "DEBUG");
  EXPECT_EQ(LevelText(Level::Info), "INFO");
  EXPECT_EQ(LevelText(Level::Warn), "WARN");
  EXPECT_EQ(LevelText(Level::Error), "ERROR");
  EXPECT_EQ(LevelText(static_cast<Level>(2)), "INFO+2");
  EXPECT_EQ(LevelText(static_cast<Level>(-6)), "DEBUG-2");
  EXPECT_EQ(LevelText(static_cast<Level>(12)), "ERROR+4");
}

TEST(Log, LocalTimeCarriesItsOffset) {
  const char* saved = std::getenv("TZ");
  std::string previous = saved ? saved : "";
  // The POSIX sign is reversed, so this zone is 5:30 ahead of UTC and midnight UTC reads 05:30.
  setenv("TZ", "XYZ-05:30", 1);
  // localtime_r need not look at TZ again by itself, so tzset follows both changes of the
  // variable.
  tzset();
  std::string line = FormatTextRecord(recordAt(FakeClock().Now() + 5ms, {}), TimeZone::Local);
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(line, "time=2026-01-01T05:30:00.005+05:30 level=INFO msg=m\n");
}

// Collects what a handler writes.
struct Lines {
  // The handler may call its write function from several threads at once.
  std::mutex mu;
  std::vector<std::string> lines;
  WriteFunc writer() {
    // The returned function keeps a pointer to this object, which must therefore outlive the
    // handler. The line is copied into the vector, as the view is good only during the call.
    return [this](std::string_view line) {
      std::lock_guard lock(mu);
      lines.emplace_back(line);
    };
  }
};

TEST(Log, LoggerWritesOneLinePerRecordAtOrAboveItsLevel) {
  // Declared before log, and so destroyed after it: the logger holds pointers to both clock and
  // out.
  FakeClock clock;
  Lines out;
  Logger log(NewTextHandler(out.writer(), {.MinLevel = Level::Info, .Zone = TimeZone::UTC}),
             &clock);
  log.Debug("hidden", "k", 1);
  log.Info("start", "build", "Kuvo 1.0 (dev) darwin/arm64", "pid", 42);
  clock.Advance(1500ms);
  log.Warn("slow", "took", 1500ms);
  Logger scoped = log.With("window", 3);
  // window comes from With and stands before err; the attribute with the empty key leaves no trace
  // in the line.
  scoped.Error("app run", "err", Error::New("orvo: App.Run called twice"), "", "no key");
  EXPECT_FALSE(log.Enabled(Level::Debug));
  // A default Logger has no handler, so even Error is off and the call below returns before it
  // builds a record.
  EXPECT_FALSE(Logger().Enabled(Level::Error));
  Logger().Error("discarded");
  EXPECT_EQ(out.lines, (std::vector<std::string>{
                           "time=2026-01-01T00:00:00.000Z level=INFO msg=start "
                           "build=\"Kuvo 1.0 (dev) darwin/arm64\" pid=42\n",
                           "time=2026-01-01T00:00:01.500Z level=WARN msg=slow took=1.5s\n",
                           "time=2026-01-01T00:00:01.500Z level=ERROR msg=\"app run\" window=3 "
                           "err=\"orvo: App.Run called twice\"\n",
                       }));
}

}  // namespace
}  // namespace base
