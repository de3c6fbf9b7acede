// What the print path reads back: the PDF the engine printed, through the
// object reader and the repair of its text maps, and one text map (a
// ToUnicode stream) on its own. The first byte picks which.

#include "orvo/window/pdf.h"
#include "orvo/window/pdf_text.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

// Every radical shares its glyph with an ideograph of the font.
std::optional<orvo::ideographMap> everyRadical(const std::string&,
                                               const std::vector<char32_t>& radicals) {
  orvo::ideographMap map;
  for (char32_t r : radicals) map[r] = U'\u4E00' + (r - U'\u2E80');
  return map;
}

std::string printedFile(std::string_view input) {
  base::Result<orvo::pdfFile> file = orvo::readPDF(input);
  if (file) {
    int looked = 0;
    for (const auto& [number, entry] : file->xref) {
      if (!entry.used || ++looked > 64) continue;
      base::Result<orvo::pdfObject> obj = file->object(number, entry.gen);
      if (!obj) continue;
      if (obj->end < 0 || obj->end > static_cast<int64_t>(input.size()))
        return "an object ends outside the file";
      if (obj->value.kind == orvo::pdfKind::kDictionary) {
        (void)obj->value.dictionaryWithout({"Length", "Filter"});
        base::Result<std::string> data = file->stream(obj->value, obj->end);
        if (data && static_cast<int64_t>(data->size()) > orvo::kPDFMaxInflated)
          return "a stream inflated past its limit";
      }
    }
  }
  base::Result<std::string> fixed = orvo::fixPDFTextMaps(input, everyRadical);
  if (!fixed || *fixed == input) return "";
  // The repair appends an update and leaves the printed bytes in front.
  if (!fixed->starts_with(input)) return "the repair changed the printed bytes";
  base::Result<orvo::pdfFile> again = orvo::readPDF(*fixed);
  if (!again) return "the repaired file does not read: " + again.error().Message();
  base::Result<std::string> twice = orvo::fixPDFTextMaps(*fixed, everyRadical);
  if (!twice) return "the repaired file does not repair: " + twice.error().Message();
  if (*twice != *fixed) return "a repaired file is repaired again";
  return "";
}

std::string textMap(std::string_view input) {
  base::Result<orvo::pdfCMap> map = orvo::readToUnicode(std::string(input));
  if (!map) return "";
  std::vector<char32_t> radicals = map->radicals();
  std::optional<orvo::ideographMap> replacements = everyRadical("", radicals);
  std::optional<std::string> rewritten = map->rewrite(&*replacements);
  if (!rewritten) return "";
  base::Result<orvo::pdfCMap> again = orvo::readToUnicode(*rewritten);
  if (!again) return "a rewritten map does not read: " + again.error().Message();
  if (again->mappings.size() != map->mappings.size()) return "a rewritten map has other mappings";
  if (!again->radicals().empty()) return "a rewritten map keeps radicals";
  return "";
}

}  // namespace

std::string pdfReader(std::string_view input) {
  if (input.empty()) return "";
  std::string_view rest = input.substr(1);
  return (static_cast<unsigned char>(input[0]) & 1) == 0 ? printedFile(rest) : textMap(rest);
}

}  // namespace kuvo::fuzz::detail
