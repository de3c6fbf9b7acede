// Agent output drawn through App::markdownView takes the palette of the
// frame and the caller's selection sharing, and the version of its record's
// text, so that a frame reads an answer only when it changed.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/versioned_text.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/markdown/options.h"
#include "orvo/ui/markdown/state.h"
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

class MarkdownRecord : public testing::viewFrames {
 protected:
  // Bytes that the window's markdown views have compared with an earlier
  // frame's text.
  uint64_t compared() {
    uint64_t bytes = 0;
    for (const auto& [id, st] : rt->states) {
      if (st->locals == nullptr) continue;
      for (const auto& [key, value] : st->locals->values) {
        if (const auto* view = std::any_cast<std::shared_ptr<orvo::markdown::viewState>>(&value)) {
          bytes += (*view)->reveal.compared;
        }
      }
    }
    return bytes;
  }
};

// The chat's answers and the open report hand their record's text with its
// version: a frame that changes nothing (or copies the record, as the chat's
// rows do) reads none of a long answer, while a streamed append or an edit,
// each a new text of the record, is read once and shown.
TEST_F(MarkdownRecord, AnUnchangedAnswerIsNotReadAgain) {
  host.windowSize = {900, 800, 1};
  struct Case {
    const char* name;
    std::function<void(const base::VersionedText&)> show;
  } cases[] = {
      {"chat answer",
       [this](const base::VersionedText& text) {
         const chatRow row{.kind = chatZib,
                           .key = int64_t{9},
                           .event = std::make_shared<const zibapi::Event>(zibapi::Event{
                               .ID = 9, .Kind = "out", .Text = text, .Type = "reply"})};
         view = [this, row](const ui::Context& ctx) {
           app->chatRowView(ctx, std::nullopt, row, appstate::Snapshot{});
         };
       }},
      {"research report",
       [this](const base::VersionedText& text) {
         app->researchShown.Body = text;
         view = [this](const ui::Context& ctx) { app->researchDetail(ctx); };
       }},
  };
  std::string answer;
  for (int i = 0; i < 200; i++) answer += "Paragraph " + std::to_string(i) + " of the answer.\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = nullptr;
    frame();
    const base::VersionedText first = answer + "The last one";
    c.show(first);
    frame();
    ASSERT_NE(textNode("The last one"), nullptr);
    const uint64_t before = compared();
    frame();
    c.show(first);  // the record made again from the same text
    frame();
    EXPECT_EQ(compared(), before) << "frames of an unchanged answer";

    const base::VersionedText grown = first.str() + " grows";
    c.show(grown);
    frame();
    EXPECT_EQ(compared() - before, first.size()) << "an append compares the last text once";
    EXPECT_NE(textNode("The last one grows"), nullptr);

    std::string edited = grown;
    edited.replace(edited.find("Paragraph 1 "), 1, "p");
    c.show(edited);
    frame();
    EXPECT_NE(textNode("paragraph 1 of the answer."), nullptr) << "an edit of the same size";
    const uint64_t settled = compared();
    frame();
    EXPECT_EQ(compared(), settled);
  }
}

}  // namespace
}  // namespace kuvo::mac
