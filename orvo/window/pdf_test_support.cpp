/*
 * Writes small PDF files as text and reads them back for the tests. Offsets are taken from the
 * output's length just before a piece is appended, so the tables match the bytes; an update starts
 * as a copy of the old file and so counts from its beginning. Where reading a stream back or
 * running a tool fails, the helper records a test failure and returns an empty result.
 */
#include "orvo/window/pdf_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "orvo/window/pdf.h"

namespace orvo::testing {
namespace {

std::string objectText(const PDFObject& o) {
  // Without a stream the body goes out as it stands, so it may hold a whole stream of its own with
  // a chosen Length.
  if (!o.stream) return fmt::format("{} {} obj\n{}\nendobj\n", o.number, o.gen, o.body);
  return fmt::format("{} {} obj\n<< {} /Length {} >>\nstream\n{}\nendstream\nendobj\n", o.number,
                     o.gen, o.body, o.stream->size(), *o.stream);
}

}  // namespace

std::string BuildPDF(const std::vector<PDFObject>& objects, std::string_view trailerExtra) {
  std::string out = "%PDF-1.7\n";
  // Sorted, so the last key is the highest number; a number given twice keeps its last offset.
  std::map<int64_t, std::pair<int64_t, int64_t>> at;  // number -> offset, generation
  for (const PDFObject& o : objects) {
    at[o.number] = {static_cast<int64_t>(out.size()), o.gen};
    out += objectText(o);
  }
  int64_t size = at.empty() ? 1 : at.rbegin()->first + 1;
  int64_t xref = static_cast<int64_t>(out.size());
  out += fmt::format("xref\n0 {}\n", size);
  // Entries are 20 bytes, including the space before the newline, as classic tables require. For
  // objects 1 and 3, Size is 4 and numbers 0 and 2 are free.
  for (int64_t n = 0; n < size; n++) {
    auto it = at.find(n);
    if (it == at.end()) {
      out += "0000000000 65535 f \n";
    } else {
      out += fmt::format("{:010d} {:05d} n \n", it->second.first, it->second.second);
    }
  }
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R{}{} >>\nstartxref\n{}\n%%EOF\n", size,
                     trailerExtra.empty() ? "" : " ", trailerExtra, xref);
  return out;
}

std::string AppendUpdate(const std::string& pdf, const std::vector<PDFObject>& objects,
                         std::optional<int64_t> prevOverride) {
  std::string out = pdf;
  std::vector<std::pair<int64_t, int64_t>> at;
  int64_t size = 0;
  for (const PDFObject& o : objects) {
    at.emplace_back(o.number, static_cast<int64_t>(out.size()));
    out += objectText(o);
    size = std::max(size, o.number + 1);
  }
  base::Result<pdfFile> old = readPDF(pdf);
  // Size must also cover the objects left unchanged: an update of object 2 alone in a file of Size
  // 4 gives max(3, 4) = 4.
  if (old) size = std::max(size, old->trailer.get("Size")->n);
  int64_t xref = static_cast<int64_t>(out.size());
  out += "xref\n";
  // One subsection per object, so the numbers need not be consecutive. The generation is written
  // as 0, the default of PDFObject.
  for (const auto& [number, offset] : at)
    out += fmt::format("{} 1\n{:010d} 00000 n \n", number, offset);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R /Prev {} >>\nstartxref\n{}\n%%EOF\n", size,
                     prevOverride.value_or(StartXref(pdf)), xref);
  return out;
}

int64_t StartXref(std::string_view pdf) {
  size_t at = pdf.rfind("startxref");
  // 9 is the length of "startxref", which must be present. The search from the back finds the
  // newest update's offset.
  pdfParser p{pdf, static_cast<int64_t>(at + 9)};
  base::Result<int64_t> v = p.integer();
  return v ? *v : -1;
}

std::string CMapProgram(std::string_view blocks) {
  // The blocks stand directly before endcmap, so they must end in white space or the two words run
  // together.
  return fmt::format(
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n{}"
      "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n",
      blocks);
}

std::string Deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                      Z_DEFAULT_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

std::string StreamOf(std::string_view pdf, int64_t number) {
  base::Result<pdfFile> f = readPDF(pdf);
  if (!f) {
    ADD_FAILURE() << f.error().Message();
    return "";
  }
  // number must be in the table, or at() throws.
  base::Result<pdfObject> obj = f->object(number, f->xref.at(number).gen);
  if (!obj) {
    ADD_FAILURE() << obj.error().Message();
    return "";
  }
  base::Result<std::string> data = f->stream(obj->value, obj->end);
  if (!data) {
    ADD_FAILURE() << data.error().Message();
    return "";
  }
  return *data;
}

ToolRun RunPDFTool(const std::string& tool, const std::vector<std::string>& before,
                   std::string_view pdf, const std::vector<std::string>& after) {
  if (!base::LookPath(tool)) {
    ADD_FAILURE() << tool << " is not installed (tools/setup installs it)";
    return {};
  }
  base::Result<std::string> dir = base::MkdirTemp("", "pdf-tool-*");
  if (!dir) {
    ADD_FAILURE() << dir.error().Message();
    return {};
  }
  const std::string path = *dir + "/in.pdf";
  EXPECT_TRUE(base::WriteFile(path, pdf, 0600).has_value());
  base::Command cmd;
  cmd.Path = tool;
  cmd.Args = before;
  cmd.Args.push_back(path);
  cmd.Args.insert(cmd.Args.end(), after.begin(), after.end());
  cmd.Stdout = base::Output::Capture();
  cmd.Stderr = base::Output::SameAsStdout();
  // The directory is removed before the outcome is checked, so it also goes when the tool could
  // not be started.
  base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(cmd));
  (void)base::RemoveAll(*dir);
  if (!ran) {
    ADD_FAILURE() << ran.error().Message();
    return {};
  }
  return {ran->Status.Success(), ran->Stdout};
}

}  // namespace orvo::testing
