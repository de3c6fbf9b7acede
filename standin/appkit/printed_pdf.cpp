// The stand-in's printed PDF.

#include "standin/appkit/printed_pdf.h"

#include <fmt/format.h>
#include <hb-subset.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "standin/coretext/face.h"

namespace standin::appkit {
namespace {

// Builds a one-page PDF in memory that shows a fixed text in a font embedded as a subset. The text
// becomes glyph numbers, which serve as the page's character codes, as keys of the ToUnicode map
// and as the list of glyphs to keep in the font program. PrintedPDF writes the object bodies in a
// fixed order, and assemble numbers them by position and adds the cross-reference table. Without a
// usable font the page is left blank.
struct printedGlyph {
  unsigned glyph = 0;
  char32_t mapped = 0;  // what the ToUnicode map names for it
};

// The glyphs of the text and, for each, the lowest code point the font maps
// to that glyph.
std::vector<printedGlyph> glyphsOf(const coretext::Face& face, std::u32string_view text) {
  // Held for the whole walk over the character map, since the face's FreeType object is shared.
  std::lock_guard lock(coretext::FreetypeLock());
  std::vector<printedGlyph> out;
  // Each character starts out mapped to itself, and the walk below only lowers that. A font that
  // gives U+2F00 and U+4E00 the same glyph turns a text's U+4E00 into U+2F00. Characters the font
  // lacks get glyph 0, which the walk does not visit, so they keep their own code.
  for (char32_t c : text) out.push_back({FT_Get_Char_Index(face.ft, c), c});
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(face.ft, &glyph); glyph != 0;
       c = FT_Get_Next_Char(face.ft, c, &glyph)) {
    for (printedGlyph& g : out) {
      if (g.glyph == glyph && c < g.mapped) g.mapped = static_cast<char32_t>(c);
    }
  }
  return out;
}

std::string deflated(std::string_view data) {
  // compressBound gives the worst-case size; compress2 then overwrites size with the real length,
  // to which the string is cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
            Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// The font program of the face cut down to the glyphs (CFF in OpenType).
std::string subsetOf(const coretext::Face& face, const std::vector<printedGlyph>& glyphs) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) return "";
  // This set belongs to the input and goes away with it, so it is not destroyed separately.
  hb_set_t* keep = hb_subset_input_glyph_set(input);
  for (const printedGlyph& g : glyphs) hb_set_add(keep, g.glyph);
  // The page's codes are the font's glyph numbers, as with Identity-H.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_face_t* subset = hb_subset_or_fail(face.hb, input);
  // Freed before the result is tested, so the failing path gives it up as well.
  hb_subset_input_destroy(input);
  if (subset == nullptr) return "";
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned size = 0;
  const char* data = hb_blob_get_data(blob, &size);
  // Copies the bytes out, because data points into the blob destroyed next.
  std::string out(data, size);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  return out;
}

std::string toUnicodeMap(const std::vector<printedGlyph>& glyphs) {
  std::map<unsigned, char32_t> byGlyph;
  // A glyph that occurs several times in the text collapses to one entry, so the count written
  // below matches the number of lines.
  for (const printedGlyph& g : glyphs) byGlyph[g.glyph] = g.mapped;
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  out += fmt::format("{} beginbfchar\n", byGlyph.size());
  // The unary plus makes the char32_t a plain integer that fmt can print as hex: U+0041 becomes
  // <0041>.
  for (const auto& [glyph, c] : byGlyph) out += fmt::format("<{:04X}> <{:04X}>\n", glyph, +c);
  out += "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// Objects 1 to n in order; each body is what stands between "obj" and "endobj".
std::string assemble(const std::vector<std::string>& bodies) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); i++) {
    // Taken before the object is appended, so it points at the object's number. The header is 15
    // bytes long, which makes the first entry 0000000015.
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, bodies[i]);
  }
  size_t xref = out.size();
  // The count includes the free entry 0. Readers find entries by position, so each must be exactly
  // 20 bytes, including the space before the newline.
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", bodies.size() + 1);
  for (size_t offset : offsets) out += fmt::format("{:010d} 00000 n \n", offset);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     bodies.size() + 1, xref);
  return out;
}

std::string streamObject(std::string_view dict, std::string_view data) {
  // The length covers the data as stored, after any compression, and not the newline before
  // endstream.
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

}  // namespace

std::string PrintedPDF(double width, double height) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
  };
  // Opened on the first call and kept, so later calls share the face, or the failure to open it.
  static const std::shared_ptr<coretext::Face> face =
      coretext::Face::Open(kPrintFontPath, nullptr, 0);
  const std::string box = fmt::format("[0 0 {:g} {:g}]", width, height);
  if (!face || face->postScriptName.empty()) {
    objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox {} >>", box));
    return assemble(objects);
  }
  std::vector<printedGlyph> glyphs = glyphsOf(*face, kPrintedText);
  // PDF marks a subset font by six capital letters and a plus sign before its name. The same name
  // goes into the font, its descendant and the descriptor.
  const std::string name = "/KUVOAA+" + face->postScriptName;
  std::string shown;
  // Identity-H reads two-byte codes, hence four hex digits for each glyph: glyph 34 is written
  // 0022.
  for (const printedGlyph& g : glyphs) shown += fmt::format("{:04X}", g.glyph);
  const std::string content =
      fmt::format("BT\n/F1 24 Tf\n72 {:g} Td\n<{}> Tj\nET", height - 96, shown);
  // The numbers in references are written by hand and must match the order of the push_back calls:
  // 4 font, 5 content, 6 descendant font, 7 ToUnicode, 8 descriptor, 9 font program. An object put
  // in between shifts all later ones.
  objects.push_back(fmt::format(
      "<< /Type /Page /Parent 2 0 R /MediaBox {} /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      box));
  objects.push_back(
      fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont {} /Encoding /Identity-H "
                  "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
                  name));
  objects.push_back(streamObject("", content));
  // With no width list, each glyph advances by the default 1000 units, which is 24 points at this
  // size.
  objects.push_back(fmt::format(
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont {} /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 1000 >>",
      name));
  objects.push_back(streamObject("/Filter /FlateDecode", deflated(toUnicodeMap(glyphs))));
  const std::string program = subsetOf(*face, glyphs);
  // Object 9 is referred to only when there is a program, because it is added only then.
  objects.push_back(fmt::format(
      "<< /Type /FontDescriptor /FontName {} /Flags 4 /FontBBox [-1000 -1000 3000 1000] "
      "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 733 /StemV 80{} >>",
      name, program.empty() ? "" : " /FontFile3 9 0 R"));
  if (!program.empty()) {
    objects.push_back(streamObject("/Subtype /OpenType /Filter /FlateDecode", deflated(program)));
  }
  return assemble(objects);
}

}  // namespace standin::appkit
