/*
 * Registers the built-in endpoints on an engine and holds the helpers their handlers share:
 * reading a body, a query value or a number from a request, and making JSON and bad-request
 * answers. The readers return nullopt for input they cannot use and leave the refusal to the
 * caller.
 */
#include "standin/zib/serve.h"

#include <charconv>

#include "base/ascii.h"

namespace standin::zib {

// Decodes once, from left to right: "%41" becomes "A" (4 * 16 + 1 = 65), and "%2541" becomes
// "%41". A "%" without two hex digits after it is kept as it stands.
std::string PercentDecoded(std::string_view text, Plus plus) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plus == Plus::kAsBlank) {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && base::HexValue(text[i + 1]) >= 0 &&
               base::HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(base::HexValue(text[i + 1]) * 16 + base::HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An area's routes exist only once its function is called here.
void ServeEndpoints(Engine& engine) {
  ServeReads(engine);
  ServeChat(engine);
  ServeTasks(engine);
  ServeTaskCreate(engine);
  ServeSessions(engine);
  ServeTeam(engine);
  ServeReview(engine);
  ServeOutputs(engine);
  ServeEnglish(engine);
  ServeEvents(engine);
  ServeUploads(engine);
}

// If encoding fails, the answer is a 500 whatever `status` was asked for.
Answer JSONAnswer(const base::Json& body, int status) {
  base::Result<std::string> text = base::EncodeJSON(body);
  if (!text) return Refusal(500, "internal");
  return Answer{.status = status, .body = std::move(*text)};
}

// Valid JSON that is not an object, such as [1], gives nullopt too.
std::optional<base::Json> BodyObject(const Call& call) {
  base::Result<base::Json> doc = base::ParseJSON(call.body);
  if (!doc || !doc->is_object()) return std::nullopt;
  return std::move(*doc);
}

std::optional<std::string> QueryValue(const Call& call, std::string_view key) {
  // Kept in a local because `rest` and `pair` are views into it.
  const std::string query = call.query();
  std::string_view rest = query;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const size_t eq = pair.find('=');
    // Pairs are split before decoding, so an encoded "&" or "=" stays part of its value. The first
    // match wins: "a=1&a=2" gives "1".
    if (PercentDecoded(pair.substr(0, eq), Plus::kAsBlank) != key) continue;
    // A key without "=" counts as present, with an empty value.
    return eq == std::string_view::npos ? std::string()
                                        : PercentDecoded(pair.substr(eq + 1), Plus::kAsBlank);
  }
  return std::nullopt;
}

std::optional<int64_t> NumberOf(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used, so "12a" is refused, as are an empty text and a number too large
  // for 64 bits. "-5" is accepted, so callers must check the range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Answer BadRequest() { return Refusal(400, "bad-request"); }

}  // namespace standin::zib
