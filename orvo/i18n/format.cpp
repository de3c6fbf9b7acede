// Formatting a parsed message for a locale with named arguments.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>

#include "base/ascii.h"
#include "orvo/i18n/date.h"
#include "orvo/i18n/format_hooks.h"
#include "orvo/i18n/message.h"
#include "orvo/i18n/number.h"
#include "orvo/i18n/number_system.h"
#include "orvo/i18n/pseudo.h"

namespace orvo::i18n {

namespace {

// The most fraction digits a written number can ask for: a string with 150 of them is formatted
// with 100.
constexpr int kMaxWrittenFractionDigits = 100;
constexpr uint64_t kTenToThe18 = 1'000'000'000'000'000'000ull;

// A number as plain decimal text, so that integers and long strings reach the formatter without
// passing through a floating-point type.
struct DecimalText {
  std::string text;
  bool written = false;  // the caller wrote the digits (a string or Operands), not a machine value
};

// The number context of a plural or ordinal case.
struct NumberContext {
  // The number with the plural's offset already subtracted; empty when isNumber is false.
  std::string text;
  bool written = false;
  bool isNumber = false;
  // Points into the caller's arguments; # prints this value when isNumber is false.
  const Value* value = nullptr;
};

// Accepts an optional minus, at least one digit, and optionally a point with at least one digit
// after it. "-1.50" passes; "", "+5", ".5", "5." and "1e3" do not.
bool isDecimal(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  size_t i = 0;
  while (i < s.size() && base::IsDigit(s[i])) ++i;
  if (i == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != '.') return false;
  size_t j = i + 1;
  while (j < s.size() && base::IsDigit(s[j])) ++j;
  return j > i + 1 && j == s.size();
}

// Gives the shortest digits that read back as the same value, never with an exponent. It is a
// template so that a float is not widened first: 0.1f gives "0.1", while the same value as a
// double would give a long tail of digits. The buffer holds the longest results, which run to some
// 300 characters for a double.
template <class Float>
std::optional<std::string> shortestPositional(Float value) {
  if (!std::isfinite(value)) return std::nullopt;
  char buffer[512];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return std::nullopt;
  return std::string(buffer, end);
}

std::string operandsText(const Operands& o) {
  uint64_t integer = o.I >= kTenToThe18 ? o.I - kTenToThe18 : o.I;
  std::string text = std::to_string(integer);
  if (o.V > 0) {
    std::string fraction = std::to_string(o.F % kTenToThe18);
    if (int64_t(fraction.size()) < o.V) fraction.insert(0, size_t(o.V) - fraction.size(), '0');
    text += '.';
    text += fraction;
  }
  return text;
}

// Turns a value into decimal text, or nullopt if it is not a number, which includes NaN and the
// infinities. Strings and Operands count as written, so "1.50" later keeps both fraction digits,
// while the double 1.5 carries only one.
std::optional<DecimalText> toNumber(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kInt:
      return DecimalText{std::to_string(value.as<int64_t>()), false};
    case Value::Kind::kUint:
      return DecimalText{std::to_string(value.as<uint64_t>()), false};
    case Value::Kind::kFloat32:
      if (auto text = shortestPositional(value.as<float>())) return DecimalText{*text, false};
      return std::nullopt;
    case Value::Kind::kFloat64:
      if (auto text = shortestPositional(value.as<double>())) return DecimalText{*text, false};
      return std::nullopt;
    case Value::Kind::kString: {
      std::string_view text = base::TrimASCIISpace(value.as<std::string>());
      if (!isDecimal(text)) return std::nullopt;
      return DecimalText{std::string(text), true};
    }
    case Value::Kind::kOperands:
      return DecimalText{operandsText(value.as<Operands>()), true};
    case Value::Kind::kNull:
    case Value::Kind::kBool:
    case Value::Kind::kTime:
    case Value::Kind::kError:
    case Value::Kind::kStringer:
      return std::nullopt;
  }
  return std::nullopt;
}

// The text of a value that reads the same in every locale; nullopt for
// numbers and points in time.
std::optional<std::string> plainText(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull:
      return std::string();
    case Value::Kind::kBool:
      return std::string(value.as<bool>() ? "true" : "false");
    // A string comes back untrimmed even if it holds a number, so callers that want numeric
    // treatment must try toNumber first.
    case Value::Kind::kString:
      return value.as<std::string>();
    case Value::Kind::kError:
      return value.as<base::Error>().Message();
    case Value::Kind::kStringer: {
      const std::shared_ptr<const Stringer>& stringer = value.as<std::shared_ptr<const Stringer>>();
      return stringer ? stringer->String() : std::string();
    }
    case Value::Kind::kInt:
    case Value::Kind::kUint:
    case Value::Kind::kFloat32:
    case Value::Kind::kFloat64:
    case Value::Kind::kOperands:
    case Value::Kind::kTime:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string rfc3339(const ZonedTime& t) {
  using namespace std::chrono;
  // Shift to local time before splitting into day and clock. Both floors round towards the past,
  // so the time of day stays non-negative for moments before 1970 too.
  auto local = floor<seconds>(t.Time) + seconds(t.OffsetSeconds);
  auto day = floor<days>(local);
  year_month_day ymd(day);
  hh_mm_ss<seconds> time(local - day);
  std::string zone = "Z";
  if (t.OffsetSeconds != 0) {
    // The sign is taken off before dividing, so both parts come out positive: -12600 seconds is
    // 210 minutes, printed as "-03:30".
    int minutes = std::abs(t.OffsetSeconds) / 60;
    zone =
        fmt::format("{}{:02}:{:02}", t.OffsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}", int(ymd.year()),
                     unsigned(ymd.month()), unsigned(ymd.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count(), zone);
}

std::string formatTime(std::string_view locale, const ZonedTime& time, std::string_view kind,
                       std::string_view style) {
  // The hook is read once into a local, so the pointer tested is the pointer called. The fallback
  // ignores locale, kind and style.
  if (detail::DateHook hook = detail::dateHook()) return hook(locale, time, kind, style);
  return rfc3339(time);
}

// The formatter options a number style asks for; a written number keeps
// its fraction digits unless the style says otherwise.
NumberOptions numberOptions(const DecimalText& number, std::string_view style) {
  // A style starting with "::" is split at whitespace into tokens; any other style is a single
  // token, so plain "percent" and "::percent" mean the same. Tokens that match no branch below,
  // including the empty style, change nothing.
  std::vector<std::string_view> tokens;
  if (style.starts_with("::")) {
    std::string_view rest = style.substr(2);
    while (true) {
      rest = base::TrimASCIISpace(rest);
      if (rest.empty()) break;
      size_t end = 0;
      while (end < rest.size() && !base::IsSpace(rest[end])) ++end;
      tokens.push_back(rest.substr(0, end));
      rest.remove_prefix(end);
    }
  } else {
    tokens.push_back(style);
  }
  NumberOptions options;
  // These two record that a token has settled the fraction digits, so the written digits must not
  // override them at the end.
  bool precision = false;
  bool currency = false;
  for (std::string_view token : tokens) {
    if (token == "integer" || token == "precision-integer") {
      options.Integer = true;
      options.HalfEven = true;
    } else if (token == "percent") {
      options.Percent = true;
      options.HalfEven = true;
    } else if (token == "group-off") {
      options.NoGrouping = true;
    } else if (token.starts_with("currency/")) {
      // Without a hook the currency flag stays false, so a written number still keeps its own
      // fraction digits.
      if (detail::CurrencyHook hook = detail::currencyHook()) {
        options.Currency = hook(token.substr(9));
        currency = true;
      }
    } else if (token.size() > 1 && token[0] == '.' &&
               token.find_first_not_of("0#", 1) == std::string_view::npos) {
      // Each 0 is a required digit and each # an optional one: ".00#" gives a minimum of 2 and a
      // maximum of 3. A lone "." does not get here.
      options.MinFractionDigits = int(std::count(token.begin(), token.end(), '0'));
      options.MaxFractionDigits = int(token.size() - 1);
      precision = true;
    }
  }
  // With nothing else deciding the precision, minimum and maximum are both set to the written
  // length: "1.50" asks for exactly two digits and "7" for none. "group-off" does not prevent
  // this.
  if (number.written && !precision && !options.Integer && !options.Percent && !currency) {
    size_t dot = number.text.find('.');
    int digits = dot == std::string::npos ? 0 : int(number.text.size() - dot - 1);
    options.MinFractionDigits = options.MaxFractionDigits =
        std::min(digits, kMaxWrittenFractionDigits);
  }
  return options;
}

std::string formatNumber(std::string_view locale, const DecimalText& number,
                         std::string_view style) {
  return NewNumberFormatter(locale, numberOptions(number, style))->formatDecimal(number.text);
}

// A float that is no finite number, as the locale writes it ("NaN", "∞")
// inside the affixes of the style's pattern; nullopt for any other value.
std::optional<std::string> formatNonFinite(std::string_view locale, const Value& value,
                                           std::string_view style) {
  // Stays 0, which is finite, for kinds that are not floats, so they leave at the isfinite test.
  double x = 0;
  if (value.kind() == Value::Kind::kFloat64) {
    x = value.as<double>();
  } else if (value.kind() == Value::Kind::kFloat32) {
    x = value.as<float>();
  }
  if (std::isfinite(x)) return std::nullopt;
  // The empty DecimalText is not marked written, so only the style shapes the options; the
  // formatter is needed just for its affixes and symbols.
  std::shared_ptr<const NumberFormatter> f =
      NewNumberFormatter(locale, numberOptions(DecimalText{}, style));
  // NaN takes the positive affixes whatever its sign bit.
  const bool negative = !std::isnan(x) && x < 0;
  std::string out = negative ? f->pat->negPrefix : f->pat->prefix;
  out += std::isnan(x) ? f->sys->nan : f->sys->infinity;
  out += negative ? f->pat->negSuffix : f->pat->suffix;
  return out;
}

// The helpers below take strings of digits as whole numbers, leading zeros
// allowed; significant drops those zeros ("" for zero).
std::string_view significant(std::string_view digits) {
  size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Without leading zeros the longer string is the larger number, and strings of equal length
// compare as text in numeric order. "099" against "100" becomes "99" against "100", decided by
// length.
bool lessDigits(std::string_view a, std::string_view b) {
  a = significant(a);
  b = significant(b);
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Adds from the last digit backwards and reverses at the end. The loop runs once more while a
// carry is left: "95" + "7" yields 2, 0, then the carried 1, giving "102".
std::string addDigits(std::string_view a, std::string_view b) {
  std::string out;
  int carry = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int sum = carry;
    if (i < a.size()) sum += a[a.size() - 1 - i] - '0';
    if (i < b.size()) sum += b[b.size() - 1 - i] - '0';
    out += char('0' + sum % 10);
    carry = sum / 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// a - b for a >= b.
std::string subtractDigits(std::string_view a, std::string_view b) {
  // The result has as many digits as a, leading zeros included: "100" - "1" is "099". With a < b
  // the last borrow would be lost and the digits wrong. If b is longer than a, its extra digits
  // can only be zeros, so the loop may stop at a's length.
  std::string out;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int difference = a[a.size() - 1 - i] - '0' - borrow;
    if (i < b.size()) difference -= b[b.size() - 1 - i] - '0';
    borrow = difference < 0;
    out += char('0' + difference + 10 * borrow);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The number with the offset subtracted, on its digits, so that a number
// past what a machine number holds (a 64-bit extreme, twenty digits, a long
// fraction beside a large offset) keeps every digit; the fraction keeps its
// length, and the written flag stays.
std::string minus(const std::string& text, int64_t offset) {
  // Returning the text untouched also keeps any leading zeros the caller wrote.
  if (offset == 0) return text;
  auto [negative, integer, fraction] = detail::splitDecimal(text);
  // Both in units of the last fraction digit.
  const std::string value = integer + fraction;
  // One zero per fraction digit scales the offset to the same unit. For "0.5" and offset 1, value
  // is "05" and subtrahend "10"; value is smaller, so the operands are swapped to give "05" and
  // below is set, which prints "-0.5". A negative number moves further from zero instead: "-2"
  // becomes "-3".
  const std::string subtrahend = std::to_string(offset) + std::string(fraction.size(), '0');
  std::string digits;
  bool below = negative;
  if (negative) {
    digits = addDigits(value, subtrahend);
  } else if (lessDigits(value, subtrahend)) {
    digits = subtractDigits(subtrahend, value);
    below = true;
  } else {
    digits = subtractDigits(value, subtrahend);
  }
  // At least one digit must stand before the point; with fewer digits than the fraction has, the
  // unsigned subtraction below would wrap.
  if (digits.size() <= fraction.size()) digits.insert(0, fraction.size() + 1 - digits.size(), '0');
  const size_t point = digits.size() - fraction.size();
  std::string out = below ? "-" : "";
  // Drops the zeros that subtractDigits leaves in front: "100" less 1 prints "99", not "099". A
  // whole part of zeros becomes "0".
  std::string_view whole = significant(std::string_view(digits).substr(0, point));
  out += whole.empty() ? std::string_view("0") : whole;
  if (!fraction.empty()) {
    out += '.';
    out += std::string_view(digits).substr(point);
  }
  return out;
}

// The operands whose plural category a shown number takes: written text as
// it stands, machine numbers rounded to three fraction digits without
// trailing zeros.
Operands shownOperands(const NumberContext& number) {
  // Trailing zeros can change the category: in English a written "1.0" is "other", while the
  // machine number 1.0 is "one".
  if (number.written) return detail::parseOperands(number.text).value_or(Operands{});
  auto [negative, integer, fraction] = detail::splitDecimal(number.text);
  // A machine 1.0004 rounds to "1" and "000"; the zeros go and "1" is parsed. The sign is dropped,
  // so -1 gets the category of 1.
  auto [i, f] = detail::roundDigits(std::move(integer), std::move(fraction), 3, /*halfEven=*/false);
  while (!f.empty() && f.back() == '0') f.pop_back();
  return detail::parseOperands(f.empty() ? i : i + "." + f).value_or(Operands{});
}

// Renders one message into out_. nodes walks a list, argument looks up and prints a named value,
// and a chosen plural or select case sends its own nodes back through nodes. The inputs are held
// as views and a reference, so they must outlive the object; run moves out_ away, so an instance
// serves one call.
class Formatter {
 public:
  Formatter(std::string_view locale, std::string_view language, const Arguments& args)
      : pseudo_(detail::pseudoFor(locale)),
        locale_(pseudo_ ? language : locale),
        language_(language),
        args_(args) {}

  std::string run(const std::vector<detail::Node>& nodes) {
    this->nodes(nodes, nullptr);
    return pseudo_ ? pseudo_->wrap(std::move(out_)) : std::move(out_);
  }

 private:
  // context belongs to the innermost enclosing plural or ordinal and is null outside one, where #
  // is ordinary text.
  void nodes(const std::vector<detail::Node>& list, const NumberContext* context) {
    for (const detail::Node& node : list) {
      switch (node.kind) {
        case detail::NodeKind::kText:
          if (pseudo_) {
            pseudo_->appendText(out_, node.text);
          } else {
            out_ += node.text;
          }
          break;
        case detail::NodeKind::kNumberSign:
          if (!context) {
            out_ += '#';
          } else if (context->isNumber) {
            // The text already has the offset subtracted, and the written flag makes "2.50" keep
            // its fraction digits here too.
            placeholder(formatNumber(locale_, {context->text, context->written}, ""));
          } else {
            placeholder(valueString(*context->value));
          }
          break;
        case detail::NodeKind::kArgument:
        case detail::NodeKind::kNumber:
        case detail::NodeKind::kDate:
        case detail::NodeKind::kTime:
        case detail::NodeKind::kPlural:
        case detail::NodeKind::kOrdinal:
        case detail::NodeKind::kSelect:
          argument(node, context);
          break;
      }
    }
  }

  // Inserted values go through here rather than appendText, so a pseudo-locale can treat them
  // differently from the message's own text.
  void placeholder(std::string_view text) {
    if (pseudo_) {
      pseudo_->appendPlaceholder(out_, text);
    } else {
      out_ += text;
    }
  }

  void argument(const detail::Node& node, const NumberContext* context) {
    auto it = args_.find(node.text);
    // A missing argument is no error: its name is printed in braces, as in "{count}", and the rest
    // of the message still renders. For a plural or select this replaces the whole construct.
    if (it == args_.end()) {
      out_ += '{';
      out_ += node.text;
      out_ += '}';
      return;
    }
    const Value& value = it->second;
    switch (node.kind) {
      case detail::NodeKind::kNumber:
        // The order matters: toNumber also refuses NaN and infinity, so those are tried next with
        // the style kept, and what remains, such as the string "abc", prints as its ordinary text.
        if (std::optional<DecimalText> number = toNumber(value)) {
          placeholder(formatNumber(locale_, *number, node.style));
        } else if (std::optional<std::string> text = formatNonFinite(locale_, value, node.style)) {
          placeholder(*text);
        } else {
          placeholder(valueString(value));
        }
        return;
      case detail::NodeKind::kDate:
      case detail::NodeKind::kTime:
        if (value.kind() == Value::Kind::kTime) {
          placeholder(formatTime(locale_, value.as<ZonedTime>(),
                                 node.kind == detail::NodeKind::kDate ? "date" : "time",
                                 node.style));
        } else {
          placeholder(valueString(value));
        }
        return;
      case detail::NodeKind::kPlural:
      case detail::NodeKind::kOrdinal:
        plural(node, value);
        return;
      case detail::NodeKind::kSelect:
        // The outer context is passed on, so # inside a select that sits in a plural still shows
        // the plural's number.
        if (const detail::MsgCase* chosen = caseFor(node, selectKey(value)))
          nodes(chosen->nodes, context);
        return;
      case detail::NodeKind::kArgument:
      case detail::NodeKind::kText:
      case detail::NodeKind::kNumberSign:
        placeholder(valueString(value));
        return;
    }
  }

  // The case keyed `key`, else the "other" case (every parsed argument has one).
  static const detail::MsgCase* caseFor(const detail::Node& node, std::string_view key) {
    const detail::MsgCase* other = nullptr;
    for (const detail::MsgCase& c : node.cases) {
      // The first matching key wins at once; "other" is only remembered, since a better match may
      // follow it.
      if (c.key == key) return &c;
      if (c.key == "other") other = &c;
    }
    return other;
  }

  // Chooses the case in two steps: an exact "=N" case against the value as given, then the plural
  // category of the value less the offset. With offset 1, the value 1 takes "=1" if there is one,
  // and # shows 0 there; the value 2 shows 1 and takes "one" in English.
  void plural(const detail::Node& node, const Value& value) {
    std::optional<DecimalText> number = toNumber(value);
    if (!number) {
      // A value that is no number can only take "other", and # then prints the value itself.
      NumberContext context{.isNumber = false, .value = &value};
      if (const detail::MsgCase* other = caseFor(node, "other")) nodes(other->nodes, &context);
      return;
    }
    const detail::MsgCase* chosen = nullptr;
    // The operands are compared without a sign, so negative text is kept out here; otherwise -1
    // would select "=1".
    if (base::Result<Operands> exact = detail::parseOperands(number->text);
        exact && !number->text.starts_with("-")) {
      for (const detail::MsgCase& c : node.cases) {
        if (c.key.starts_with("=") && c.exact.I == exact->I && c.exact.W == exact->W &&
            c.exact.T == exact->T) {
          chosen = &c;
          break;
        }
      }
    }
    // Lives on this stack frame while the chosen case renders; nested nodes hold only a pointer to
    // it.
    NumberContext context{minus(number->text, node.offset), number->written, true, &value};
    if (!chosen) {
      Operands shown = shownOperands(context);
      // Categories follow the message's language, not the formatting locale, because the cases
      // were written for that language's rules.
      Plural category = node.kind == detail::NodeKind::kPlural ? PluralCategory(language_, shown)
                                                               : OrdinalCategory(language_, shown);
      chosen = caseFor(node, ToString(category));
    }
    if (chosen) nodes(chosen->nodes, &context);
  }

  // Select keys are compared with locale-independent text: true is "true" and 1234.5 is "1234.5",
  // without grouping. NaN and infinity give an empty key, which normally falls to "other".
  std::string selectKey(const Value& value) const {
    if (std::optional<std::string> text = plainText(value)) return *text;
    if (value.kind() == Value::Kind::kTime) return rfc3339(value.as<ZonedTime>());
    std::optional<DecimalText> number = toNumber(value);
    return number ? number->text : std::string();
  }

  // plainText comes first, so the string "1234" prints as it stands, while the integer 1234 is
  // formatted for the locale. NaN and infinity fail toNumber and are picked up by the last line.
  std::string valueString(const Value& value) const {
    if (std::optional<std::string> text = plainText(value)) return *text;
    if (value.kind() == Value::Kind::kTime)
      return formatTime(locale_, value.as<ZonedTime>(), "datetime", "short");
    if (std::optional<DecimalText> number = toNumber(value))
      return formatNumber(locale_, *number, "");
    return formatNonFinite(locale_, value, "").value_or(std::string());
  }

  // Must stay declared before locale_, whose initializer reads it: members are initialized in
  // declaration order. When it is set, values are formatted for the message language instead of
  // the pseudo-locale.
  std::optional<detail::Pseudo> pseudo_;
  std::string_view locale_;    // the formatting locale
  std::string_view language_;  // the message language, whose plural rules choose cases
  const Arguments& args_;
  std::string out_;
};

}  // namespace

std::string Message::Format(std::string_view locale, const Arguments& args) const {
  // A pseudo-locale has no plural rules of its own here, so English ones choose the cases.
  return format(locale, IsPseudo(locale) ? std::string_view("en") : locale, args);
}

std::string Message::format(std::string_view locale, std::string_view language,
                            const Arguments& args) const {
  return Formatter(locale, language, args).run(nodes_);
}

namespace detail {

std::string formatDate(std::string_view locale, const ZonedTime& time, std::string_view kind,
                       std::string_view style) {
  DateOptions options;
  if (style.starts_with("::")) {
    // A skeleton returns early, so kind has no effect on it; spaces around it are trimmed.
    options.Skeleton = std::string(base::TrimASCIISpace(style.substr(2)));
    return FormatDate(locale, time, options);
  }
  Style chosen = Style::kMedium;
  if (style == "full") chosen = Style::kFull;
  if (style == "long") chosen = Style::kLong;
  if (style == "short") chosen = Style::kShort;
  if (kind == "time") {
    options.Time = chosen;
  } else if (kind == "datetime") {
    // The style word is ignored for this kind, so "full" would still give the short forms.
    options.Date = Style::kShort;
    options.Time = Style::kShort;
  } else {
    options.Date = chosen;
  }
  return FormatDate(locale, time, options);
}

}  // namespace detail

}  // namespace orvo::i18n
