#pragma once

// Structured logging: a record is a time, a level, a message and key/value
// attributes; a Logger hands records to its Handler, which formats and writes
// them. The text handler writes one line per record in the form of Go's slog
// text handler, which tools that read our log files expect:
//
//   base::Logger log(base::NewTextHandler(write));
//   log.Info("start", "build", build, "pid", getpid());
//   // time=2026-01-02T15:04:05.123+01:00 level=INFO msg=start build="Kuvo 1.0" pid=42
//
// Attributes are given as alternating keys and values; a value may be text,
// a number, a bool, a chrono duration, a TimePoint, an Error, or anything fmt
// can format.
//
// Thread contract: a Logger is an immutable value, safe to copy and to use
// from any thread. Handlers are thread-safe; the text handler calls its write
// function once per record, possibly from several threads at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace base {

// Levels are numbers so that levels between the named ones stay possible.
enum class Level : int { Debug = -4, Info = 0, Warn = 4, Error = 8 };

// "DEBUG", "INFO", "WARN", "ERROR"; a level between two is "INFO+2".
std::string LevelText(Level level);

class Value {
 public:
  using Storage = std::variant<std::string, int64_t, uint64_t, double, bool, Duration, TimePoint>;

  Value() = default;
  // Built in place: moving a variant through a temporary trips a false
  // "maybe uninitialized" warning of GCC 12 in sanitizer builds.
  template <class T, class... Args>
  Value(std::in_place_type_t<T> type, Args&&... args)
      : storage_(type, std::forward<Args>(args)...) {}
  const Storage& storage() const { return storage_; }

 private:
  Storage storage_;
};

// The value a logging call makes of v.
template <class T>
Value ToValue(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Value>) {
    return v;
  } else if constexpr (std::is_same_v<U, bool>) {
    return Value(std::in_place_type<bool>, v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return Value(std::in_place_type<int64_t>, v);
  } else if constexpr (std::is_integral_v<U>) {
    return Value(std::in_place_type<uint64_t>, v);
  } else if constexpr (std::is_floating_point_v<U>) {
    return Value(std::in_place_type<double>, v);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return Value(std::in_place_type<std::string>, std::string_view(v));
  } else if constexpr (requires { std::chrono::duration_cast<Duration>(v); }) {
    return Value(std::in_place_type<Duration>, std::chrono::duration_cast<Duration>(v));
  } else if constexpr (requires { TimePoint(std::chrono::time_point_cast<Duration>(v)); }) {
    return Value(std::in_place_type<TimePoint>, std::chrono::time_point_cast<Duration>(v));
  } else if constexpr (std::is_same_v<U, Error>) {
    return Value(std::in_place_type<std::string>, v ? v.Message() : std::string("<nil>"));
  } else {
    return Value(std::in_place_type<std::string>, fmt::format("{}", v));
  }
}

struct Attr {
  std::string Key;  // an attribute with an empty key is not written
  Value Val;
};

struct Record {
  TimePoint Time;
  base::Level Level = base::Level::Info;
  std::string Message;
  std::vector<Attr> Attrs;
};

class Handler {
 public:
  virtual ~Handler() = default;
  // Whether records of this level are wanted; checked before a record is built.
  virtual bool Enabled(Level level) const = 0;
  virtual void Handle(const Record& record) = 0;
};

// Receives formatted output, one whole line (newline included) per call.
using WriteFunc = std::function<void(std::string_view)>;

// A WriteFunc that writes to standard error, one write(2) per call.
WriteFunc StderrWriter();

enum class TimeZone { Local, UTC };

struct TextHandlerOptions {
  Level MinLevel = Level::Info;     // records below it are dropped
  TimeZone Zone = TimeZone::Local;  // of the record's time and of time values
};

// The slog-style text handler: "time=... level=... msg=... key=value ...".
// Text is written bare when it is not empty and holds no space, "=", double
// quote or unprintable character; otherwise it is quoted with Go's escapes.
// Times are RFC 3339 with milliseconds; durations read like "1.5s".
std::shared_ptr<Handler> NewTextHandler(WriteFunc write, TextHandlerOptions options = {});

// The line the text handler writes for record, newline included.
std::string FormatTextRecord(const Record& record, TimeZone zone);

class Logger {
 public:
  // A logger that discards every record.
  Logger() = default;
  // Records are stamped by clock (null: the system's time). The clock must
  // outlive the logger and its copies.
  explicit Logger(std::shared_ptr<Handler> handler, Clock* clock = nullptr)
      : handler_(std::move(handler)), clock_(clock) {}

  template <class... KeyValues>
  void Debug(std::string_view message, const KeyValues&... pairs) const {
    Log(Level::Debug, message, pairs...);
  }
  template <class... KeyValues>
  void Info(std::string_view message, const KeyValues&... pairs) const {
    Log(Level::Info, message, pairs...);
  }
  template <class... KeyValues>
  void Warn(std::string_view message, const KeyValues&... pairs) const {
    Log(Level::Warn, message, pairs...);
  }
  template <class... KeyValues>
  void Error(std::string_view message, const KeyValues&... pairs) const {
    Log(Level::Error, message, pairs...);
  }

  template <class... KeyValues>
  void Log(Level level, std::string_view message, const KeyValues&... pairs) const {
    static_assert(sizeof...(KeyValues) % 2 == 0, "log attributes come in key, value pairs");
    if (!Enabled(level)) return;
    std::vector<Attr> attrs;
    attrs.reserve(sizeof...(KeyValues) / 2);
    appendPairs(attrs, pairs...);
    emit(level, message, std::move(attrs));
  }

  // A logger that adds these attributes before each record's own.
  template <class... KeyValues>
  Logger With(const KeyValues&... pairs) const {
    static_assert(sizeof...(KeyValues) % 2 == 0, "log attributes come in key, value pairs");
    std::vector<Attr> attrs = with_ ? *with_ : std::vector<Attr>();
    appendPairs(attrs, pairs...);
    Logger derived = *this;
    derived.with_ = std::make_shared<const std::vector<Attr>>(std::move(attrs));
    return derived;
  }

  bool Enabled(Level level) const { return handler_ && handler_->Enabled(level); }

 private:
  static void appendPairs(std::vector<Attr>&) {}
  template <class Key, class Val, class... Rest>
  static void appendPairs(std::vector<Attr>& attrs, const Key& key, const Val& value,
                          const Rest&... rest) {
    attrs.push_back(Attr{std::string(std::string_view(key)), ToValue(value)});
    appendPairs(attrs, rest...);
  }
  void emit(Level level, std::string_view message, std::vector<Attr> attrs) const;

  std::shared_ptr<Handler> handler_;
  Clock* clock_ = nullptr;
  std::shared_ptr<const std::vector<Attr>> with_;
};

}  // namespace base
