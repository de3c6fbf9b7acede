// The headless select driven by scripted pointer and key events: which
// option an open list highlights, how keys and the pointer move the
// highlight over disabled options, when the choice is written and reported,
// a highlight asked for before its option exists, and an empty list.

#include "orvo/ui/widgets/select.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

constexpr float kRowH = 20;

class HeadlessSelect : public apitest::apiFixture {
 protected:
  void SetUp() override {
    apitest::apiFixture::SetUp();
    build = [this](context& c) {
      rt->building++;
      parts = selectBase(c, &chosen, /*open=*/nullptr);
      parts->Trigger->Size(80, kRowH);
      if (ask) {
        parts->Highlight(*ask);
        ask.reset();
      }
      parts->Popup([&](node*) {
        for (size_t i = 0; i < options.size(); i++) {
          node* item = parts->Item(options[i])->Size(80, kRowH);
          if (i < off.size() && off[i]) item->Disabled(true);
        }
      });
      endBuild(*rt);
      if (changed(*parts->Trigger)) changes++;
    };
  }
  // Opens the list with a click on the trigger, which also focuses it.
  void open() {
    frame();
    click(10, kRowH / 2);
    ASSERT_TRUE(parts->Open());
  }
  int highlight() const { return *parts->l.highlight; }
  // The centre of option i in the open list, below the trigger.
  float optionY(size_t i) const {
    const node* item = parts->items.at(i);
    return item->st->y + kRowH / 2;
  }

  std::string chosen = "b";
  std::vector<std::string> options{"a", "b", "c"};
  std::vector<bool> off;
  std::optional<std::string> ask;
  std::shared_ptr<selectParts<std::string>> parts;
  int changes = 0;
};

TEST_F(HeadlessSelect, KeysMoveTheHighlightWithoutWrappingOverDisabledOptions) {
  struct Case {
    const char* name;
    std::string chosen;
    std::vector<bool> off;
    int opened;  // highlight after opening
    std::vector<platform::Key> keys;
    std::vector<int> after;  // highlight after each key
  };
  using platform::KeyArrowDown, platform::KeyArrowUp, platform::KeyHome, platform::KeyEnd;
  const Case cases[] = {
      {"current choice b", "b", {}, 1, {KeyArrowDown, KeyArrowDown}, {2, 2}},
      {"b disabled, from a", "a", {false, true, false}, 0, {KeyArrowDown, KeyArrowUp}, {2, 0}},
      {"current choice disabled", "b", {false, true, false}, 0, {}, {}},
      {"home and end", "b", {true, false, false}, 1, {KeyEnd, KeyHome, KeyArrowUp}, {2, 1, 1}},
      {"unknown choice", "z", {}, -1, {KeyArrowUp}, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    changes = 0;
    chosen = k.chosen;
    off = k.off;
    open();
    EXPECT_EQ(highlight(), k.opened);
    for (size_t i = 0; i < k.keys.size(); i++) {
      key(k.keys[i]);
      EXPECT_EQ(highlight(), k.after[i]) << "after key " << i;
    }
    EXPECT_TRUE(parts->Open());
    EXPECT_EQ(changes, 0);
  }
}

TEST_F(HeadlessSelect, EnterWritesOnlyAChangedChoiceAndCloses) {
  struct Case {
    std::vector<platform::Key> keys;
    std::string chosen;
    int changes;
  };
  const Case cases[] = {
      {{platform::KeyEnter}, "b", 0},
      {{platform::KeyArrowDown, platform::KeyEnter}, "c", 1},
      {{platform::KeyArrowUp, platform::KeySpace}, "a", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.chosen);
    SetUp();
    chosen = "b";
    changes = 0;
    open();
    for (platform::Key pressed : k.keys) key(pressed);
    EXPECT_FALSE(parts->Open());
    EXPECT_FALSE(parts->Trigger->rare().expanded);
    EXPECT_EQ(chosen, k.chosen);
    EXPECT_EQ(changes, k.changes);
  }
}

TEST_F(HeadlessSelect, AClickOnAnOptionChoosesItAndTheHoverFollowsOnlyAMovingPointer) {
  open();
  const float y = optionY(2);
  pointer(platform::EventPointerMove, 10, y);
  frame();
  EXPECT_EQ(highlight(), 2) << "the pointer moved onto c";
  key(platform::KeyArrowUp);
  EXPECT_EQ(highlight(), 1) << "the resting pointer leaves the keyboard's highlight alone";
  click(10, optionY(0));
  EXPECT_FALSE(parts->Open());
  EXPECT_EQ(chosen, "a");
  EXPECT_EQ(changes, 1);
}

TEST_F(HeadlessSelect, AHighlightAskedBeforeItsOptionExistsTakesEffectAtTheNextPopupBuild) {
  struct Case {
    const char* name;
    bool disabled;
    int after;
  };
  const Case cases[] = {{"enabled", false, 3}, {"disabled", true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    options = {"a", "b", "c"};
    off.clear();
    open();
    // The option appears in the same pass as the request, after it.
    ask = "d";
    options.push_back("d");
    off = {false, false, false, k.disabled};
    frame();
    EXPECT_EQ(highlight(), k.after);
  }
}

// Options that go while the list is open take the highlighted one with
// them: the highlight starts over as at opening (on the choice, else none),
// so that the keys and Enter act on an option that is there.
TEST_F(HeadlessSelect, OptionsThatShrinkUnderTheHighlightStartItOver) {
  struct Case {
    const char* name;
    std::vector<std::string> left;
    int after;           // highlight once the options shrank
    std::string chosen;  // after Down and Enter
    bool open;
  };
  const Case cases[] = {
      {"the choice is left", {"a", "b", "c"}, 1, "c", false},
      {"the choice went", {"a", "c"}, -1, "a", false},
      {"nothing is left", {}, -1, "b", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    chosen = "b";
    options = {"a", "b", "c", "d", "e"};
    off.clear();
    open();
    key(platform::KeyEnd);
    ASSERT_EQ(highlight(), 4);
    options = k.left;
    frame();
    EXPECT_EQ(highlight(), k.after);
    key(platform::KeyArrowDown);
    key(platform::KeyEnter);
    EXPECT_EQ(chosen, k.chosen);
    EXPECT_EQ(parts->Open(), k.open);
  }
}

TEST_F(HeadlessSelect, AnEmptyListIgnoresKeysButDownOpens) {
  options.clear();
  frame();
  click(10, kRowH / 2);
  ASSERT_TRUE(parts->Open());
  for (platform::Key k :
       {platform::KeyEnter, platform::KeySpace, platform::KeyArrowDown, platform::KeyEnd}) {
    key(k);
    EXPECT_TRUE(parts->Open());
    EXPECT_EQ(highlight(), -1);
  }
  key(platform::KeyEscape);
  ASSERT_FALSE(parts->Open());
  key(platform::KeyArrowDown);
  EXPECT_TRUE(parts->Open()) << "Down on the closed, focused trigger opens it";
  EXPECT_EQ(chosen, "b");
}

}  // namespace
}  // namespace orvo::ui
