// The slog-style text format: quoting, numbers, durations and times written
// the way Go writes them, since tools read these lines back.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "base/log_internal.h"

namespace base {
namespace {

// Non-ASCII code points that are spaces, controls, format characters or
// private use, which Go does not count as printable. (Go also counts
// unassigned code points as unprintable; those are written as they are.)
constexpr std::array<std::pair<char32_t, char32_t>, 28> kUnprintable = {{
    {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
    {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
}};

constexpr char32_t kInvalid = 0xFFFD;

bool isPrintable(char32_t rune) {
  if (rune < 0x80) return rune >= 0x20 && rune < 0x7F;
  if ((rune & 0xFFFE) == 0xFFFE) return false;  // the noncharacters ending every plane
  for (const auto& [first, last] : kUnprintable) {
    if (rune < first) return true;
    if (rune <= last) return false;
  }
  return true;
}

// Decodes the UTF-8 sequence at the start of text as Go does: an invalid or
// truncated sequence is kInvalid with width 1.
char32_t decodeRune(std::string_view text, size_t& width) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  width = 1;
  if (lead < 0x80) return lead;
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (need == 0 || lead > 0xF4 || text.size() < need) return kInvalid;
  char32_t rune = lead & (0x7F >> need);
  for (size_t i = 1; i < need; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kInvalid;
    rune = (rune << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (rune < kMinimum[need] || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return kInvalid;
  width = need;
  return rune;
}

bool needsQuoting(std::string_view text) {
  if (text.empty()) return true;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == ' ' || b == '=' || b == '"' || !isPrintable(b)) return true;
      ++i;
      continue;
    }
    size_t width = 0;
    char32_t rune = decodeRune(text.substr(i), width);
    if (rune == kInvalid || !isPrintable(rune)) return true;
    i += width;
  }
  return false;
}

// Go's strconv.Quote.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    size_t width = 0;
    char32_t rune = decodeRune(text.substr(i), width);
    std::string_view bytes = text.substr(i, width);
    i += width;
    if (rune == kInvalid && width == 1) {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(bytes[0]));
      continue;
    }
    if (rune == '"' || rune == '\\') {
      out += '\\';
      out += static_cast<char>(rune);
      continue;
    }
    if (isPrintable(rune)) {
      out += bytes;
      continue;
    }
    switch (rune) {
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (rune < 0x20 || rune == 0x7F) {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(rune));
    } else if (rune < 0x10000) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(rune));
    } else {
      fmt::format_to(std::back_inserter(out), "\\U{:08x}", static_cast<unsigned>(rune));
    }
  }
  out += '"';
}

void appendText(std::string& out, std::string_view text) {
  if (needsQuoting(text)) {
    appendQuoted(out, text);
  } else {
    out += text;
  }
}

// Go's strconv.FormatFloat(v, 'g', -1, 64): the shortest digits that read
// back as v, in exponent form when the exponent is below -4 or above 5.
std::string formatFloat(double v) {
  if (v != v) return "NaN";
  if (v == __builtin_inf()) return "+Inf";
  if (v == -__builtin_inf()) return "-Inf";
  char buffer[64];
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
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  if (exponent < -4 || exponent >= 6) {
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    return fmt::format("{}{}e{}{:02}", sign, mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  int point = exponent + 1;  // digits before the decimal point
  auto digitAt = [&](int i) { return i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0'; };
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

// The fraction of v / 10^precision, trailing zeros dropped ("" for none);
// v keeps the integer part.
std::string fraction(uint64_t& v, int precision) {
  std::string digits;
  bool significant = false;
  for (int i = 0; i < precision; ++i) {
    int digit = static_cast<int>(v % 10);
    significant = significant || digit != 0;
    if (significant) digits.insert(digits.begin(), static_cast<char>('0' + digit));
    v /= 10;
  }
  return digits.empty() ? "" : "." + digits;
}

// Go's time.Duration.String: "1h2m3.5s", "1.5ms", "0s".
std::string formatDuration(Duration d) {
  int64_t count = d.count();
  bool negative = count < 0;
  uint64_t u = negative ? -static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string text;
  if (u < 1'000'000'000) {
    if (u == 0) return "0s";
    int precision = 0;
    const char* unit = "ns";
    if (u >= 1'000'000) {
      precision = 6;
      unit = "ms";
    } else if (u >= 1'000) {
      precision = 3;
      unit = "µs";
    }
    std::string frac = fraction(u, precision);
    text = fmt::format("{}{}{}", u, frac, unit);
  } else {
    std::string frac = fraction(u, 9);
    text = fmt::format("{}{}s", u % 60, frac);
    u /= 60;
    if (u > 0) {
      text = fmt::format("{}m{}", u % 60, text);
      u /= 60;
      if (u > 0) text = fmt::format("{}h{}", u, text);
    }
  }
  return negative ? "-" + text : text;
}

// "2006-01-02T15:04:05.000Z07:00".
std::string formatTime(TimePoint time, TimeZone zone) {
  detail::CivilTime c = detail::Civil(time, zone);
  std::string offset = "Z";
  if (c.offsetSeconds != 0) {
    long minutes = std::labs(c.offsetSeconds) / 60;
    offset = fmt::format("{}{:02}:{:02}", c.offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}", c.year, c.month, c.day, c.hour, c.minute,
                     c.second, c.nanos / 1'000'000, offset);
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
          appendText(out, formatDuration(v));
        } else if constexpr (std::is_same_v<T, TimePoint>) {
          out += formatTime(v, zone);
        } else {
          fmt::format_to(std::back_inserter(out), "{}", v);
        }
      },
      value.storage());
}

class TextHandler final : public Handler {
 public:
  TextHandler(WriteFunc write, TextHandlerOptions options) : write_(std::move(write)), options_(options) {}

  bool Enabled(Level level) const override {
    return static_cast<int>(level) >= static_cast<int>(options_.MinLevel);
  }

  void Handle(const Record& record) override {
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
