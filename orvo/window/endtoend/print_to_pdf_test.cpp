#include <gtest/gtest.h>

#include <string>

#include "base/go.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/process.h"
#include "orvo/window/page.h"
#include "orvo/window/pdf.h"
#include "orvo/window/pdf_test_support.h"
#include "orvo/window/window.h"

namespace orvo {
namespace {

// A page window prints through the backend into the stand-in's print
// operation, whose file names radicals for 日 and 山; PrintToPDF hands back
// that file with its text map repaired, which independent readers accept.
TEST(PrintToPDFEndToEnd, ThePrintedFileReadsTheIdeographsAfterTheRepair) {
  const char* argv[] = {"print_to_pdf_test"};
  InitProcess(1, argv);
  SetBackendMaker(darwin::backend::newBackend);
  Application& app = App();
  base::Result<std::string> pdf = base::Fail(base::Error::New("not printed"));
  app.WhenReady([&] {
    base::Go([&] {
      std::shared_ptr<Window> w = NewWindow({.Title = "Print"});
      w->Page()->LoadHTML("<!DOCTYPE html><title>t</title><p>日本の山</p>", "");
      pdf = w->Page()->PrintToPDF({.PageSize = {8.27, 11.69}});
      w->Destroy();
      App().Quit();
    });
  });
  base::Result<void> ran = app.Run();
  ASSERT_TRUE(ran) << ran.error().Message();
  ASSERT_TRUE(pdf) << pdf.error().Message();

  // The printed bytes come first, untouched; the update follows them.
  base::Result<pdfFile> file = readPDF(*pdf);
  ASSERT_TRUE(file) << file.error().Message();
  const pdfValue* prev = file->trailer.get("Prev");
  ASSERT_NE(prev, nullptr) << "nothing was repaired";
  std::string printed = pdf->substr(0, pdf->find("%%EOF", static_cast<size_t>(prev->n)) + 6);
  EXPECT_TRUE(readPDF(printed).has_value());

  testing::ToolRun check = testing::RunPDFTool("qpdf", {"--check"}, *pdf);
  EXPECT_TRUE(check.ok) << check.output;
  testing::ToolRun before = testing::RunPDFTool("pdftotext", {"-enc", "UTF-8"}, printed, {"-"});
  testing::ToolRun after = testing::RunPDFTool("pdftotext", {"-enc", "UTF-8"}, *pdf, {"-"});
  ASSERT_TRUE(before.ok) << before.output;
  ASSERT_TRUE(after.ok) << after.output;
  EXPECT_NE(before.output.find("⽇本の⼭"), std::string::npos) << before.output;
  EXPECT_NE(after.output.find("日本の山"), std::string::npos) << after.output;
}

}  // namespace
}  // namespace orvo
