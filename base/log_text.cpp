// The slog-style text format: quoting, numbers, durations and times written
// the way Go writes them, since tools read these lines back.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/duration.h"
#include "base/log.h"
#include "base/log_internal.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace base {
namespace {

// Empty text is quoted too, so that a value never shows as nothing after the equals sign.
bool needsQuoting(std::string_view text) {
  if (text.empty()) return true;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      // Left bare, a space or '=' would blur where a key or value ends, and a quote would look
      // like an opening one.
      if (b == ' ' || b == '=' || b == '"' || !IsPrint(b)) return true;
      ++i;
      continue;
    }
    DecodedRune d = DecodeRune(text.substr(i));
    if (d.rune == kRuneError || !IsPrint(d.rune)) return true;
    i += static_cast<size_t>(d.width);
  }
  return false;
}

void appendText(std::string& out, std::string_view text) {
  if (needsQuoting(text)) {
    AppendQuoted(out, text);
  } else {
    out += text;
  }
}

// Go's strconv.FormatFloat(v, 'g', -1, 64): the shortest digits that read
// back as v, in exponent form when the exponent is below -4 or above 5.
std::string formatFloat(double v) {
  // These three have no exponent in to_chars output, so they must leave before the search for 'e'
  // below.
  if (v != v) return "NaN";
  if (v == __builtin_inf()) return "+Inf";
  if (v == -__builtin_inf()) return "-Inf";
  char buffer[64];
  // With no precision given, to_chars picks the shortest digits that read back exactly: 1500 gives
  // 1.5e+03. A double needs at most 24 characters in this form, so the buffer cannot run out.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  std::string sign;
  if (text.front() == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // atoi accepts the sign and leading zeros, so e+03 becomes 3 and e-04 becomes -4.
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  if (exponent < -4 || exponent >= 6) {
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    // The exponent's sign is written apart so that the padding covers digits only: 1234567 becomes
    // 1.234567e+06.
    return fmt::format("{}{}e{}{:02}", sign, mantissa, exponent < 0 ? '-' : '+',
                       std::abs(exponent));
  }
  int point = exponent + 1;  // digits before the decimal point
  // Positions outside the digits read as zero, which fills both ends: 1500 has digits 15 and point
  // 4, giving 1500; 0.00015 has point -3 and five decimals, read from positions -3 to 1.
  auto digitAt = [&](int i) {
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0';
  };
  std::string result = sign;
  if (point <= 0) {
    result += '0';
  } else {
    for (int i = 0; i < point; ++i) result += digitAt(i);
  }
  int decimals = std::max(static_cast<int>(digits.size()) - point, 0);
  if (decimals > 0) {
    result += '.';
    for (int i = 0; i < decimals; ++i) result += digitAt(point + i);
  }
  return result;
}

// "2006-01-02T15:04:05.000Z07:00".
std::string formatTime(TimePoint time, TimeZone zone) {
  detail::CivilTime c = detail::Civil(time, zone);
  std::string offset = "Z";
  if (c.offsetSeconds != 0) {
    // The sign is taken off before dividing and written once: -19800 seconds is 330 minutes, so
    // -05:30.
    long minutes = std::labs(c.offsetSeconds) / 60;
    offset =
        fmt::format("{}{:02}:{:02}", c.offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }
  // Integer division truncates, so 999999999 nanoseconds print as .999 and never spill into a
  // fourth digit.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}", c.year, c.month, c.day, c.hour,
                     c.minute, c.second, c.nanos / 1'000'000, offset);
}

void appendValue(std::string& out, const Value& value, TimeZone zone) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          appendText(out, v);
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, double>) {
          out += formatFloat(v);
        } else if constexpr (std::is_same_v<T, Duration>) {
          appendText(out, FormatDuration(v));
        } else if constexpr (std::is_same_v<T, TimePoint>) {
          out += formatTime(v, zone);
        } else {
          // Takes whichever alternatives the branches above don't name; their text is appended
          // without a quoting check.
          fmt::format_to(std::back_inserter(out), "{}", v);
        }
      },
      value.storage());
}

class TextHandler final : public Handler {
 public:
  TextHandler(WriteFunc write, TextHandlerOptions options)
      : write_(std::move(write)), options_(options) {}

  bool Enabled(Level level) const override {
    return static_cast<int>(level) >= static_cast<int>(options_.MinLevel);
  }

  void Handle(const Record& record) override {
    // Checked again here, so a record below the minimum is dropped even if the caller never asked
    // Enabled.
    if (!Enabled(record.Level)) return;
    write_(FormatTextRecord(record, options_.Zone));
  }

 private:
  WriteFunc write_;
  TextHandlerOptions options_;
};

}  // namespace

std::string FormatTextRecord(const Record& record, TimeZone zone) {
  std::string line = "time=" + formatTime(record.Time, zone);
  line += " level=";
  line += LevelText(record.Level);
  line += " msg=";
  appendText(line, record.Message);
  for (const Attr& attr : record.Attrs) {
    // Skipped before the space is written, so an attribute without a key leaves no trace, value
    // included.
    if (attr.Key.empty()) continue;
    line += ' ';
    appendText(line, attr.Key);
    line += '=';
    appendValue(line, attr.Val, zone);
  }
  line += '\n';
  return line;
}

std::shared_ptr<Handler> NewTextHandler(WriteFunc write, TextHandlerOptions options) {
  return std::make_shared<TextHandler>(std::move(write), options);
}

}  // namespace base
