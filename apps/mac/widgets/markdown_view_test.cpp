// Agent output drawn through App::markdownView takes the palette of the
// frame and the caller's selection sharing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/markdown/options.h"
#include "orvo/ui/textbuf/span.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// The runs of every rich text under n.
void spansUnder(const ui::node* n, std::vector<ui::Span>& out) {
  for (; n != nullptr; n = n->next) {
    out.insert(out.end(), n->spans.begin(), n->spans.end());
    spansUnder(n->first, out);
  }
}

class MarkdownView : public testing::appFixture {
 protected:
  // The runs drawn by one frame of markdownView(text, share) in the given
  // appearance.
  std::vector<ui::Span> draw(bool dark, const std::string& text, bool share) {
    host.dark = dark;
    ui::node* root = nullptr;
    std::unique_ptr<ui::engine> rt = ui::frametest::testRuntime(
        [&](ui::context& c) {
          app->markdownView(ui::makeContext(&c), text, share);
          root = c.root;
        },
        host);
    rt->runFrame();
    std::vector<ui::Span> spans;
    spansUnder(root, spans);
    return spans;
  }
  void TearDown() override {
    setCurrentTheme(0);
    appFixture::TearDown();
  }

  ui::frametest::recordingHost host;
};

TEST_F(MarkdownView, StrongTextTakesThePaletteOfTheFrame) {
  make();
  struct Case {
    bool dark;
    int theme;
  };
  for (Case c : {Case{false, 0}, Case{true, 0}, Case{false, 3}}) {
    setCurrentTheme(c.theme);
    std::vector<ui::Span> spans = draw(c.dark, "plain **bold**", /*share=*/c.dark);
    const palette& p = c.dark ? themes()[c.theme].dark : themes()[c.theme].light;
    bool found = false;
    for (const ui::Span& s : spans) {
      if (s.Text != "bold") continue;
      found = true;
      EXPECT_EQ(s.Color, p.inkStrong) << c.dark << " " << c.theme;
    }
    EXPECT_TRUE(found) << c.dark << " " << c.theme;
    ASSERT_NE(app->md, nullptr);
    EXPECT_EQ(app->md->ShareSelection, c.dark);
  }
}

}  // namespace
}  // namespace kuvo::mac
