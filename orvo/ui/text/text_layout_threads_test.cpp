// One kept text layout queried from several threads at once, apart from
// the toolkit's other tests so that CI's ThreadSanitizer stage builds only
// this.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/text/text_layout.h"

namespace orvo::ui {
namespace {

TEST(TextLayoutThreads, FourThreadsQueryOneLayout) {
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  std::shared_ptr<TextLayout> l =
      shapeTextAligned(*sys, "one two three four five six seven eight nine ten", {},
                       Font{.Size = 20}, TextParagraph{.Width = 120});
  std::vector<TextLine> lines = l->Lines();
  ASSERT_GT(lines.size(), 1u);
  // What one thread alone is told; the threads together must hear the same.
  std::vector<int> alone;
  for (int offset = 0; offset < 50; ++offset) {
    scene::Rect caret = l->Caret(offset);
    alone.push_back(l->IndexAt(caret.X, caret.Y + 1));
  }
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        int offset = (i * 7 + t) % 50;
        scene::Rect caret = l->Caret(offset);
        if (l->IndexAt(caret.X, caret.Y + 1) != alone[offset]) ++wrong[t];
        (void)l->MoveCaret(offset, 0, t % 2 == 0 ? 1 : -1);
        (void)l->SelectionRanges(0, 0, offset, 0);
        (void)l->NextBoundary(offset);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace orvo::ui
