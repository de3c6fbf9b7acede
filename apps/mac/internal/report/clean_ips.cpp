// The system crash report filter: a report is rebuilt from an allow-list tree
// of shapes. Only listed keys whose values have the listed type survive, and
// a string only when its pattern matches it whole, so symbols, versions and
// identifiers leave and paths, arguments and environment stay behind.
// Numbers are carried as their exact text: a 64-bit address or an exponent
// the doubles cannot hold reaches the service as the system wrote it.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/pattern.h"
#include "base/json.h"
#include "base/json_raw.h"

namespace kuvo::report::detail {
namespace {

// One node of the allow-list tree.
struct shape {
  bool number = false;              // a JSON number is allowed
  bool flag = false;                // true or false is allowed
  std::shared_ptr<const RE2> text;  // a string matching it whole is allowed
  bool object = false;              // an object is allowed, with only `fields`
  std::map<std::string, std::shared_ptr<const shape>, std::less<>> fields;
  std::shared_ptr<const shape> items;  // an array is allowed, items of this shape
};
using shapeRef = std::shared_ptr<const shape>;

shapeRef numberShape() {
  auto s = std::make_shared<shape>();
  s->number = true;
  return s;
}
shapeRef flagShape() {
  auto s = std::make_shared<shape>();
  s->flag = true;
  return s;
}
shapeRef numberOrFlagShape() {
  auto s = std::make_shared<shape>();
  s->number = true;
  s->flag = true;
  return s;
}
shapeRef textShape(std::string_view pattern) {
  auto s = std::make_shared<shape>();
  s->text = mustCompile("^(?:" + std::string(pattern) + ")$");
  return s;
}
shapeRef objectShape(std::initializer_list<std::pair<const std::string, shapeRef>> fields) {
  auto s = std::make_shared<shape>();
  s->object = true;
  s->fields.insert(fields.begin(), fields.end());
  return s;
}
shapeRef arrayShape(shapeRef items) {
  auto s = std::make_shared<shape>();
  s->items = std::move(items);
  return s;
}

struct allowLists {
  shapeRef header;
  shapeRef body;
};

allowLists buildAllowLists() {
  const shapeRef number = numberShape();
  const shapeRef boolean = flagShape();
  const shapeRef name = textShape(R"([A-Za-z0-9._+ -]{1,100})");
  const shapeRef version = textShape(R"([A-Za-z0-9.() -]{1,40})");
  const shapeRef uuid =
      textShape(R"([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})");
  const shapeRef time = textShape(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d{1,6})? [+-]\d{4})");
  const shapeRef shortNumber = textShape(R"(\d{1,4})");
  const shapeRef symbol =
      textShape(R"([A-Za-z0-9_$+()\[\]:.,<>*&~#!=|-][A-Za-z0-9_$+()\[\]:.,<>*&~#!=| -]{0,299})");
  const shapeRef frame = objectShape({{"imageIndex", number},
                                      {"imageOffset", number},
                                      {"symbol", symbol},
                                      {"symbolLocation", number},
                                      {"inline", boolean}});
  const shapeRef frames = arrayShape(frame);
  const shapeRef reg = objectShape({{"value", number}, {"matchesCrashFrame", number}});

  allowLists lists;
  lists.header = objectShape({{"app_name", name},
                              {"app_version", version},
                              {"build_version", version},
                              {"bug_type", shortNumber},
                              {"name", name},
                              {"os_version", textShape(R"([A-Za-z0-9 .()]{1,60})")},
                              {"platform", number},
                              {"slice_uuid", uuid},
                              {"timestamp", time}});
  const shapeRef threadState = objectShape({
      {"flavor", textShape(R"([A-Z0-9_]{1,40})")},
      {"x", arrayShape(reg)},
      {"pc", reg},
      {"lr", reg},
      {"sp", reg},
      {"fp", reg},
      {"far", reg},
      {"cpsr", reg},
      {"esr",
       objectShape({{"value", number}, {"description", textShape(R"([A-Za-z0-9 ()-]{1,100})")}})},
  });
  lists.body = objectShape({
      {"bug_type", shortNumber},
      {"captureTime", time},
      {"cpuType", textShape(R"([A-Za-z0-9_-]{1,20})")},
      {"exception",
       objectShape({
           {"type", textShape(R"(EXC_[A-Z_]{1,40})")},
           {"signal", textShape(R"(SIG[A-Z0-9]{1,10})")},
           {"codes", textShape(R"(0x[0-9a-f]{1,16}(, 0x[0-9a-f]{1,16}){0,7})")},
           {"rawCodes", arrayShape(number)},
           {"subtype", textShape(R"([A-Z_]{1,40}( at 0x[0-9a-f]{1,16})?( -> 0x[0-9a-f]{1,16})?)"
                                 R"(( \([a-z ]{1,60}\))?)")},
       })},
      {"faultingThread", number},
      {"isCorpse", numberOrFlagShape()},
      {"lastExceptionBacktrace", frames},
      {"modelCode", textShape(R"([A-Za-z0-9,]{1,30})")},
      {"osVersion", objectShape({{"train", textShape(R"([A-Za-z]{1,10} [0-9.]{1,10})")},
                                 {"build", textShape(R"([0-9A-Za-z]{1,12})")},
                                 {"releaseType", textShape(R"([A-Za-z ]{1,20})")},
                                 {"isEmbedded", boolean}})},
      {"procName", name},
      {"procRole", textShape(R"([A-Za-z]{1,30})")},
      {"sharedCache", objectShape({{"base", number}, {"size", number}, {"uuid", uuid}})},
      {"termination", objectShape({{"flags", number},
                                   {"code", number},
                                   {"namespace", textShape(R"([A-Z_]{1,40})")},
                                   {"indicator", textShape(R"([A-Za-z ]{1,40}: \d{1,10})")},
                                   {"byProc", name},
                                   {"byPid", number}})},
      {"threads", arrayShape(objectShape({{"id", number},
                                          {"triggered", boolean},
                                          {"frames", frames},
                                          {"threadState", threadState}}))},
      {"translated", boolean},
      {"uptime", number},
      {"usedImages",
       arrayShape(objectShape({{"source", textShape(R"([A-Z]{1,2})")},
                               {"arch", textShape(R"([a-z0-9_]{1,20})")},
                               {"base", number},
                               {"size", number},
                               {"uuid", uuid},
                               {"name", name},
                               {"CFBundleIdentifier", textShape(R"([A-Za-z0-9.-]{1,100})")},
                               {"CFBundleShortVersionString", version},
                               {"CFBundleVersion", version}}))},
      {"version", number},
  });
  return lists;
}

const allowLists& lists() {
  static const allowLists built = buildAllowLists();
  return built;
}

// A value that survived: a number or literal as its exact text, a string
// decoded, or a container of kept values (object members in byte order, the
// key of items[i] in keys[i]). The keys stand apart from the values: a pair
// holding the type being defined needs that type complete, which only some
// compilers let pass, while a vector of it is standard.
struct kept {
  enum class kind { raw, string, object, array };
  kind k = kind::raw;
  std::string text;
  std::vector<std::string> keys;
  std::vector<kept> items;
};

std::optional<kept> keep(const shape& s, std::string_view raw) {
  if (raw.empty()) return std::nullopt;
  switch (raw.front()) {
    case '{': {
      if (!s.object) return std::nullopt;
      base::Result<std::vector<base::RawMember>> members = base::RawMembers(raw);
      if (!members) return std::nullopt;
      // A repeated key keeps its last value, and keys come out in byte order.
      std::map<std::string, std::string_view> last;
      for (const base::RawMember& m : *members) last[m.key] = m.value;
      kept out{.k = kept::kind::object};
      for (const auto& [key, value] : last) {
        auto field = s.fields.find(key);
        if (field == s.fields.end()) continue;
        if (std::optional<kept> v = keep(*field->second, value)) {
          out.keys.push_back(key);
          out.items.push_back(std::move(*v));
        }
      }
      return out;
    }
    case '[': {
      if (!s.items) return std::nullopt;
      base::Result<std::vector<std::string_view>> items = base::RawElements(raw);
      if (!items) return std::nullopt;
      kept out{.k = kept::kind::array};
      for (std::string_view item : *items) {
        if (std::optional<kept> v = keep(*s.items, item)) out.items.push_back(std::move(*v));
      }
      return out;
    }
    case '"': {
      if (!s.text) return std::nullopt;
      base::Result<std::string> text = base::UnquoteJSONString(raw);
      if (!text || !RE2::FullMatch(*text, *s.text)) return std::nullopt;
      return kept{.k = kept::kind::string, .text = std::move(*text)};
    }
    case 't':
    case 'f':
      if (!s.flag) return std::nullopt;
      return kept{.text = std::string(raw)};
    case 'n':
      return std::nullopt;
    default:
      if (!s.number) return std::nullopt;
      return kept{.text = std::string(raw)};
  }
}

enum class layout { compact, indented };

void newline(std::string& out, layout how, int depth) {
  if (how == layout::compact) return;
  out += '\n';
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

// As a JSON encoder that leaves "<", ">" and "&" as they are and, indented,
// puts each member and item on its own line with two spaces per level.
void encode(std::string& out, const kept& v, layout how, int depth) {
  switch (v.k) {
    case kept::kind::raw:
      out += v.text;
      return;
    case kept::kind::string:
      base::AppendJSONString(out, v.text, base::EscapeHTML::No);
      return;
    case kept::kind::object:
      out += '{';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += ',';
        newline(out, how, depth + 1);
        base::AppendJSONString(out, v.keys[i], base::EscapeHTML::No);
        out += how == layout::compact ? ":" : ": ";
        encode(out, v.items[i], how, depth + 1);
      }
      if (!v.items.empty()) newline(out, how, depth);
      out += '}';
      return;
    case kept::kind::array:
      out += '[';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += ',';
        newline(out, how, depth + 1);
        encode(out, v.items[i], how, depth + 1);
      }
      if (!v.items.empty()) newline(out, how, depth);
      out += ']';
      return;
  }
}

// One JSON object, nothing but white space around it, cleaned and encoded.
std::optional<std::string> keepJSON(std::string_view text, const shape& s, layout how) {
  // Validates the whole text as one object before anything is kept.
  if (!base::RawMembers(text)) return std::nullopt;
  const size_t start = text.find_first_not_of(" \t\r\n");
  const size_t end = text.find_last_not_of(" \t\r\n");
  std::optional<kept> v = keep(s, text.substr(start, end - start + 1));
  if (!v) return std::nullopt;
  std::string out;
  encode(out, *v, how, 0);
  return out;
}

}  // namespace

std::optional<std::string> cleanIPS(std::string_view text) {
  const size_t eol = text.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  std::optional<std::string> header =
      keepJSON(text.substr(0, eol), *lists().header, layout::compact);
  if (!header) return std::nullopt;
  std::optional<std::string> body = keepJSON(text.substr(eol + 1), *lists().body, layout::indented);
  if (!body) return std::nullopt;
  return *header + "\n" + *body + "\n";
}

}  // namespace kuvo::report::detail
