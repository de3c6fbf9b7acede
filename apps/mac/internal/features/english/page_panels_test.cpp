// The practice page's panels and cards, in headless frames of a window on the
// test backend with its model against the stand-in engine: the blocks panel
// (arrows, title, choices kept across closing, focus after Escape), the build
// panel's states, the new-course button, the companions card and the memory
// card.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/page_test_support.h"
#include "apps/mac/internal/features/english/texts.h"
#include "base/json.h"
#include "orvo/ui/core/node.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::features::english {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using namespace std::chrono_literals;
using testing::PageTest;

// An item of today's three with one slot of two drinks.
Item blocksItem(std::string id) {
  // The text equals the English of the row for the base pick, so the untouched panel shows the
  // original sentence.
  Item item{.ID = std::move(id), .Text = "I would like a coffee.", .Zh = "我想要一杯咖啡。"};
  // One axis with two options needs two rows: pick 0 is coffee, the base, and pick 1 is tea. Just
  // the tea row has a Why, so finding "Tea." on the page shows that the variant is chosen.
  item.Blocks = english::Blocks{
      .Axes = {{.Label = "Drink", .Options = {"coffee", "tea"}}},
      .Base = {0},
      .Rows = {{.Pick = {0}, .En = "I would like a coffee.", .Zh = "我想要一杯咖啡。"},
               {.Pick = {1}, .En = "I'd like a tea.", .Zh = "我想要一杯茶。", .Why = "Tea."}}};
  return item;
}

TEST_F(PageTest, TheBlocksPanelsArrowsAndTitle) {
  struct Case {
    int items;
    int64_t at;
    bool prev, next;
    const char* title;
  };
  // A single item has neither arrows nor a number in the title. Titles count from 1, so index 1 of
  // three reads 2/3. Index 7 lies past the end and is expected to act as the last item: 3/3 with
  // just the previous arrow.
  const Case cases[] = {{1, 0, false, false, "Sentence blocks"},
                        {3, 0, false, true, "Sentence Blocks · Sentence 1/3"},
                        {3, 1, true, true, "Sentence Blocks · Sentence 2/3"},
                        {3, 2, true, false, "Sentence Blocks · Sentence 3/3"},
                        {3, 7, true, false, "Sentence Blocks · Sentence 3/3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.items, c.at));
    // Replaced for each case, so that items do not pile up from one case to the next.
    p->m->Three = TodayThree{.date = "d"};
    for (int i = 0; i < c.items; ++i)
      p->m->Three->items.push_back(blocksItem(fmt::format("i{}", i)));
    p->blocks = true;
    p->blocksAt = c.at;
    frame();
    // An arrow that cannot be used is expected to be missing, not merely disabled.
    EXPECT_EQ(keyed("blocks-prev") != nullptr, c.prev);
    EXPECT_EQ(keyed("blocks-next") != nullptr, c.next);
    EXPECT_NE(withText(c.title), nullptr);
  }
  // Without usable blocks the panel closes itself.
  p->m->Three->items = {Item{.ID = "plain", .Text = "Hi."}};
  // Closing happens while drawing, so one frame without any key press must be enough to clear the
  // flag.
  frame();
  EXPECT_FALSE(p->blocks);
}

TEST_F(PageTest, BlocksChoicesSurviveClosingAndEscapeReturnsFocus) {
  p->m->Three = TodayThree{.date = "d", .items = {blocksItem("a")}};
  p->blocks = true;
  frame();
  // Nothing to reset while the base pick stands.
  EXPECT_EQ(keyed("blocks-reset"), nullptr);
  EXPECT_NE(withText(Current().BlocksOriginal), nullptr);
  // The key holds the axis and then the option: axis 0, option 1, which is tea.
  click(keyed("blocks-0-1"));
  frame();
  // Shared by the checks before closing and after reopening. A failed ASSERT leaves just this
  // lambda, and the test goes on after the call.
  auto checkVariant = [&] {
    ASSERT_NE(keyed("blocks-0-1"), nullptr);
    EXPECT_EQ(keyed("blocks-0-1")->checked, ui::kChecked);
    EXPECT_NE(keyed("blocks-0-0")->checked, ui::kChecked);
    EXPECT_NE(keyed("blocks-reset"), nullptr);
    EXPECT_NE(withText("Tea."), nullptr);
    // Four words and three spaces make seven spans, with word i at index 2i. The original sentence
    // has five words and would make nine, so the count also tells the variant from it.
    ui::node* words = find([](const ui::node& n) { return n.spans.size() == 7; });
    ASSERT_NE(words, nullptr);
    // "I'd", "like", "a", "tea." with single spaces between: I'd and tea. are new.
    EXPECT_TRUE(words->spans[0].Underline);
    // "like" stands in both sentences, so it is not marked as new.
    EXPECT_FALSE(words->spans[2].Underline);
    EXPECT_TRUE(words->spans[6].Underline);
    EXPECT_EQ(words->spans[6].Color, colors.Accent);
  };
  checkVariant();
  press(platform::KeyEscape);
  EXPECT_FALSE(p->blocks);
  // Escape merely raises the page's focus flag; the column takes the focus when the next frame is
  // drawn.
  frame();
  EXPECT_EQ(rt().focused, root->first->id);
  // Reopened through the flag alone, so the choice must have been kept outside the drawn panel.
  p->blocks = true;
  frame();
  checkVariant();
  click(keyed("blocks-reset"));
  frame();
  EXPECT_EQ(keyed("blocks-0-0")->checked, ui::kChecked);
}

TEST_F(PageTest, TheBuildPanelsStates) {
  const Texts& t = Current();
  struct Case {
    const char* name;
    std::function<void(Model&)> set;
    std::vector<std::string> keys;     // present
    std::vector<std::string> missing;  // absent
    std::string text;                  // shown
  };
  // Each row changes a cleared model and names the keys that must be present, those that must be
  // absent and one text that must be shown. An empty list checks nothing, as in the failed poll,
  // where the message alone matters.
  const Case cases[] = {
      {"unsupported",
       [](Model& m) { m.BuildSupported = false; },
       {"close-build"},
       {"build-text", "submit-build"},
       t.BuildUnsupported},
      {"empty",
       [](Model&) {},
       {"build-text", "build-scene", "build-count", "submit-build"},
       {"retry-build-submit"},
       t.BuildSceneHint},
      {"both filled",
       [](Model& m) {
         // Text and scene exclude each other: with both filled the count field goes away and a
         // message asks for one of them, while the submit button stays.
         m.BuildText = "Hi.";
         m.BuildScene = "cafe";
       },
       {"submit-build"},
       {"build-count"},
       t.BuildOneField},
      {"saving",
       [](Model& m) { m.BuildSaving = true; },
       {"build-text"},
       {"submit-build"},
       t.BuildSubmitting},
      {"failed submit",
       [](Model& m) { m.BuildFailure = "ai-unavailable"; },
       {"retry-build-submit"},
       {},
       t.BuildErrorAI},
      {"failed job",
       [](Model& m) {
         // A failed job keeps its own row, keyed by its ID, with a retry button. Its error
         // "invalid" must appear as the readable text.
         m.BuildJobs = {{.ID = "j1", .Title = "Cafe", .State = "failed", .Error = "invalid"}};
       },
       {"build-j1", "retry"},
       {},
       t.BuildErrorInvalid},
      {"poll failed", [](Model& m) { m.BuildPollError = "packs"; }, {}, {}, t.BuildPacksFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model& m = *p->m;
    // All rows share one model, so every field that a row may set is put back first. Otherwise the
    // two filled fields of one row would still be there in the saving row after it.
    m.BuildSupported = true;
    m.BuildText.clear();
    m.BuildScene.clear();
    m.BuildSaving = false;
    m.BuildFailure.clear();
    m.BuildPollError.clear();
    m.BuildJobs.clear();
    c.set(m);
    p->buildOpen = true;
    frame();
    // The key is added to the message because one loop checks several of them, and the trace names
    // just the case.
    for (const std::string& k : c.keys) EXPECT_NE(keyed(k), nullptr) << k;
    for (const std::string& k : c.missing) EXPECT_EQ(keyed(k), nullptr) << k;
    EXPECT_NE(withText(c.text), nullptr);
  }
  // The panel is still open from the last row, so this closes it and checks that the column gets
  // the focus back after one frame.
  press(platform::KeyEscape);
  EXPECT_FALSE(p->buildOpen);
  frame();
  EXPECT_EQ(rt().focused, root->first->id);
}

TEST_F(PageTest, TheNewCourseButtonFollowsTheEngine) {
  p->Shown();
  drain();
  // The first drain handles the work that Shown started. Moving the clock two seconds on and
  // draining again lets work that was waiting on time finish as well.
  clock.Advance(2s);
  drain();
  frame();
  ASSERT_NE(keyed("new-course"), nullptr);
  click(keyed("new-course"));
  EXPECT_TRUE(p->buildOpen);
  // Cleared by hand, because an open build panel is drawn in place of the entry screen that
  // carries the button.
  p->buildOpen = false;
  p->Hidden();
  // From here on the engine answers the build address with 404, which must count as a missing
  // facility and not as an error to show.
  paired.engine->Script({.method = "GET",
                         .path = "/api/plugins/english/api/packs/build",
                         .answer = standin::zib::Refusal(404, "not-found")});
  // Showing the page again in the entry phase reloads the entry data, so the model gets to see the
  // new answer.
  p->Shown();
  drain();
  frame();
  EXPECT_EQ(keyed("new-course"), nullptr);
}

TEST_F(PageTest, TheCompanionsCard) {
  // The user has no name yet, which calls for the name form. The second companion has a blank name
  // and is offline but practising, to separate those three conditions.
  paired.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    edit.Member("circle", base::Json()) = {
        {"me", {{"key", "me"}, {"name", ""}, {"named", false}}},
        {"peers",
         {{{"key", "p1"}, {"name", "Ann"}, {"online", true}, {"today", 3}, {"streak", 2}},
          {{"key", "p2"}, {"name", " "}, {"online", false}, {"active", true}}}}};
  });
  p->Shown();
  drain();
  clock.Advance(2s);
  drain();
  p->m->Three.reset();
  frame();
  const Texts& t = Current();
  EXPECT_NE(withText(t.CircleNameHelp), nullptr);
  EXPECT_NE(withText(t.CirclePrivacy), nullptr);
  // Counts just those online: the second companion is active but offline, and so is left out.
  EXPECT_NE(withText("1 person online: Ann"), nullptr);

  struct Row {
    const char* key;
    bool dimmed;
    std::string initial, status;
    ui::Color tone, avatar;
  };
  // The blank name gives "?" as the initial. Being offline dims the row and greys the avatar,
  // while being active still decides the status text and its colour, so the two must be worked out
  // separately.
  const Row rows[] = {{"p1", false, "A", t.CircleOnline, colors.Online, colors.Online.Alpha(0.14f)},
                      {"p2", true, "?", t.CirclePracticing, colors.Accent, colors.Card2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    ui::node* row = keyed(r.key);
    ASSERT_NE(row, nullptr);
    // Checks whether an opacity was set at all; an online row must leave it alone.
    EXPECT_EQ(row->opacitySet, r.dimmed);
    if (r.dimmed) {
      EXPECT_FLOAT_EQ(row->opacity, 0.72f);
    }
    // The avatar is expected to be the row's first child.
    EXPECT_EQ(row->first->bg, r.avatar);
    EXPECT_NE(withText(r.initial, row), nullptr);
    ui::node* status = withText(r.status, row);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ts.color, r.tone);
  }

  // The padded name must arrive trimmed, as "Lin" in the request below.
  p->m->CircleName = "  Lin ";
  click(keyed("circle-save"));
  drain();
  frame();
  std::vector<base::Json> sent;
  // The engine keeps all calls it received, so the profile posts are picked out by path.
  for (const standin::zib::Call& call : paired.engine->Received()) {
    if (call.path() == "/api/circle/profile") sent.push_back(base::ParseJSON(call.body).value());
  }
  // Stops the test here if the count is off, since the next line reads the first element.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], base::Json({{"name", "Lin"}, {"hidden", false}}));
  EXPECT_EQ(withText(t.CircleNameHelp), nullptr) << "the engine now has the name";

  // The settings section: the name form without the first-time notes, and a
  // flipped switch posts the new value.
  p->settings = true;
  frame();
  EXPECT_NE(withText(t.CircleMyName), nullptr);
  EXPECT_EQ(withText(t.CirclePrivacy), nullptr);
  ui::node* hide = keyed("circle-hidden");
  ASSERT_NE(hide, nullptr);
  // The switch is the last child of its row, and the click must land on it.
  click(children(hide).back());
  drain();
  std::vector<base::Json> flips;
  for (const standin::zib::Call& call : paired.engine->Received()) {
    if (call.path() == "/api/circle/profile") flips.push_back(base::ParseJSON(call.body).value());
  }
  // The list still contains the earlier name post, so the flip is the second entry. Its body
  // carries just the changed field, without the name.
  ASSERT_EQ(flips.size(), 2u);
  EXPECT_EQ(flips[1], base::Json({{"hidden", true}}));
  frame();
  EXPECT_TRUE(p->m->Circle->Me->Hidden);
}

TEST_F(PageTest, TheMemoryCard) {
  Item item{.ID = "m", .Text = "the cat saw the dog", .Zh = "猫看见了狗"};
  // The numbers are block indexes: each Chinese piece and each note points at the block it belongs
  // to, so "tip b" goes with "saw the dog".
  item.Memory = english::Memory{.Blocks = {"the cat", "saw the dog"},
                                .Zh = {{"猫", 0}, {"看见了狗", 1}},
                                .Notes = {{0, "tip a"}, {1, "tip b"}}};
  Model& m = *p->m;
  m.Items = {item};
  const auto shared = std::make_shared<const Item>(item);
  // The round is written straight into the model, without the engine. Both questions share one
  // item: first a single word, then the whole sentence.
  m.Questions = {
      {.Item = shared, .Step = {.Text = "the", .Kind = "word"}, .Position = 1, .Count = 2},
      {.Item = shared,
       .Step = {.Text = "the cat saw the dog", .Kind = "sentence"},
       .Position = 2,
       .Count = 2}};
  m.Phase = PhasePractice;
  struct Case {
    const char* name;
    int64_t index;
    bool hint;
    std::string count;
    std::vector<std::string> chips;
    std::vector<std::string> tips;
  };
  // On the word screen the notes stay locked and name the Chinese piece to type. On the sentence
  // screen with the answer shown, both blocks count as typed although nothing was entered. With
  // the answer hidden, the typed count and the block texts must not appear on either screen.
  const Case cases[] = {
      {"first screen",
       0,
       true,
       "2 blocks · 0 typed",
       {"block 1, not typed yet, typing", "block 2, not typed yet"},
       {"Type “猫” to see this tip", "Type “看见了狗” to see this tip"}},
      {"answer hidden",
       0,
       false,
       "2 blocks",
       {"block 1, not typed yet, typing", "block 2, not typed yet"},
       {Current().MemoryHidden}},
      {"sentence screen",
       1,
       true,
       "2 blocks · All typed",
       {"block 1, the cat", "block 2, saw the dog"},
       {"tip a", "tip b"}},
      {"sentence screen, answer hidden",
       1,
       false,
       "2 blocks",
       {"block 1, not typed yet", "block 2, not typed yet"},
       {Current().MemoryHidden}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.Index = c.index;
    // Changing the index alone leaves the old slots in place, so they are rebuilt from the text of
    // the chosen step.
    m.Slots = NewSlots(m.Questions[static_cast<size_t>(c.index)].Step.Text);
    m.HintShown = c.hint;
    frame();
    ui::node* card = keyed("memory");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(withText(c.count, card), nullptr);
    for (const std::string& chip : c.chips) {
      // The chips are found by their spoken label, which holds the block's number and state.
      EXPECT_NE(find([&](const ui::node& n) { return n.extra().label == chip; }, card), nullptr)
          << chip;
    }
    for (const std::string& tip : c.tips) EXPECT_NE(withText(tip, card), nullptr) << tip;
  }
  // Questions hold their item as const and share it, so a copy is changed and put into the first
  // question alone. Its blocks and Chinese pieces stay intact; the missing notes by themselves
  // must be enough to drop the card.
  Item untipped = *m.Questions[0].Item;
  untipped.Memory->Notes.clear();
  m.Questions[0].Item = std::make_shared<const Item>(untipped);
  m.Index = 0;
  frame();
  EXPECT_EQ(keyed("memory"), nullptr) << "an aid that does not validate shows no card";
}

}  // namespace
}  // namespace kuvo::features::english
