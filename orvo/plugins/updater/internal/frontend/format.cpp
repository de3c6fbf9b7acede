/*
 * Expands a format in one pass from left to right: literal stretches are copied, and each
 * directive is read as flags, argument index, width, precision and verb, then rendered from the
 * argument it selects. Reader holds the state that outlives a directive, above all the position of
 * the next argument, which an explicit index moves. A directive that cannot be served adds a mark
 * to the text and an entry to the problem list, and reading goes on, so one call can report
 * several problems.
 */
#include "orvo/plugins/updater/internal/frontend/format.h"

#include <cstddef>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace orvo::updater::frontend {

namespace {

// A decimal number at format[i..end); false when there is none (or it is
// absurdly long).
bool parseNumber(std::string_view format, size_t& i, size_t end, int& value) {
  size_t start = i;
  value = 0;
  while (i < end && base::IsDigit(format[i])) {
    // Six digits are the limit, so value stays at or below 999999 and cannot overflow an int. On a
    // seventh digit i stays there, and the caller goes on reading from that digit.
    if (i - start >= 6) return false;
    value = value * 10 + (format[i] - '0');
    i++;
  }
  return i > start;
}

// What one directive asks for. -1 means that no width or precision was given, which differs from a
// precision of 0, as that cuts the text to nothing.
struct Spec {
  bool minus = false;
  int width = -1;
  int precision = -1;
};

// Cuts first, then converts, then pads. "%5.2s" of "abc" cuts to "ab" and pads to "   ab"; with
// the minus flag the spaces follow the text.
std::string render(std::string_view arg, char32_t verb, const Spec& spec) {
  std::string_view cut = arg;
  // Precision counts runes of the argument here, so a multi-byte character is not split. For the
  // hex verbs it counts bytes and is applied below: "%.2x" of "abc" gives "6162".
  if (spec.precision >= 0 && verb != 'x' && verb != 'X') {
    cut = arg.substr(0, base::ByteOffsetOfRune(arg, static_cast<size_t>(spec.precision)));
  }
  std::string out;
  switch (verb) {
    case 'q':
      out = base::Quote(cut);
      break;
    case 'x':
    case 'X': {
      static constexpr char kLower[] = "0123456789abcdef";
      static constexpr char kUpper[] = "0123456789ABCDEF";
      const char* digits = verb == 'x' ? kLower : kUpper;
      size_t n = spec.precision >= 0 ? std::min(arg.size(), static_cast<size_t>(spec.precision))
                                     : arg.size();
      for (size_t k = 0; k < n; k++) {
        auto b = static_cast<unsigned char>(arg[k]);
        out += digits[b >> 4];
        out += digits[b & 15];
      }
      break;
    }
    default:
      out = std::string(cut);
      break;
  }
  // Width is measured on the finished output, so the quotes of 'q' and the hex digits count
  // towards it. Output already wider than the width is left whole.
  auto runes = static_cast<int>(base::RuneCount(out));
  if (spec.width > runes) {
    std::string pad(static_cast<size_t>(spec.width - runes), ' ');
    out = spec.minus ? out + pad : pad + out;
  }
  return out;
}

bool takesText(char32_t verb) {
  return verb == 's' || verb == 'v' || verb == 'q' || verb == 'x' || verb == 'X';
}

// Holds views of the format and the arguments, so both must outlive it. It serves one run, since
// run() moves the result out and leaves next_ advanced.
class Reader {
 public:
  Reader(std::string_view format, std::span<const std::string> args)
      : format_(format), args_(args) {}

  Formatted run() {
    size_t end = format_.size();
    size_t i = 0;
    while (i < end) {
      size_t lit = format_.find('%', i);
      if (lit == std::string_view::npos) lit = end;
      out_.text.append(format_.substr(i, lit - i));
      i = lit;
      if (i >= end) break;
      i++;  // the '%'
      Spec spec;
      // A bad index spoils just its own directive, whereas next_ and reordered_ carry over to the
      // ones that follow.
      goodIndex_ = true;
      for (; i < end; i++) {
        char c = format_[i];
        if (c == '-') {
          spec.minus = true;
        } else if (c != '#' && c != '0' && c != '+' && c != ' ') {
          break;
        }
      }
      // An index may stand before a star, before the precision's star or before the verb.
      // afterIndex remembers that one was just read and not yet used by a star.
      bool afterIndex = argIndex(i);
      if (i < end && format_[i] == '*') {
        // A width taken from an argument needs a number, which no text is.
        i++;
        star(spec.width);
        afterIndex = false;
      } else {
        int w = 0;
        if (parseNumber(format_, i, end, w)) {
          spec.width = w;
          // An index must stand directly before what uses it, and a literal width uses no
          // argument. "%[1]5s" is therefore a bad index, while "%5[1]s" is accepted.
          if (afterIndex) goodIndex_ = false;
        }
      }
      if (i + 1 < end && format_[i] == '.') {
        i++;
        if (afterIndex) goodIndex_ = false;
        afterIndex = argIndex(i);
        if (i < end && format_[i] == '*') {
          i++;
          star(spec.precision);
          afterIndex = false;
        } else {
          int p = 0;
          // A point with no number after it means precision 0, so "%.s" prints an empty text.
          spec.precision = parseNumber(format_, i, end, p) ? p : 0;
        }
      }
      if (!afterIndex) afterIndex = argIndex(i);
      if (i >= end) {
        problem(FormatProblem::NoVerb, "%!(NOVERB)");
        break;
      }
      base::DecodedRune verb = base::DecodeRune(format_.substr(i));
      i += static_cast<size_t>(verb.width);
      std::string verbText = base::EncodeRune(verb.rune);
      if (verb.rune == '%') {
        // Tested before the index and argument checks, because a percent sign takes no argument
        // and must not move next_.
        out_.text += '%';
        continue;
      }
      if (!goodIndex_) {
        problem(FormatProblem::BadIndex, "%!" + verbText + "(BADINDEX)");
        continue;
      }
      if (next_ >= args_.size()) {
        problem(FormatProblem::Missing, "%!" + verbText + "(MISSING)");
        continue;
      }
      // The argument is used up even when the verb is refused, so later directives keep their
      // places: "%d %s" with "a" and "b" gives "%!d(string=a) b".
      const std::string& arg = args_[next_++];
      if (!takesText(verb.rune)) {
        problem(FormatProblem::BadVerb, "%!" + verbText + "(string=" + arg + ")");
        continue;
      }
      out_.text += render(arg, verb.rune, spec);
    }
    // After an explicit index, next_ no longer tells which arguments were used, so leftovers are
    // reported only for purely sequential formats. "%s" with "a" and "b" gives "a%!(EXTRA
    // string=b)".
    if (!reordered_ && next_ < args_.size()) {
      std::string extra = "%!(EXTRA ";
      for (size_t k = next_; k < args_.size(); k++) {
        if (k > next_) extra += ", ";
        extra += "string=" + args_[k];
      }
      problem(FormatProblem::Extra, extra + ")");
    }
    return std::move(out_);
  }

 private:
  // Reads "[n]" at i when present; true when it named a usable argument.
  bool argIndex(size_t& i) {
    if (i >= format_.size() || format_[i] != '[') return false;
    reordered_ = true;
    size_t close = format_.find(']', i + 1);
    // Without a usable closing bracket only the "[" is skipped and the rest is read as usual:
    // "%[1s" takes 1 as a width, reaches the verb s and ends as "%!s(BADINDEX)".
    if (close == std::string_view::npos || format_.size() - i < 3) {
      goodIndex_ = false;
      i += 1;
      return false;
    }
    size_t k = i + 1;
    int n = 0;
    // The digits must fill the brackets entirely, so "[1x]" is refused although it starts with a
    // number.
    bool number = parseNumber(format_, k, close, n) && k == close;
    i = close + 1;
    if (number && n >= 1 && static_cast<size_t>(n) <= args_.size()) {
      next_ = static_cast<size_t>(n - 1);
      return true;
    }
    // next_ stays where it was. A number out of range still returns true, as "[9]" does with two
    // arguments, while "[x]" returns false; goodIndex_ is false in both cases.
    goodIndex_ = false;
    return number;
  }

  void star(int& field) {
    if (next_ >= args_.size()) {
      problem(FormatProblem::Missing, "%!(BADWIDTH)");
      return;
    }
    // The star uses up its argument although no text can serve as a number, so the verb takes the
    // one after it: "%*s" with "a" and "b" gives "%!(BADWIDTH)b".
    next_++;
    field = -1;
    problem(FormatProblem::BadVerb, "%!(BADWIDTH)");
  }

  void problem(FormatProblem kind, const std::string& mark) {
    out_.problems.push_back(kind);
    out_.text += mark;
  }

  std::string_view format_;
  std::span<const std::string> args_;
  Formatted out_;
  size_t next_ = 0;
  bool reordered_ = false;
  bool goodIndex_ = true;
};

}  // namespace

Formatted formatText(std::string_view format, std::span<const std::string> args) {
  return Reader(format, args).run();
}

}  // namespace orvo::updater::frontend
