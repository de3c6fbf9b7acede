/*
 * Parses shortcut text such as "Ctrl+Shift+A" into modifier bits and one key name. Parse trims the
 * text, splits it at plus signs, reads each part but the last as a modifier and hands the last to
 * parseKey. The parts are views into the caller's text, and names are lowered before comparison.
 * The first bad part ends parsing with an error that quotes the text as it was given.
 */
#include "orvo/internal/accelerator/accelerator.h"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "base/utf8.h"

namespace orvo::accelerator {
namespace {

// Go's unicode.IsSpace, which the accelerator grammar's trimming follows.
bool isSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      // Up to 0xFF the cases above are the whole list; ICU is asked only beyond it.
      return r > 0xFF && u_isUWhiteSpace(static_cast<UChar32>(r));
  }
}

// Removes whole runes, so a no-break space, two bytes in UTF-8, is never cut in half. The result
// is a view into `s`.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    base::DecodedRune first = base::DecodeRune(s);
    if (!isSpace(first.rune)) break;
    s.remove_prefix(first.width);
  }
  while (!s.empty()) {
    base::DecodedRune last = base::DecodeLastRune(s);
    if (!isSpace(last.rune)) break;
    s.remove_suffix(last.width);
  }
  return s;
}

// Simple per-rune case mapping, as names are compared.
std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
      ++i;
      continue;
    }
    base::DecodedRune r = base::DecodeRune(s.substr(i));
    // Maps one rune to one rune, though the byte length may change; the reserved size is only a
    // starting guess.
    base::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.rune))));
    i += r.width;
  }
  return out;
}

// `name` is the lower-case spelling to match and `key` the spelling returned, so aliases such as
// "esc" and "escape" share one key.
struct Named {
  std::string_view name;
  std::string_view key;
};

// Names must be in lower case, because parseKey compares them with lowered text. "plus" names the
// key whose own sign is the separator.
constexpr std::array<Named, 36> kNamedKeys = {{
    {"plus", "+"},
    {"space", "Space"},
    {"tab", "Tab"},
    {"capslock", "CapsLock"},
    {"numlock", "NumLock"},
    {"scrolllock", "ScrollLock"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"ins", "Insert"},
    {"return", "Enter"},
    {"enter", "Enter"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pagedown", "PageDown"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"volumeup", "VolumeUp"},
    {"volumedown", "VolumeDown"},
    {"volumemute", "VolumeMute"},
    {"medianexttrack", "MediaNextTrack"},
    {"mediaprevioustrack", "MediaPreviousTrack"},
    {"mediastop", "MediaStop"},
    {"mediaplaypause", "MediaPlayPause"},
    {"printscreen", "PrintScreen"},
    {"numdec", "NumDec"},
    {"numadd", "NumAdd"},
    {"numsub", "NumSub"},
    {"nummult", "NumMult"},
    {"numdiv", "NumDiv"},
}};

// The modifier bits a name stands for; 0 for no modifier.
uint8_t modifierBits(std::string_view lower, std::string_view platform) {
  if (lower == "cmd" || lower == "command" || lower == "meta" || lower == "super" ||
      lower == "win") {
    return kCommand;
  }
  if (lower == "ctrl" || lower == "control") return kControl;
  if (lower == "alt" || lower == "altgr" || lower == "option") return kAlt;
  if (lower == "shift") return kShift;
  // The one modifier that depends on the platform: "darwin" gives Command, any other string, even
  // an empty one, gives Control.
  if (lower == "cmdorctrl" || lower == "commandorcontrol")
    return platform == "darwin" ? kCommand : kControl;
  return 0;
}

bool isOneRune(std::string_view part) {
  // True when the first rune spans the whole part, so a two-byte letter counts as one.
  return !part.empty() && base::DecodeRune(part).width == static_cast<int>(part.size());
}

// "F" and a number from 1 to 24 written without leading zeros or a sign.
std::optional<std::string> functionKey(std::string_view lower) {
  if (lower.size() < 2 || lower[0] != 'f') return std::nullopt;
  std::string_view rest = lower.substr(1);
  int number = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // Rejects trailing text such as "f1x" as well as numbers too large for an int.
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  // Writing the number back exposes leading zeros: "05" reads as 5, and "5" differs from "05".
  if (number < 1 || number > 24 || std::to_string(number) != rest) return std::nullopt;
  return "F" + std::string(rest);
}

base::Result<std::string> parseKey(std::string_view part) {
  // A single character is accepted as a key without a table lookup, in lower case: "A" gives "a".
  // "F" alone is therefore the letter, while "F5" goes on to functionKey.
  if (isOneRune(part)) return toLower(part);
  std::string lower = toLower(part);
  for (const Named& named : kNamedKeys) {
    if (named.name == lower) return std::string(named.key);
  }
  if (std::optional<std::string> f = functionKey(lower)) return *f;
  // Exactly one digit after "num": "num7" gives "Num7", while "num12" is an unknown key.
  if (lower.size() == 4 && lower.starts_with("num") && lower[3] >= '0' && lower[3] <= '9') {
    return "Num" + lower.substr(3);
  }
  return base::Fail(base::Errorf("unknown key {}", base::Quote(part)));
}

std::vector<std::string_view> splitParts(std::string_view text) {
  // A lone plus is the key itself; splitting it would leave two empty parts.
  if (text == "+") return {text};
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  // "Ctrl++" splits into "Ctrl", "", "": the key is the second plus.
  if (text.size() > 1 && text.ends_with("++")) {
    // Drops the last empty part and turns the one before it into the key. "++" alone becomes ""
    // and "+", and Parse then rejects the empty first part. A single trailing plus, as in "Ctrl+",
    // isn't changed and leaves an empty key, which fails too.
    parts.pop_back();
    parts.back() = "+";
  }
  return parts;
}

}  // namespace

base::Result<Accelerator> Parse(std::string_view text, std::string_view platform) {
  std::string_view trimmed = trimSpace(text);
  if (trimmed.empty()) return base::Fail(base::Error::New("accelerator: empty accelerator"));
  // Split what the space around it leaves, so that a plus key written as
  // itself ("+ ", "Ctrl++ ") is still found at the end.
  std::vector<std::string_view> parts = splitParts(trimmed);
  Accelerator result;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Trimmed again because space may surround the separators, as in "Ctrl + A".
    std::string_view part = trimSpace(parts[i]);
    if (part.empty())
      return base::Fail(base::Errorf("accelerator: invalid accelerator {}", base::Quote(text)));
    if (i + 1 < parts.size()) {
      uint8_t bits = modifierBits(toLower(part), platform);
      if (bits == 0) {
        return base::Fail(base::Errorf("accelerator: unknown modifier {} in {}", base::Quote(part),
                                       base::Quote(text)));
      }
      // Combined by OR, so naming a modifier twice has no further effect.
      result.Modifiers |= bits;
      continue;
    }
    base::Result<std::string> key = parseKey(part);
    if (!key) {
      // The new message contains the inner one and adds the full text; the inner error is passed
      // along as the cause.
      return base::Fail(base::Error::Wrapping(
          fmt::format("accelerator: {} in {}", key.error().Message(), base::Quote(text)),
          key.error()));
    }
    // Reached for the last part alone. splitParts returns at least one part, so a successful
    // result has had its key set.
    result.Key = std::move(*key);
  }
  return result;
}

}  // namespace orvo::accelerator
