/*
 * Checks fixPDFTextMaps from the outside: small PDFs are built in memory, repaired, and then read
 * back. A recording lookup stands in for the backend's, so the tests see both the resulting maps
 * and which fonts and radicals were asked about. Three outcomes are kept apart: a repaired file
 * that starts with the old bytes, a success that returns the same bytes, and an error. Most tests
 * build one map as object 20 through fontFile; those on refusals and on the update's structure
 * also lay out objects of their own.
 */
#include "orvo/window/pdf_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/window/pdf.h"
#include "orvo/window/pdf_test_support.h"

namespace orvo {
namespace {

using testing::BuildPDF;
using testing::CMapProgram;
using testing::Deflate;
using testing::PDFObject;
using testing::StreamOf;

// Answers for every font: ⼀ is drawn like 一 and ⼈ like 人; other radicals
// have glyphs of their own. Records what it was asked.
struct recordingLookup {
  // One entry per call, in call order, so a test can also prove that the lookup was not called.
  std::vector<std::pair<std::string, std::vector<char32_t>>> calls;

  ideographLookup fn() {
    // The function keeps a pointer to this recorder, so the recorder must outlive it and must not
    // be moved while it is in use.
    return [this](const std::string& font, const std::vector<char32_t>& radicals) {
      calls.emplace_back(font, radicals);
      ideographMap out;
      // Other radicals are left out of the answer rather than mapped to 0, and the repair then has
      // to keep them as they are.
      for (char32_t r : radicals) {
        if (r == 0x2F00) out[r] = 0x4E00;
        if (r == 0x2F08) out[r] = 0x4EBA;
      }
      return std::optional<ideographMap>(out);
    };
  }
};

// A catalog, one font per name using the ToUnicode stream 20, and that
// stream: its dictionary entries and its (not yet encoded) map program.
std::string fontFile(const std::vector<std::string>& fonts, std::string_view blocks,
                     std::string_view streamEntries = "/Filter /FlateDecode",
                     bool deflated = true) {
  std::vector<PDFObject> objects = {{1, "<< /Type /Catalog >>"}};
  // Fonts take the numbers from 10 up and the map is 20, so more than ten names would collide with
  // it.
  for (size_t i = 0; i < fonts.size(); i++) {
    objects.push_back({static_cast<int64_t>(10 + i), "<< /Type /Font /Subtype /Type0 /BaseFont /" +
                                                         fonts[i] + " /ToUnicode 20 0 R >>"});
  }
  std::string program = CMapProgram(blocks);
  // The entries come without their << >>, unlike those of the plain objects. The deflated flag
  // must agree with the filter they name, as nothing here checks it.
  objects.push_back({20, std::string(streamEntries), deflated ? Deflate(program) : program});
  return BuildPDF(objects);
}

TEST(PDFTextMaps, MapsWithoutRadicalsLeaveTheFileAsItIs) {
  recordingLookup lookup;
  const std::string pdf = fontFile({"ABCDEF+Foo"}, "1 beginbfchar\n<0003> <4E00>\nendbfchar\n");
  base::Result<std::string> fixed = fixPDFTextMaps(pdf, lookup.fn());
  ASSERT_TRUE(fixed) << fixed.error().Message();
  // Compared inside EXPECT_TRUE, so a failure does not print two binary files.
  EXPECT_TRUE(*fixed == pdf);
  EXPECT_TRUE(lookup.calls.empty());
}

TEST(PDFTextMaps, RewritesRadicalsAsSingleCodesInBlocksOfAHundred) {
  // Codes 0100 to 0195, none of them a radical: a rewrite has to carry these along too.
  std::string chars150 = "150 beginbfchar\n";
  for (int i = 0; i < 150; i++) chars150 += fmt::format("<{:04X}> <0041>\n", 0x100 + i);
  chars150 += "endbfchar\n";
  // Codes 0300 to 0363 are 100 in number, each with its own text in the array. Entry 50 is the
  // only radical of the whole map, enough to have everything rewritten.
  std::string range100 = "1 beginbfrange\n<0300> <0363> [";
  for (int i = 0; i < 100; i++) range100 += i == 50 ? "<2F08>" : "<0042>";
  range100 += "]\nendbfrange\n";
  struct Case {
    const char* name;
    std::string blocks;
    std::string rewritten;
  };
  // The range gives its first text only, and later codes count up from it: 2F00, 2F01, 2F02. Only
  // 2F00 has an answer, yet all three become single lines, so the count goes from 1 to 3. The
  // blank line at the end comes from the source's newline after its last end keyword, which the
  // replacement does not cover.
  const std::vector<Case> cases = {
      {"a range over three codes", "1 beginbfrange\n<0003> <0005> <2F00>\nendbfrange\n",
       "3 beginbfchar\n<0003> <4E00>\n<0004> <2F01>\n<0005> <2F02>\nendbfchar\n\n"},
      {"a surrogate pair kept", "2 beginbfchar\n<01> <2F00>\n<02> <D840DC00>\nendbfchar\n",
       "2 beginbfchar\n<01> <4E00>\n<02> <D840DC00>\nendbfchar\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recordingLookup lookup;
    const std::string pdf = fontFile({"ABCDEF+Foo"}, c.blocks);
    base::Result<std::string> fixed = fixPDFTextMaps(pdf, lookup.fn());
    ASSERT_TRUE(fixed) << fixed.error().Message();
    EXPECT_EQ(StreamOf(*fixed, 20), CMapProgram(c.rewritten));
    EXPECT_TRUE(fixed->starts_with(pdf));
  }

  recordingLookup lookup;
  // White space alone between two blocks is accepted, while other text there is refused (see "text
  // between blocks" below).
  base::Result<std::string> fixed =
      fixPDFTextMaps(fontFile({"Foo"}, chars150 + "  \n" + range100), lookup.fn());
  ASSERT_TRUE(fixed) << fixed.error().Message();
  std::string map = StreamOf(*fixed, 20);
  std::vector<std::string> counts;
  // Takes the digits between the line's start and the keyword. The 150 single codes and the 100
  // from the range make 250 lines, hence 100, 100 and 50.
  for (size_t at = map.find(" beginbfchar"); at != std::string::npos;
       at = map.find(" beginbfchar", at + 1)) {
    counts.push_back(map.substr(map.rfind('\n', at) + 1, at - map.rfind('\n', at) - 1));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"100", "100", "50"}));
  // Code 0300 plus 50 (hexadecimal 32) is 0332, the radical's place in the array.
  EXPECT_NE(map.find("<0332> <4EBA>\n"), std::string::npos);
  EXPECT_EQ(map.find("beginbfrange"), std::string::npos);
}

TEST(PDFTextMaps, FontsSharingAMapMustShareTheirName) {
  const std::string radical = "1 beginbfchar\n<0001> <2F00>\nendbfchar\n";
  struct Case {
    std::vector<std::string> fonts;
    bool repaired;
    std::vector<std::string> asked;
  };
  // A tag is exactly six upper-case letters and a plus sign; with lower-case letters or only five
  // it stays part of the name. Two tags on one name lead to a single question, while two different
  // names on one map lead to none, and the file stays unchanged without an error.
  const std::vector<Case> cases = {
      {{"ABCDEF+Foo", "GHIJKL+Foo"}, true, {"Foo"}},
      {{"Foo", "Bar"}, false, {}},
      {{"abcdef+Foo"}, true, {"abcdef+Foo"}},
      {{"ABCDE+Foo"}, true, {"ABCDE+Foo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fonts.front());
    recordingLookup lookup;
    const std::string pdf = fontFile(c.fonts, radical);
    base::Result<std::string> fixed = fixPDFTextMaps(pdf, lookup.fn());
    ASSERT_TRUE(fixed) << fixed.error().Message();
    EXPECT_EQ(*fixed != pdf, c.repaired);
    std::vector<std::string> asked;
    for (const auto& [font, radicals] : lookup.calls) {
      asked.push_back(font);
      EXPECT_EQ(radicals, std::vector<char32_t>{0x2F00});
    }
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(PDFTextMaps, FiltersAndParametersDecideWhetherAMapIsRead) {
  const std::string radical = "1 beginbfchar\n<0001> <2F00>\nendbfchar\n";
  struct Case {
    const char* entries;
    bool deflated;
    bool repaired;
  };
  // A null DecodeParms counts as absent, but a dictionary stops the repair even with a predictor
  // of 1, which changes nothing. An array with one filter works like the bare name. Maps with
  // other filters are passed over, not reported as errors.
  const std::vector<Case> cases = {
      {"/Filter /FlateDecode /DecodeParms null", true, true},
      {"/Filter /FlateDecode /DecodeParms << /Predictor 1 >>", true, false},
      {"/Filter [/FlateDecode]", true, true},
      {"/Filter [/FlateDecode /FlateDecode]", true, false},
      {"/Filter /ASCIIHexDecode", false, false},
      {"/Type /CMap", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    recordingLookup lookup;
    const std::string pdf = fontFile({"Foo"}, radical, c.entries, c.deflated);
    base::Result<std::string> fixed = fixPDFTextMaps(pdf, lookup.fn());
    ASSERT_TRUE(fixed) << fixed.error().Message();
    EXPECT_EQ(*fixed != pdf, c.repaired);
    if (!c.repaired) continue;
    base::Result<pdfFile> f = readPDF(*fixed);
    ASSERT_TRUE(f);
    base::Result<pdfObject> map = f->object(20, 0);
    ASSERT_TRUE(map);
    // The new stream is written with FlateDecode whatever the old one had: a null DecodeParms
    // goes, and a map without a filter gains one.
    EXPECT_EQ(map->value.get("DecodeParms"), nullptr);
    EXPECT_TRUE(map->value.get("Filter")->named("FlateDecode"));
  }
}

TEST(PDFTextMaps, FilesAndMapsTheRepairRefuses) {
  const std::string radical = "1 beginbfchar\n<0001> <2F00>\nendbfchar\n";
  std::string xrefStream = fontFile({"Foo"}, radical);
  // Both strings have nine characters, so the startxref offset still holds and now leads to an
  // object header. The 21 is the highest object number, 20, plus one; if the table began
  // otherwise, replace would throw.
  xrefStream.replace(xrefStream.rfind("xref\n0 21"), 9, "9 0 obj\n ");
  struct Case {
    const char* name;
    std::string pdf;
  };
  // Each of these must give an error, not the unchanged bytes. In the range case the texts would
  // be 00FE, 00FF and 0100, and the last one carries out of the low byte.
  const std::vector<Case> cases = {
      {"an object stream",
       BuildPDF({{1, "<< /Type /Catalog >>"}, {2, "/Type /ObjStm /N 0 /First 0", ""}})},
      {"an encrypted file",
       BuildPDF({{1, "<< /Type /Catalog >>"}, {2, "<< /Filter /Standard >>"}}, "/Encrypt 2 0 R")},
      {"a cross-reference stream", xrefStream},
      {"a range past FF", fontFile({"Foo"}, "1 beginbfrange\n<01> <03> <00FE>\nendbfrange\n")},
      {"a two-digit destination", fontFile({"Foo"}, "1 beginbfchar\n<01> <41>\nendbfchar\n")},
      {"a lone low surrogate", fontFile({"Foo"}, "1 beginbfchar\n<01> <DC00>\nendbfchar\n")},
      {"a count that is too small",
       fontFile({"Foo"}, "1 beginbfchar\n<01> <2F00>\n<02> <2F00>\nendbfchar\n")},
      {"text between blocks", fontFile({"Foo"}, radical + "x\n" + radical)},
      {"an end outside a block", fontFile({"Foo"}, "endbfchar\n")},
      {"a direct map",
       BuildPDF({{1, "<< /Type /Catalog >>"}, {2, "<< /BaseFont /Foo /ToUnicode << >> >>"}})},
      {"a map of two generations", BuildPDF({{1, "<< /Type /Catalog >>"},
                                             {2, "<< /BaseFont /Foo /ToUnicode 20 0 R >>"},
                                             {3, "<< /BaseFont /Foo /ToUnicode 20 1 R >>"},
                                             {20, "", CMapProgram(radical)}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recordingLookup lookup;
    EXPECT_FALSE(fixPDFTextMaps(c.pdf, lookup.fn()).has_value());
  }
}

TEST(PDFTextMaps, TheUpdateChainsToTheOldSectionAndPointsAtItsObjects) {
  const std::string map1 = CMapProgram("1 beginbfchar\n<0001> <2F00>\nendbfchar\n");
  const std::string map2 = CMapProgram("1 beginbfchar\n<0002> <2F08>\nendbfchar\n");
  // Two maps that differ in what the update must carry over: 20 is deflated with generation 0, 21
  // is plain with generation 3.
  const std::string pdf =
      BuildPDF({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                {5, "<< /Type /Font /BaseFont /ABCDEF+Foo /ToUnicode 20 0 R >>"},
                {6, "<< /Type /Font /BaseFont /Bar /ToUnicode 21 3 R >>"},
                {20, "/Filter /FlateDecode", Deflate(map1)},
                {21, "/Type /X#41", map2, 3}},
               "/Info << /Title (a) >>");
  recordingLookup lookup;
  base::Result<std::string> fixed = fixPDFTextMaps(pdf, lookup.fn());
  ASSERT_TRUE(fixed) << fixed.error().Message();
  ASSERT_TRUE(fixed->starts_with(pdf));
  const std::string appendix = fixed->substr(pdf.size());

  base::Result<pdfFile> f = readPDF(*fixed);
  ASSERT_TRUE(f) << f.error().Message();
  ASSERT_NE(f->trailer.get("Prev"), nullptr);
  // Prev must hold the old section's offset, or readers lose the objects that the update does not
  // repeat.
  EXPECT_EQ(f->trailer.get("Prev")->n, testing::StartXref(pdf));
  EXPECT_EQ(f->trailer.get("Info")->raw, "<< /Title (a) >>");
  EXPECT_EQ(fixed->substr(static_cast<size_t>(f->start), 5), "xref\n");
  for (const auto& [number, gen] : std::vector<std::pair<int64_t, int64_t>>{{20, 0}, {21, 3}}) {
    SCOPED_TRACE(number);
    const pdfXref& x = f->xref.at(number);
    // An offset below the old size would still lead to the unrepaired map.
    EXPECT_GE(x.offset, static_cast<int64_t>(pdf.size()));
    EXPECT_EQ(x.gen, gen);
    const std::string line = fmt::format("{} {} obj\n", number, gen);
    EXPECT_EQ(fixed->substr(static_cast<size_t>(x.offset), line.size()), line);
  }
  EXPECT_NE(StreamOf(*fixed, 20).find("<0001> <4E00>"), std::string::npos);
  EXPECT_NE(StreamOf(*fixed, 21).find("<0002> <4EBA>"), std::string::npos);
  // The name keeps its spelling: #41 is the escape for A, and the entry is copied without decoding
  // it.
  EXPECT_NE(appendix.find("<< /Type /X#41 /Length "), std::string::npos);
  EXPECT_TRUE(appendix.ends_with(fmt::format("startxref\n{}\n%%EOF\n", f->start)));

  // A second, independent reader: a mistake that the writer and readPDF had in common would pass
  // the checks above.
  testing::ToolRun check = testing::RunPDFTool("qpdf", {"--check"}, *fixed);
  EXPECT_TRUE(check.ok) << check.output;
}

}  // namespace
}  // namespace orvo
