// The main window while an answer streams into the chat: each chunk's frame
// lays out the growing text once, at the width the page gives it. The page
// takes the room the window's row leaves it, so nothing asks for its natural
// width, which would lay out the whole answer twice more (on one line, and
// word by word) every time it grows, and a word longer than the page wraps
// rather than pushing the page past the window's edge.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "apps/mac/shell/main_window_test_support.h"
#include "orvo/internal/text/layout.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

class StreamLayout : public testing::mainWindowFrames {
 protected:
  // The answer as the engine's stream sends it again with each chunk.
  void answer(const std::string& text) {
    zibapi::StreamEvent e{.ID = kAnswer};
    e.Event.ID = kAnswer;
    e.Event.Kind = "out";
    e.Event.Type = "reply";
    e.Event.CreatedAt = 1'765'000'000'000;
    e.Event.Text = text;
    app->state->HandleEvent(base::Background(), e);
  }
  // The text layouts a frame makes.
  uint64_t layoutsOfFrame() {
    const uint64_t before = sys->LayoutsMade();
    frame();
    return sys->LayoutsMade() - before;
  }

  static constexpr int64_t kAnswer = 41;
};

TEST_F(StreamLayout, EachChunkOfAnAnswerIsLaidOutOnce) {
  app->sel = "chat";
  std::string text = "The answer begins with a sentence long enough to wrap in the chat.";
  answer(text);
  frame();
  joinTasks();
  frame();
  ASSERT_NE(textNode(text), nullptr);
  for (int chunk = 0; chunk < 5; chunk++) {
    text += " And it goes on with a few more words.";
    answer(text);
    EXPECT_EQ(layoutsOfFrame(), 1U) << "chunk " << chunk;
    EXPECT_NE(textNode(text), nullptr) << "chunk " << chunk;
  }
  // A frame with nothing new lays out nothing.
  EXPECT_EQ(layoutsOfFrame(), 0U);
}

TEST_F(StreamLayout, AWordLongerThanThePageWrapsWithinTheWindow) {
  app->sel = "chat";
  const std::string text = "See https://example.com/" + std::string(400, 'a');
  answer(text);
  frame();
  joinTasks();
  frame();
  const ui::node* n = textNode(text);
  ASSERT_NE(n, nullptr);
  // The view's root column is 600 wide.
  const ui::Rect b = n->Bounds();
  EXPECT_LE(b.X + b.W, 600);
  ASSERT_NE(n->tl, nullptr);
  EXPECT_GT(n->tl->Lines.size(), 1U);
}

}  // namespace
}  // namespace kuvo::mac
