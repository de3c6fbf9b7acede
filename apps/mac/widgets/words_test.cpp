// The small words and paths the task rows share: the status word of a task,
// an agent's name, a path shortened against the home folder, the folders
// remembered in a run, and the status tile of a row.

#include <gtest/gtest.h>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/nav/nav_words.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/task/task_cwd.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/app_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

TEST(TaskWords, EachStatusHasItsWordAndAnyOtherTheStateModelsLabel) {
  locales::ScopedLocale english("en");
  struct {
    const char* status;
    const char* word;
  } cases[] = {
      {"idle", "Done"},
      {"error", "Error"},
      {"failed", "Error"},
      {"closed", "Closed"},
      {"running", "Running"},
      {"stopped", "Stopped"},
      {"waiting", "Waiting"},
      {"blocked", "Waiting"},
      {"closing", "Closing"},
      {"stopping", "Stopping"},
      {"", "Unknown status"},
      {"Running", "Unknown status"},
      {"paused", "Unknown status"},
  };
  for (const auto& c : cases) EXPECT_EQ(taskStatusWord(c.status), c.word) << c.status;
}

TEST(TaskWords, AgentNames) {
  EXPECT_EQ(agentName("claude"), "Claude");
  EXPECT_EQ(agentName("codex"), "Codex");
  EXPECT_EQ(agentName("Claude"), "Claude");
  EXPECT_EQ(agentName("aider"), "aider");
  EXPECT_EQ(agentName(""), "");
}

TEST(TaskFolders, PathsInsideTheHomeFolderAreShortened) {
  struct {
    std::optional<std::string> home;
    const char* path;
    const char* want;
  } cases[] = {
      {"/Users/ana", "/Users/ana", "~"},
      {"/Users/ana", "/Users/ana/src/app", "~/src/app"},
      {"/Users/ana", "/Users/ana/", "~/"},
      {"/Users/ana", "/Users/ana2/src", "/Users/ana2/src"},
      {"/Users/ana", "/srv/app", "/srv/app"},
      {"", "/Users/ana/src", "/Users/ana/src"},
      {std::nullopt, "/Users/ana/src", "/Users/ana/src"},
  };
  for (const auto& c : cases) {
    orvo::testing::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(shortPath(c.path), c.want) << c.path << " under " << c.home.value_or("(none)");
  }
}

TEST(TaskFolders, AChosenFolderGoesFirstOnceAndSixAreKept) {
  std::vector<std::string> recent;
  for (const char* dir : {"/a", "/b", "/c", "/d", "/e", "/f"}) recent = rememberDir(recent, dir);
  EXPECT_EQ(recent, (std::vector<std::string>{"/f", "/e", "/d", "/c", "/b", "/a"}));
  recent = rememberDir(recent, "/c");
  EXPECT_EQ(recent, (std::vector<std::string>{"/c", "/f", "/e", "/d", "/b", "/a"}));
  recent = rememberDir(recent, "/g");
  EXPECT_EQ(recent, (std::vector<std::string>{"/g", "/c", "/f", "/e", "/d", "/b"}));
}

class StatusTile : public testing::viewFrames {};

TEST_F(StatusTile, EachStateHasItsGlyphAndAttentionTakesTheAccent) {
  const palette& p = themes()[0].light;
  struct {
    const char* state;
    const ui::SVG* glyph;  // null: the spinner
  } cases[] = {
      {"error", &icons().stop}, {"unknown", &icons().question}, {"waiting", &icons().hand},
      {"done", &icons().check}, {"idle", &icons().check},       {"working", nullptr},
  };
  for (const auto& c : cases) {
    for (bool attention : {false, true}) {
      SCOPED_TRACE(std::string(c.state) + (attention ? " with attention" : ""));
      view = [&](const ui::Context& ctx) { app->statusTile(ctx, c.state, attention); };
      frame();
      ui::node* tile = top->first;
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->Bounds().W, 32);
      EXPECT_EQ(tile->Bounds().H, 32);
      EXPECT_EQ(tile->radius[0], 6);
      EXPECT_EQ(tile->borderC, attention ? p.accent : p.line);
      EXPECT_EQ(tile->bg, attention ? p.accent : Color{});
      // A still glyph is the tile itself; the spinner stands in its tile.
      const ui::node* glyph = c.glyph != nullptr ? tile : tile->first;
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(glyph->ts.color, attention ? p.onAccent : p.ink3);
      // In the background the spinner stands still, as the still icon.
      const ui::SVG* want = c.glyph != nullptr ? c.glyph : &icons().stillSpinner;
      EXPECT_EQ(glyph->rare().svg.id(), want->id());
      EXPECT_EQ(glyph->ts.size, 18);
      if (glyph == tile) {
        // Drawn 18 points wide in the middle of the tile.
        EXPECT_EQ(tile->border[3] + tile->pad[3], 7);
        EXPECT_EQ(tile->border[0] + tile->pad[0], 7);
      }
    }
  }
  // In front the toolkit's spinner turns, 1.25 times its font size.
  app->setFront(true);
  view = [&](const ui::Context& ctx) { app->statusTile(ctx, "working", false); };
  frame();
  ASSERT_NE(top->first->first, nullptr);
  EXPECT_EQ(top->first->first->extra().widget, "Spinner");
  EXPECT_EQ(top->first->first->ts.size * 1.25f, 18);
}

}  // namespace
}  // namespace kuvo::mac
