#pragma once

// Test support: PDF files built from object texts with a correct classic
// cross-reference table, ToUnicode map programs, and zlib data.
//
//   std::string pdf = testing::BuildPDF({{1, "<< /Type /Catalog >>"}});
//
// Thread contract: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::testing {

struct PDFObject {
  int64_t number = 0;
  // The value; for a stream, the dictionary's entries without "<<", ">>"
  // and "/Length", which is added.
  std::string body;
  std::optional<std::string> stream;
  int64_t gen = 0;
};

// "%PDF-1.7", the objects, one cross-reference section for 0 to the highest
// number (others free) and a trailer "<< /Size n /Root 1 0 R" + extra + " >>".
std::string BuildPDF(const std::vector<PDFObject>& objects, std::string_view trailerExtra = "");
// An incremental update of pdf: the objects, a section for them and a trailer
// whose "Prev" is pdf's "startxref" (or prevOverride when given).
std::string AppendUpdate(const std::string& pdf, const std::vector<PDFObject>& objects,
                         std::optional<int64_t> prevOverride = std::nullopt);
// The offset after the last "startxref".
int64_t StartXref(std::string_view pdf);
// A ToUnicode map program with a code space of two bytes around the blocks.
std::string CMapProgram(std::string_view blocks);
std::string Deflate(std::string_view data);
// The decoded data of object number's stream in the newest version of pdf.
std::string StreamOf(std::string_view pdf, int64_t number);

// Runs a PDF tool of Debian's qpdf or poppler-utils on the file's bytes
// (written to a temporary file, removed after) with the arguments before the
// file's path and any after it; its output and whether it succeeded. A tool
// that is not installed fails the test.
struct ToolRun {
  bool ok = false;
  std::string output;
};
ToolRun RunPDFTool(const std::string& tool, const std::vector<std::string>& before,
                   std::string_view pdf, const std::vector<std::string>& after = {});

}  // namespace orvo::testing
