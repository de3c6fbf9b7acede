/*
 * Checks when bindings and queued actions run relative to the constructors around them, and how
 * long their notices last. Each test installs a view, runs one frame so that the element has a
 * state, then changes that state by hand and runs another frame. Vectors filled by the view record
 * one entry per build pass, so their length shows whether a notice asked for a second pass.
 */
#include "orvo/ui/widgets/value_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

class ValueInputs : public apitest::apiFixture {
 protected:
  // Gives the element id a click for the next frame's first pass.
  void click(uint64_t id) {
    // The id has to come from an earlier frame. ASSERT_NE leaves only this helper, so the test
    // body goes on after a failure.
    state* st = stateOf(id);
    ASSERT_NE(st, nullptr);
    st->clicks = 1;
  }
};

TEST_F(ValueInputs, ACheckBoxBindsWhenItsOwnConstructorReturns) {
  bool on = false;
  uint64_t id = 0;
  struct seen {
    bool valueAfter;
    bool changed;
  };
  std::vector<seen> passes;
  view = [&](Context& ctx) {
    Element box = Checkbox(ctx, &on, "Wrap lines");
    id = box.ID();
    // Braces evaluate left to right: on is read before Changed() can apply pending inputs, so a
    // true value must come from the constructor's return.
    passes.push_back({on, box.Changed()});
  };
  frame();
  click(id);
  passes.clear();
  frame();
  ASSERT_EQ(passes.size(), 2u) << "the change asks for another pass";
  EXPECT_TRUE(passes[0].valueAfter) << "applied before the constructor returned";
  EXPECT_TRUE(passes[0].changed);
  EXPECT_TRUE(passes[1].valueAfter);
  EXPECT_FALSE(passes[1].changed) << "a notice lasts one pass";
  EXPECT_TRUE(on);

  click(id);
  passes.clear();
  frame();
  EXPECT_FALSE(on) << "a second click turns it off again";
  EXPECT_TRUE(passes[0].changed);
}

TEST_F(ValueInputs, NestedInsideAnotherConstructorItStillBindsOnReturn) {
  bool on = false;
  uint64_t id = 0;
  bool insideBuilder = false, afterOuter = false;
  view = [&](Context& ctx) {
    // An outer constructor whose builder builds the check box: the binding
    // is ready once the inner constructor returns, not only at the end.
    construct(ctx, [&](context& c) {
      node* outer = buildBox(c);
      c.Children(outer, [&] {
        id = Checkbox(ctx, &on, "").ID();
        // Read while the outer constructor is still running, one depth above the check box's own.
        insideBuilder = on;
      });
      return outer;
    });
    afterOuter = on;
  };
  frame();
  click(id);
  frame();
  EXPECT_TRUE(insideBuilder);
  EXPECT_TRUE(afterOuter);
}

TEST_F(ValueInputs, QueuedInsideAConstructorWaitsForItToReturn) {
  std::vector<const char*> order;
  view = [&](Context& ctx) {
    construct(ctx, [&](context& c) {
      node* n = buildBox(c);
      // The action is queued at the depth construct raised, so it cannot run while the builder is
      // still active.
      queueAction(*n, [&] { order.push_back("action"); });
      order.push_back("builder done");
      return n;
    });
    order.push_back("returned");
  };
  frame();
  // The exact list also shows a single pass: an action that raises no notice does not repeat the
  // view.
  EXPECT_EQ(order, (std::vector<const char*>{"builder done", "action", "returned"}));
}

TEST_F(ValueInputs, ASegmentClickChoosesOnceTheControlIsBuilt) {
  int selected = 0;
  std::vector<uint64_t> segments;
  std::vector<bool> changed;
  view = [&](Context& ctx) {
    Element control = Segmented(ctx, &selected, {"Light", "Dark", "System"});
    segments.clear();
    // The segments are built inside the control, so their ids are read from its child list.
    for (node* s = control.node()->first; s != nullptr; s = s->next) segments.push_back(s->id);
    changed.push_back(control.Changed());
  };
  frame();
  ASSERT_EQ(segments.size(), 3u);
  click(segments[2]);
  changed.clear();
  frame();
  EXPECT_EQ(selected, 2);
  // The first pass makes the choice and reports it; the second, which the notice asked for,
  // reports nothing.
  EXPECT_EQ(changed, (std::vector<bool>{true, false}));

  click(segments[2]);  // the chosen one again: no change
  changed.clear();
  frame();
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(changed, (std::vector<bool>{false}));
}

TEST_F(ValueInputs, DisabledCheckBoxKeepsItsValue) {
  bool on = false;
  uint64_t id = 0;
  view = [&](Context& ctx) {
    // The box is disabled, not the check box, so the click has to be refused because of an
    // ancestor.
    Box(ctx).Disabled(true).Children([&] { id = Checkbox(ctx, &on, "").ID(); });
  };
  frame();
  click(id);
  frame();
  EXPECT_FALSE(on);
}

TEST_F(ValueInputs, SetChangedAnswersInTheSamePass) {
  int pass = 0;
  // second starts true, so the later EXPECT_FALSE also proves that another pass assigned it.
  bool first = false, second = true;
  view = [&](Context& ctx) {
    pass++;
    Element e = Box(ctx);
    // Raised in the first pass only; raising it in each pass would make every pass ask for
    // another.
    if (pass == 1) {
      e.SetChanged();
      first = e.Changed();
    } else {
      second = e.Changed();
    }
  };
  frame();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(pass, 2);
}

TEST_F(ValueInputs, ASubmitOutsideAFrameWaitsAndRespectsDisabling) {
  bool on = false;
  uint64_t id = 0;
  bool disable = false;
  std::vector<bool> submitted;
  view = [&](Context& ctx) {
    Element box = Checkbox(ctx, &on, "").Disabled(disable);
    id = box.ID();
    submitted.push_back(box.Submitted());
  };
  frame();
  // The held submit is raised when the check box's input is applied in the next frame's first
  // pass.
  raiseSubmit(*stateOf(id));  // outside a frame: held until the next one
  EXPECT_TRUE(stateOf(id)->pendingSubmit);
  submitted.clear();
  frame();
  EXPECT_EQ(submitted.front(), true);

  // Disabled() is called after Checkbox has returned, when the binding has already run. The extra
  // frame puts the disabled flag into the committed state, which usable reads as well.
  disable = true;
  frame();  // commits the element as disabled
  raiseSubmit(*stateOf(id));
  submitted.clear();
  frame();
  for (bool s : submitted) EXPECT_FALSE(s);
}

}  // namespace
}  // namespace orvo::ui
