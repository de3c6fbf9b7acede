/*
 * Checks the PDF reader at three levels: single values parsed from short texts, whole files with
 * their cross-reference sections, and the data of streams. The files come from BuildPDF and
 * AppendUpdate, whose offsets match the text, and bad ones are made by changing a detail of such a
 * file. Reading goes from readPDF to object() and then to stream(), which needs the position where
 * the object's value ended.
 */
#include "orvo/window/pdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/window/pdf_test_support.h"

namespace orvo {
namespace {

using testing::AppendUpdate;
using testing::BuildPDF;
using testing::Deflate;
using testing::PDFObject;

// nested(2, "0") gives "[[0]]". With value(0) at the top, 64 brackets put the inner value at depth
// 64, the deepest level allowed; a 65th is refused.
std::string nested(int depth, std::string_view inner) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(inner) +
         std::string(static_cast<size_t>(depth), ']');
}

TEST(PDFValue, ReadsValuesAndRefusesWhatTheReaderDoesNotKnow) {
  struct Case {
    std::string text;
    bool ok;
    pdfKind kind = pdfKind::kOther;
    std::string raw = "";
    int64_t n = 0;
    int64_t gen = 0;
  };
  // An integer becomes a reference only when a generation and R follow: "12 0 obj" yields 12
  // alone, and the lookahead must not show in raw. 65535 is the largest generation accepted.
  const std::vector<Case> cases = {
      {"12 0 R", true, pdfKind::kReference, "12 0 R", 12, 0},
      {"12 0 obj", true, pdfKind::kInteger, "12", 12},
      {"12 0", true, pdfKind::kInteger, "12", 12},
      {"-7", true, pdfKind::kInteger, "-7", -7},
      {"3 65535 R", true, pdfKind::kReference, "3 65535 R", 3, 65535},
      {"3 65536 R", false},
      {"-3 0 R", false},
      {"1e3", false},
      {"NaN", false},
      {"foo", false},
      {"-.5", true, pdfKind::kOther, "-.5"},
      {"1.2.3", false},
      {"null", true, pdfKind::kOther, "null"},
      {"/A#20B", true, pdfKind::kName, "/A#20B"},
      {"/A#2", false},
      {"(a%b) 1", true, pdfKind::kString, "(a%b)"},
      {"(a(b)c\\)) 1", true, pdfKind::kString, "(a(b)c\\))"},
      {"(open", false},
      {"<4a 6B>", true, pdfKind::kHexString, "<4a 6B>"},
      {"<4G>", false},
      {"<>", false},
      {")", false},
      {"<< /A 1 /A 2 >>", false},
      {"<< 1 2 >>", false},
      {"<< /A [1 % a comment ] here\n 2] >>", true, pdfKind::kDictionary,
       "<< /A [1 % a comment ] here\n 2] >>"},
      {nested(64, "0"), true, pdfKind::kArray, nested(64, "0")},
      {nested(65, "0"), false},
      {"[1 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pdfParser p{c.text, 0};
    base::Result<pdfValue> v = p.value(0);
    ASSERT_EQ(v.has_value(), c.ok) << (v ? "" : v.error().Message());
    if (!c.ok) continue;
    EXPECT_EQ(v->kind, c.kind);
    EXPECT_EQ(v->raw, c.raw);
    EXPECT_EQ(v->n, c.n);
    EXPECT_EQ(v->gen, c.gen);
  }
}

TEST(PDFValue, ErrorsAreTheOneUnsupportedErrorOrTheEndOfData) {
  // "(open" runs out of data too, yet an unterminated string counts as unsupported; the open array
  // below reports the end of the data.
  for (std::string_view text : {"1e3", "<< /A 1 /A 2 >>", "(open"}) {
    pdfParser p{text, 0};
    EXPECT_TRUE(base::Is(p.value(0).error(), ErrUnsupportedPDF())) << text;
  }
  pdfParser open{"<< /A [1 2", 0};
  EXPECT_TRUE(base::Is(open.value(0).error(), ErrPDFEndOfData()));
}

TEST(PDFValue, CommentsAreSkippedBetweenTokensOnly) {
  // The percent sign inside the parentheses belongs to the string, while both comments end at
  // their newline, which leaves two elements.
  pdfParser p{"% first\n[1 %two\n(3 % kept)]", 0};
  base::Result<pdfValue> v = p.value(0);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->list.size(), 2u);
  EXPECT_EQ(v->list[1].raw, "(3 % kept)");
  EXPECT_TRUE(base::Is(p.token().error(), ErrPDFEndOfData()));
}

TEST(PDFValue, DictionaryWithoutCopiesEntriesAsWritten) {
  // #46 is F and #2B is +, so lookups see BaseFont and AB+CD while the copy keeps the escapes. The
  // line break between entries becomes one space, but the two spaces inside the array stay.
  const std::string text = "<</Type/Font /Base#46ont /AB#2BCD /Length 5\n/W [1  2] /Sub <</X 1>>>>";
  pdfParser p{text, 0};
  base::Result<pdfValue> v = p.value(0);
  ASSERT_TRUE(v);
  ASSERT_NE(v->get("BaseFont"), nullptr);
  EXPECT_TRUE(v->get("BaseFont")->named("AB+CD"));
  EXPECT_TRUE(v->get("Type")->named("Font"));
  EXPECT_EQ(v->dictionaryWithout({"Length", "Type"}),
            "<< /Base#46ont /AB#2BCD /W [1  2] /Sub <</X 1>>");
}

// A small file with a catalog and one stream.
std::vector<PDFObject> baseObjects(std::string stream = "hello") {
  // Object 3 has an empty body, so its dictionary holds just the added Length. The highest number,
  // 3, gives the trailer /Size 4, which a refusal case below searches for.
  return {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Count 0 /Kids [] >>"},
          {3, "", stream}};
}

TEST(PDFFile, ReadsSectionsChainedByPrevWithTheNewestWinning) {
  std::string pdf = BuildPDF(baseObjects());
  std::string updated = AppendUpdate(pdf, {{2, "<< /Type /Pages /Count 1 /Kids [] >>"}});
  base::Result<pdfFile> f = readPDF(updated);
  ASSERT_TRUE(f) << f.error().Message();
  EXPECT_EQ(f->start, testing::StartXref(updated));
  EXPECT_TRUE(f->trailer.get("Prev") != nullptr);
  base::Result<pdfObject> pages = f->object(2, 0);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->value.get("Count")->n, 1);
  base::Result<pdfObject> stream = f->object(3, 0);
  ASSERT_TRUE(stream);
  EXPECT_EQ(f->stream(stream->value, stream->end).value_or("?"), "hello");
  EXPECT_FALSE(f->object(3, 1));      // another generation
  EXPECT_FALSE(f->object(0, 65535));  // the free entry
}

TEST(PDFFile, RefusesFilesOutsideClassicCrossReferenceTables) {
  const std::string pdf = BuildPDF(baseObjects());
  // Prev stands after the section, so its value does not move the section's offset. A first build
  // with Prev 0 yields that offset, and a second build with it as Prev makes the section point at
  // itself.
  const int64_t selfOffset = testing::StartXref(AppendUpdate(pdf, {{2, "null"}}, 0));
  // from must occur in pdf, or replace throws. The changes keep the length or come after the
  // table, so the offsets stay right.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string s = pdf;
    s.replace(s.rfind(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string data;
  };
  // The 6 bytes cut off are "%%EOF" and its newline. Object 1 starts right after the 9 bytes of
  // the header line, hence the entry 0000000009.
  const std::vector<Case> cases = {
      {"no header", pdf.substr(1)},
      {"no end marker", pdf.substr(0, pdf.size() - 6)},
      {"text after the offset", replaced("\n%%EOF", "\nx\n%%EOF")},
      {"a Prev back to a read section", AppendUpdate(pdf, {{2, "null"}}, selfOffset)},
      {"Encrypt", BuildPDF(baseObjects(), "/Encrypt 2 0 R")},
      {"an object numbered Size", replaced("/Size 4", "/Size 3")},
      {"a cross-reference stream", replaced("xref\n0 4", "9 0 obj\n")},
      {"a repeated trailer key", BuildPDF(baseObjects(), "/Root 2 0 R")},
      {"an offset past the end", replaced("0000000009 00000 n", "9999999999 00000 n")},
      {"a generation above 65535", replaced("0000000009 00000 n", "0000000009 65536 n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<pdfFile> f = readPDF(c.data);
    EXPECT_FALSE(f.has_value());
  }
  EXPECT_TRUE(readPDF(pdf).has_value());
}

TEST(PDFFile, StreamData) {
  // As many bytes as kPDFMaxInflated, so the last two cases stand on the limit and one byte above
  // it.
  const std::string big(64 << 20, 'x');
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    std::string data = "";
  };
  // The stream is written inside the body, so BuildPDF adds no Length and the case controls the
  // line end after the keyword. Object 2 gets a free entry.
  auto written = [](std::string_view object) {
    return BuildPDF({{1, "<<>>"}, {3, std::string(object)}});
  };
  const std::vector<Case> cases = {
      {"LF", written("<< /Length 3 >>\nstream\nabc\nendstream"), true, "abc"},
      {"CR LF", written("<< /Length 3 >>\nstream\r\nabc\nendstream"), true, "abc"},
      {"CR alone", written("<< /Length 3 >>\nstream\rabc\nendstream"), false},
      {"a Length past the end", written("<< /Length 99 >>\nstream\nabc\nendstream"), false},
      {"no endstream", written("<< /Length 2 >>\nstream\nabc\nendstream"), false},
      {"a Length by reference",
       BuildPDF({{1, "<<>>"}, {2, "3"}, {3, "<< /Length 2 0 R >>\nstream\nabc\nendstream"}}), true,
       "abc"},
      {"deflated", BuildPDF({{1, "<<>>"}, {3, "/Filter /FlateDecode", Deflate("abc")}}), true,
       "abc"},
      {"not zlib data", BuildPDF({{1, "<<>>"}, {3, "/Filter /FlateDecode", "abc"}}), false},
      {"exactly 64 MiB inflated",
       BuildPDF({{1, "<<>>"}, {3, "/Filter /FlateDecode", Deflate(big)}}), true, big},
      {"above 64 MiB inflated",
       BuildPDF({{1, "<<>>"}, {3, "/Filter /FlateDecode", Deflate(big + "y")}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<pdfFile> f = readPDF(c.file);
    ASSERT_TRUE(f) << f.error().Message();
    base::Result<pdfObject> obj = f->object(3, 0);
    ASSERT_TRUE(obj) << obj.error().Message();
    base::Result<std::string> data = f->stream(obj->value, obj->end);
    ASSERT_EQ(data.has_value(), c.ok);
    if (c.ok) {
      // A plain comparison avoids printing up to 64 MiB when it fails.
      EXPECT_TRUE(*data == c.data);
    }
  }
}

}  // namespace
}  // namespace orvo
