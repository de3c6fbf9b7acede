// The text-map repair: finding the ToUnicode maps, reading them, asking for
// the ideographs and appending the corrected maps as an incremental update.

#include "orvo/window/pdf_text.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <utility>

#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"

namespace orvo {
namespace {

// The two neighbouring Unicode blocks CJK Radicals Supplement and Kangxi Radicals.
constexpr char32_t kFirstRadical = 0x2E80;
constexpr char32_t kLastRadical = 0x2FDF;
constexpr int64_t kMaxMappings = 1 << 20;
// The CMap format allows at most 100 entries in a block.
constexpr size_t kMappingsPerBlock = 100;
// An entry of a classic cross-reference table has ten digits for the offset.
constexpr int64_t kMaxUpdateOffset = 9'999'999'999;

std::unexpected<base::Error> brokenTextMap() { return base::Fail(ErrUnsupportedPDF()); }

bool isHexString(std::string_view token) {
  return token.size() >= 2 && token[0] == '<' && token[1] != '<';
}

// A subset tag is six capitals and a plus sign, as in "ABCDEF+Name"; the size of 8 demands at
// least one character after it.
bool isCapitalTag(std::string_view name) {
  if (name.size() < 8 || name[6] != '+') return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Above FFFF the character becomes a surrogate pair: U+20000 leaves 0x10000, whose upper ten bits
// 0x40 give D840 and whose lower ten bits give DC00.
void appendUTF16Hex(std::string& out, char32_t c) {
  if (c > 0xFFFF) {
    char32_t v = c - 0x10000;
    fmt::format_to(std::back_inserter(out), "{:04X}{:04X}", 0xD800 + (v >> 10),
                   0xDC00 + (v & 0x3FF));
    return;
  }
  fmt::format_to(std::back_inserter(out), "{:04X}", static_cast<uint32_t>(c));
}

base::Result<std::string> deflateTextMap(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return brokenTextMap();
  out.resize(size);
  return out;
}

// Reads one block's entries after its "begin" keyword.
class cmapReader {
 public:
  cmapReader(pdfParser& p, pdfCMap& m) : p_(p), m_(m) {}

  base::Result<void> bfchar(int64_t count) {
    // Too few entries make hex() meet the end keyword and refuse it; too many are caught by
    // readToUnicode, which expects that keyword right after count entries.
    for (int64_t i = 0; i < count; i++) {
      base::Result<std::string> code = hex();
      if (!code) return base::Fail(code.error());
      base::Result<std::string> dest = hex();
      if (!dest) return base::Fail(dest.error());
      base::Result<std::u32string> text = pdfUTF16(*dest);
      if (!text) return base::Fail(text.error());
      if (base::Result<void> added = add(std::move(*code), std::move(*text)); !added) return added;
    }
    return {};
  }

  // Expands ranges into single mappings from one of two forms: a bracketed list with a destination
  // per code, or one destination whose last byte counts up. Both ends of a range are included.
  base::Result<void> bfrange(int64_t count) {
    for (int64_t i = 0; i < count; i++) {
      base::Result<std::string> lowDigits = hex();
      if (!lowDigits) return base::Fail(lowDigits.error());
      base::Result<std::string> highDigits = hex();
      if (!highDigits) return base::Fail(highDigits.error());
      // Eight digits are the most that fit 32 bits. Equal lengths let codeOf restore the width, so
      // 0041 plus 1 becomes 0042 and not 42.
      if (lowDigits->size() != highDigits->size() || lowDigits->size() > 8) return brokenTextMap();
      uint32_t low = static_cast<uint32_t>(std::stoul(*lowDigits, nullptr, 16));
      uint32_t high = static_cast<uint32_t>(std::stoul(*highDigits, nullptr, 16));
      if (high < low) return brokenTextMap();
      int64_t span = int64_t{high} - low;
      // span is one less than the number of codes, hence >=: with room for 10 more, a span of 9
      // fits and 10 does not. A huge range is refused before any of it is expanded.
      if (span >= kMaxMappings - static_cast<int64_t>(m_.mappings.size())) return brokenTextMap();
      const int width = static_cast<int>(lowDigits->size());
      auto codeOf = [&](int64_t k) { return fmt::format("{:0{}X}", low + k, width); };

      base::Result<pdfToken> next = p_.token();
      if (!next) return base::Fail(next.error());
      if (next->text == "[") {
        for (int64_t k = 0; k <= span; k++) {
          base::Result<std::string> dest = hex();
          if (!dest) return base::Fail(dest.error());
          base::Result<std::u32string> text = pdfUTF16(*dest);
          if (!text) return base::Fail(text.error());
          if (base::Result<void> added = add(codeOf(k), std::move(*text)); !added) return added;
        }
        if (base::Result<void> closed = p_.expect("]"); !closed) return closed;
        continue;
      }
      if (!isHexString(next->text)) return brokenTextMap();
      base::Result<std::string> dest = pdfHex(next->text);
      if (!dest) return base::Fail(dest.error());
      if (dest->size() < 2 || dest->size() % 2 != 0) return brokenTextMap();
      // Just the last byte counts up, with no carry: 4E00 over three codes gives 4E00, 4E01 and
      // 4E02, while 4EFF with a span of 1 would reach 256 and is refused.
      std::string head = dest->substr(0, dest->size() - 2);
      int64_t v = std::stoi(dest->substr(dest->size() - 2), nullptr, 16);
      if (v + span > 255) return brokenTextMap();
      for (int64_t k = 0; k <= span; k++) {
        base::Result<std::u32string> text = pdfUTF16(head + fmt::format("{:02X}", v + k));
        if (!text) return base::Fail(text.error());
        if (base::Result<void> added = add(codeOf(k), std::move(*text)); !added) return added;
      }
    }
    return {};
  }

 private:
  base::Result<std::string> hex() {
    base::Result<pdfToken> t = p_.token();
    if (!t) return base::Fail(t.error());
    if (!isHexString(t->text)) return brokenTextMap();
    return pdfHex(t->text);
  }

  base::Result<void> add(std::string code, std::u32string text) {
    if (static_cast<int64_t>(m_.mappings.size()) >= kMaxMappings) return brokenTextMap();
    m_.mappings.push_back(pdfMapping{std::move(code), std::move(text)});
    return {};
  }

  // Shared with readToUnicode, which goes on from where the block's entries end.
  pdfParser& p_;
  pdfCMap& m_;
};

// The repair state of one ToUnicode stream.
struct textMap {
  int64_t gen = 0;
  std::string font;  // empty: fonts of different names share it, or none is known
  // Set once the stream has been read; a map without it is left out of the update.
  std::optional<pdfCMap> cmap;
  pdfValue dict;
};

}  // namespace

bool isRadical(char32_t c) { return c >= kFirstRadical && c <= kLastRadical; }

// An empty result stands for a font name that is missing, not a name value or not decodable. The
// subset tag is dropped, so "/ABCDEF+Name" and "/Name" count as the same font.
std::string postScriptName(const pdfValue* baseFont) {
  if (baseFont == nullptr || baseFont->kind != pdfKind::kName) return "";
  base::Result<std::string> name = pdfNameText(baseFont->raw);
  if (!name) return "";
  if (isCapitalTag(*name)) return name->substr(7);
  return *name;
}

// Empty digits give an empty text. Surrogates must come in pairs, high before low; a lone half is
// refused wherever it stands, since it has no character.
base::Result<std::u32string> pdfUTF16(std::string_view digits) {
  if (digits.size() % 4 != 0) return brokenTextMap();
  std::u32string out;
  out.reserve(digits.size() / 4);
  uint32_t high = 0;  // a pending high surrogate; 0 when none
  for (size_t i = 0; i < digits.size(); i += 4) {
    uint32_t unit = 0;
    for (size_t j = 0; j < 4; j++) {
      char c = digits[i + j];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : -1;
      if (d < 0) return brokenTextMap();
      unit = unit * 16 + static_cast<uint32_t>(d);
    }
    bool lowHalf = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high != 0) {
      if (!lowHalf) return brokenTextMap();
      // D840 and DC00 give 0x10000 + (0x40 << 10) + 0 = 0x20000.
      out.push_back(static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)));
      high = 0;
      continue;
    }
    if (lowHalf) return brokenTextMap();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high = unit;
      continue;
    }
    out.push_back(static_cast<char32_t>(unit));
  }
  if (high != 0) return brokenTextMap();
  return out;
}

// Walks the program token by token and remembers the previous one, because a block's count stands
// before its begin keyword. first and last enclose all the blocks, and rewrite() later replaces
// that whole stretch.
base::Result<pdfCMap> readToUnicode(std::string data) {
  pdfCMap m;
  // Moved in first, because tokens are views into m.data. The result keeps offsets and copied
  // text, so it stays right when m is moved out.
  m.data = std::move(data);
  pdfParser p{m.data, 0};
  std::optional<pdfToken> prev;
  for (;;) {
    base::Result<pdfToken> t = p.token();
    if (!t) {
      if (base::Is(t.error(), ErrPDFEndOfData())) break;
      return base::Fail(t.error());
    }
    const bool chars = t->text == "beginbfchar";
    if (!chars && t->text != "beginbfrange") {
      if (t->text == "endbfchar" || t->text == "endbfrange") return brokenTextMap();
      prev = *t;
      continue;
    }
    if (!prev) return brokenTextMap();
    pdfParser countReader{prev->text, 0};
    base::Result<int64_t> count = countReader.integer();
    if (!count || *count < 0 || *count > kMaxMappings) return brokenTextMap();
    if (m.first < 0) {
      m.first = prev->start;
    } else {
      // rewrite() drops the text between blocks, so anything but white space there, even a
      // comment, refuses the map.
      for (int64_t i = m.last; i < prev->start; i++) {
        if (!pdfSpace(static_cast<unsigned char>(m.data[static_cast<size_t>(i)])))
          return brokenTextMap();
      }
    }
    cmapReader reader(p, m);
    base::Result<void> read = chars ? reader.bfchar(*count) : reader.bfrange(*count);
    if (!read) return base::Fail(read.error());
    base::Result<pdfToken> end = p.token();
    if (!end) return base::Fail(end.error());
    if (end->text != (chars ? "endbfchar" : "endbfrange")) return brokenTextMap();
    m.last = end->end;
    prev = *end;
  }
  return m;
}

std::vector<char32_t> pdfCMap::radicals() const {
  std::vector<char32_t> out;
  for (const pdfMapping& m : mappings) {
    for (char32_t c : m.text) {
      if (isRadical(c)) out.push_back(c);
    }
  }
  return out;
}

// Nothing comes back when no character changes, so the caller can leave the stream alone.
// Otherwise the blocks are written anew as bfchar entries, ranges included, between the untouched
// text before and after them.
std::optional<std::string> pdfCMap::rewrite(const ideographMap* replacements) const {
  if (replacements == nullptr) return std::nullopt;
  std::vector<pdfMapping> changed = mappings;
  bool any = false;
  for (pdfMapping& m : changed) {
    for (char32_t& c : m.text) {
      if (!isRadical(c)) continue;
      auto it = replacements->find(c);
      // A radical the map lacks, or maps to 0, stays as it is.
      if (it == replacements->end() || it->second == 0) continue;
      c = it->second;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  std::string out(data, 0, static_cast<size_t>(first));
  // 250 mappings make blocks of 100, 100 and 50.
  for (size_t at = 0; at < changed.size(); at += kMappingsPerBlock) {
    size_t n = std::min(kMappingsPerBlock, changed.size() - at);
    fmt::format_to(std::back_inserter(out), "{} beginbfchar\n", n);
    for (size_t i = at; i < at + n; i++) {
      out += '<';
      out += changed[i].code;
      out += "> <";
      for (char32_t c : changed[i].text) appendUTF16Hex(out, c);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out.append(data, static_cast<size_t>(last));
  return out;
}

// Works in passes: collect the ToUnicode streams with their fonts, read the maps, look up
// ideographs font by font, then append the changed streams, a cross-reference section and a
// trailer. The input's bytes stay in front unchanged, and any error gives up the whole repair.
base::Result<std::string> fixPDFTextMaps(std::string_view pdf, const ideographLookup& lookup) {
  base::Result<pdfFile> file = readPDF(pdf);
  if (!file) return base::Fail(file.error());

  // The ToUnicode streams and the fonts that use them.
  std::map<int64_t, textMap> maps;
  for (const auto& [number, entry] : file->xref) {
    if (!entry.used || entry.offset == 0) continue;
    base::Result<pdfObject> obj = file->object(number, entry.gen);
    if (!obj) return base::Fail(obj.error());
    const pdfValue& v = obj->value;
    // Objects inside an object stream cannot be looked at.
    if (const pdfValue* type = v.get("Type"); type != nullptr && type->named("ObjStm"))
      return brokenTextMap();
    const pdfValue* toUnicode = v.get("ToUnicode");
    if (toUnicode == nullptr) continue;
    if (toUnicode->kind != pdfKind::kReference) return brokenTextMap();
    std::string font = postScriptName(v.get("BaseFont"));
    // The first font to refer to a stream supplies its name. A later font with another name clears
    // it for good, since the radicals could then not be put to one font.
    auto [it, added] = maps.try_emplace(toUnicode->n, textMap{toUnicode->gen, font, {}, {}});
    if (added) continue;
    if (it->second.gen != toUnicode->gen) return brokenTextMap();
    if (it->second.font != font) it->second.font.clear();
  }

  // Read the maps whose font is known, gathering each font's radicals.
  std::map<std::string, std::vector<char32_t>> radicalsByFont;
  for (auto& [number, tm] : maps) {
    if (tm.font.empty()) continue;
    base::Result<pdfObject> obj = file->object(number, tm.gen);
    if (!obj) return base::Fail(obj.error());
    if (obj->value.kind != pdfKind::kDictionary) return brokenTextMap();
    const pdfValue* filter = obj->value.get("Filter");
    if (filter != nullptr && filter->kind == pdfKind::kArray && filter->list.size() == 1)
      filter = &filter->list.front();
    // stream() inflates whatever the filter is, so other filters must be sorted out first. Such a
    // map is skipped and the rest can still be repaired.
    if (filter != nullptr && !filter->named("FlateDecode")) continue;
    // Parameters may ask for steps beyond inflating, so this map is skipped too.
    if (const pdfValue* parms = obj->value.get("DecodeParms"); parms && parms->raw != "null")
      continue;
    base::Result<std::string> data = file->stream(obj->value, obj->end);
    if (!data) return base::Fail(data.error());
    base::Result<pdfCMap> cmap = readToUnicode(std::move(*data));
    if (!cmap) return base::Fail(cmap.error());
    std::vector<char32_t> found = cmap->radicals();
    std::vector<char32_t>& list = radicalsByFont[tm.font];
    list.insert(list.end(), found.begin(), found.end());
    tm.cmap = std::move(*cmap);
    tm.dict = std::move(obj->value);
  }

  std::map<std::string, ideographMap> ideographs;
  for (auto& [font, list] : radicalsByFont) {
    // The lookup runs at most once per font, with its radicals ascending and without repeats.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.empty() || !lookup) continue;
    if (std::optional<ideographMap> found = lookup(font, list))
      ideographs[font] = std::move(*found);
  }

  // The newline keeps the first new object off the input's last line, so its offset is inputSize +
  // 1.
  std::string appendix = "\n";
  const int64_t inputSize = static_cast<int64_t>(pdf.size());
  std::vector<std::pair<int64_t, int64_t>> written;  // object number, offset
  for (const auto& [number, tm] : maps) {
    if (!tm.cmap) continue;
    auto found = ideographs.find(tm.font);
    std::optional<std::string> data =
        tm.cmap->rewrite(found == ideographs.end() ? nullptr : &found->second);
    if (!data) continue;
    base::Result<std::string> packed = deflateTextMap(*data);
    if (!packed) return base::Fail(packed.error());
    int64_t offset = inputSize + static_cast<int64_t>(appendix.size());
    if (offset > kMaxUpdateOffset) return brokenTextMap();
    written.emplace_back(number, offset);
    // The number and generation stay the same, so the fonts' references now lead to the new
    // object. dictionaryWithout leaves the dictionary open, and the new Length and Filter are
    // added before it is closed.
    fmt::format_to(std::back_inserter(appendix),
                   "{} {} obj\n{} /Length {} /Filter /FlateDecode >>\nstream\n", number, tm.gen,
                   tm.dict.dictionaryWithout({"Length", "Filter", "DecodeParms"}), packed->size());
    appendix += *packed;
    appendix += "\nendstream\nendobj\n";
  }
  if (written.empty()) return std::string(pdf);

  int64_t xrefOffset = inputSize + static_cast<int64_t>(appendix.size());
  appendix += "xref\n";
  // One subsection per object, in ascending order because maps is sorted by number.
  for (const auto& [number, offset] : written) {
    fmt::format_to(std::back_inserter(appendix), "{} 1\n{:010d} {:05d} n \n", number, offset,
                   maps.at(number).gen);
  }
  // Prev links to the section that was newest so far. No object numbers are added, so the copied
  // Size still holds.
  fmt::format_to(std::back_inserter(appendix), "trailer\n{} /Prev {} >>\nstartxref\n{}\n%%EOF\n",
                 file->trailer.dictionaryWithout({"Prev", "XRefStm"}), file->start, xrefOffset);
  std::string out;
  out.reserve(pdf.size() + appendix.size());
  out.append(pdf);
  out.append(appendix);
  return out;
}

// A failed repair returns the input as it came; fixPDFTextMaps works on a view, so pdf is still
// whole then.
std::string fixPrintedPDF(std::string pdf) {
  platform::Backend& backend = App().backend();
  base::Result<std::string> fixed = fixPDFTextMaps(
      pdf, [&backend](const std::string& font, const std::vector<char32_t>& radicals) {
        return backend.RadicalIdeographs(font, radicals);
      });
  if (!fixed) return pdf;
  return std::move(*fixed);
}

}  // namespace orvo
