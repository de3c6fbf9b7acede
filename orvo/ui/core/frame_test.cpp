/*
 * Runs the engine frame by frame against a recording host and checks what was built, committed,
 * presented and asked of the host. A test sets `build`, which runs once per pass, calls runFrame
 * and then reads the engine's fields or the host's records. Input is imitated by writing into the
 * engine or an element's state, so a first frame often has to create the elements that a later
 * frame acts on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

using frametest::recordingHost;

class FrameTest : public frametest::frameFixture {
 protected:
  // Delivers the chord to the next pass, as key routing does.
  void deliver(uint64_t id, platform::Key key) {
    // Goes straight into the engine's list without a key event, so id must be that of the element
    // that will claim the chord.
    rt->delivered.push_back({id, platform::ModNone, key});
  }
};

TEST_F(FrameTest, AFrameWithoutInputBuildsOnceLaysOutCommitsPaintsAndPresents) {
  node* seen = nullptr;
  build = [&](context& c) {
    seen = box(c)->Height(20)->Background(RGBA(255, 0, 0, 255));
    box(c)->Height(30);
  };
  rt->runFrame();
  EXPECT_EQ(views, 1);
  EXPECT_EQ(rt->passes, 1);
  EXPECT_EQ(rt->frame, 1u);
  EXPECT_FALSE(rt->inFrame);
  EXPECT_EQ(host.presents, 1);
  EXPECT_EQ(host.lastOps, 1u);  // one background
  ASSERT_NE(seen, nullptr);
  // The box has no width of its own, so the stacking layout gives it the full 400 of the host's
  // {400, 300, 2} window.
  EXPECT_EQ(seen->st->w, 400);
  EXPECT_EQ(seen->st->h, 20);
  EXPECT_EQ(rt->hits.size(), 3u);  // root and two boxes
  EXPECT_EQ(rt->painted[2], 2);
}

TEST_F(FrameTest, ASecondPassRunsOnlyWhenThePassConsumedInput) {
  std::vector<bool> claimed;
  build = [&](context& c) {
    node* dialog = box(c);
    claimed.push_back(dialog->OverlayShortcut(platform::ModNone, platform::KeyEscape));
  };
  rt->runFrame();
  ASSERT_EQ(views, 1);
  // An id follows from the parent's id, the position and the kind, so the test can name the box
  // without keeping a node from an earlier frame.
  uint64_t dialogId = childId(kRootId, 0, Kind::kBox);
  deliver(dialogId, platform::KeyEscape);
  rt->runFrame();
  // One build in the first frame and two in the second: the pass that claims the chord causes
  // another, in which the chord is gone and the claim answers false.
  EXPECT_EQ(views, 3);
  EXPECT_EQ(rt->passes, 2);
  EXPECT_EQ(claimed, (std::vector<bool>{false, true, false}));
  // The chord was registered again for the next frame's keys.
  ASSERT_EQ(rt->regs.size(), 1u);
  EXPECT_TRUE(rt->regs[0].overlay);
}

TEST_F(FrameTest, AViewThatConsumesInEveryPassIsBuiltExactlyThreeTimes) {
  build = [&](context& c) {
    node* n = box(c);
    // The chord is put in just before it is claimed, so each pass consumes input and calls for one
    // more; the frame stops at the third.
    deliver(n->id, platform::KeyEnter);
    n->OverlayShortcut(platform::ModNone, platform::KeyEnter);
  };
  rt->runFrame();
  EXPECT_EQ(views, 3);
  EXPECT_EQ(rt->passes, 3);
}

// Work a view leaves for after its frame runs once the frame is presented,
// once for each time a pass asked for it, and never again; asked for while
// it runs, it waits for the next frame; a window closed drops it.
TEST_F(FrameTest, WorkLeftForAfterTheFrameRunsOnceTheFrameIsPresented) {
  std::vector<int> ranAfterPresents;
  std::function<void()> more;
  build = [&](context& c) {
    makeContext(&c).AfterFrame([&] {
      ranAfterPresents.push_back(host.presents);
      // `more` is emptied before its old value runs, so the nested request is made in one frame
      // only and `later` ends at 1.
      if (more) std::exchange(more, nullptr)();
    });
  };
  rt->runFrame();
  EXPECT_EQ(ranAfterPresents, std::vector<int>{1});
  rt->runFrame();
  EXPECT_EQ(ranAfterPresents, (std::vector<int>{1, 2}));

  int later = 0;
  more = [&] { makeContext(&rt->c).AfterFrame([&] { later++; }); };
  rt->runFrame();
  EXPECT_EQ(later, 0) << "asked for after the frame: the next frame's";
  rt->runFrame();
  EXPECT_EQ(later, 1);

  ranAfterPresents.clear();
  build = [&](context& c) {
    node* n = box(c);
    if (rt->pass == 0) deliver(n->id, platform::KeyEnter);
    n->OverlayShortcut(platform::ModNone, platform::KeyEnter);
    makeContext(&c).AfterFrame([&] { ranAfterPresents.push_back(host.presents); });
  };
  rt->runFrame();
  EXPECT_EQ(rt->passes, 2);
  // Four frames were presented earlier in this test, so both callbacks read a count of 5.
  EXPECT_EQ(ranAfterPresents, (std::vector<int>{5, 5})) << "once per pass, after the one present";

  ranAfterPresents.clear();
  build = [&](context& c) {
    makeContext(&c).AfterFrame([&] { ranAfterPresents.push_back(host.presents); });
    rt->close();
  };
  rt->runFrame();
  EXPECT_TRUE(ranAfterPresents.empty()) << "the window closed in its frame";
}

TEST_F(FrameTest, ElementsBuiltOnlyInPassZeroLoseTheirStateAtTheEndOfTheFrame) {
  uint64_t onlyFirst = 0;
  build = [&](context& c) {
    if (rt->pass == 0) {
      c.setNextKey(Key("once"));
      node* n = box(c);
      onlyFirst = n->id;
      deliver(n->id, platform::KeyTab);
      n->OverlayShortcut(platform::ModNone, platform::KeyTab);
    }
    box(c);
  };
  rt->runFrame();
  EXPECT_EQ(rt->passes, 2);
  EXPECT_FALSE(rt->states.contains(onlyFirst));
  // The plain box stood at position 1 in pass 0, behind the keyed one, and at position 0 in pass
  // 1. Its id changed with the position, so the state under the first id is dropped too.
  EXPECT_FALSE(rt->states.contains(childId(kRootId, 1, Kind::kBox)));
  EXPECT_TRUE(rt->states.contains(childId(kRootId, 0, Kind::kBox)));
}

TEST_F(FrameTest, AClickIsSeenInOnePassOnly) {
  std::vector<int> clicksSeen;
  build = [&](context& c) {
    node* button = box(c);
    clicksSeen.push_back(button->st->clicks);
    // Reports the click as consumed, which brings the second pass, where the count must read 0
    // again.
    if (button->st->clicks > 0) rt->consumed = true;
  };
  rt->runFrame();
  rt->states.at(childId(kRootId, 0, Kind::kBox))->clicks = 1;
  rt->runFrame();
  EXPECT_EQ(clicksSeen, (std::vector<int>{0, 1, 0}));
}

TEST_F(FrameTest, AReleaseArrivingWithItsPressIsDeliveredInTheNextPass) {
  std::vector<std::pair<bool, int>> seen;  // (pressed, clicks) per pass
  build = [&](context& c) {
    node* button = box(c);
    seen.emplace_back(button->st->pressed, button->st->clicks);
  };
  rt->runFrame();
  // The raw pointer can be used after the next frame because the box is built in that frame too
  // and so keeps its state.
  state* st = rt->states.at(childId(kRootId, 0, Kind::kBox)).get();
  st->pressed = true;
  // The view consumes nothing in this test; the release that is due is what brings the second
  // pass.
  st->releaseLater.due = true;
  st->releaseLater.released = true;
  st->releaseLater.clicks = 1;
  rt->runFrame();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], std::make_pair(true, 0));
  EXPECT_EQ(seen[2], std::make_pair(false, 1));
  EXPECT_FALSE(st->releaseLater.due);
}

TEST_F(FrameTest, AFocusedElementThatIsNotBuiltLosesFocusOrReturnsItToItsOpener) {
  bool showField = true;
  uint64_t opener = 0, field = 0;
  build = [&](context& c) {
    opener = box(c)->Focusable()->id;
    if (showField) {
      c.setNextKey(Key("field"));
      field = box(c)->Focusable()->id;
    }
  };
  rt->runFrame();
  rt->focused = field;
  // Records where focus goes back to. When the field is no longer built, the frame moves focus to
  // the opener and removes this entry.
  rt->openers[field] = opener;
  showField = false;
  rt->runFrame();
  EXPECT_EQ(rt->focused, opener);
  EXPECT_TRUE(rt->openers.empty());

  showField = true;
  rt->runFrame();
  rt->focused = field;
  showField = false;
  rt->runFrame();
  // The earlier entry was used up and none was added, so there is no opener to return to and focus
  // becomes 0, no element.
  EXPECT_EQ(rt->focused, 0u);
}

TEST_F(FrameTest, APressedElementThatDisappearsEndsThePress) {
  struct ended {
    bool called = false;
    float x = 0, y = 0;
  };
  // The step is a plain function pointer, so its lambda cannot capture; the result has to go
  // through a static. It is reset below because a static keeps its value if the test is repeated
  // in one process.
  static ended last;
  last = {};
  rt->steps.endPress = [](engine& e, const inputHandler&, float x, float y) {
    last = {true, x, y};
    // Clears only the flag in the element's state. The engine's own `pressed` pointer is left
    // alone, so the null checked below comes from the frame itself.
    e.pressed->pressed = false;
  };
  bool show = true;
  build = [&](context& c) {
    box(c)->Height(50);
    if (show) box(c)->Height(40);
  };
  rt->runFrame();
  rt->pressed = rt->states.at(childId(kRootId, 1, Kind::kBox)).get();
  rt->pressed->pressed = true;
  rt->pointerX = 15;
  rt->pointerY = 60;
  show = false;
  rt->runFrame();
  EXPECT_TRUE(last.called);
  EXPECT_EQ(last.x, 15);
  EXPECT_EQ(last.y, 10);  // in the element's coordinates: it lay at y 50
  EXPECT_EQ(rt->pressed, nullptr);
  EXPECT_TRUE(rt->animating);
}

TEST_F(FrameTest, ClosingFromTheViewSkipsLayoutAndPaintAndClosesAfterTheFrame) {
  build = [&](context& c) {
    box(c);
    rt->close();
  };
  rt->runFrame();
  EXPECT_EQ(views, 1);
  EXPECT_EQ(host.presents, 0);
  EXPECT_TRUE(rt->closed);
  EXPECT_FALSE(rt->closing);
  EXPECT_EQ(rt->owner->rt, nullptr);
  ASSERT_EQ(host.afterTimers.size(), 1u);
  EXPECT_EQ(host.afterTimers[0], base::TimePoint{});
  EXPECT_EQ(host.repaintTimers.size(), 1u);
  EXPECT_TRUE(rt->states.empty());
  // A frame on a closed engine does not run the view, so the count stays at 1.
  rt->runFrame();
  EXPECT_EQ(views, 1);
}

TEST_F(FrameTest, CloseRunsTheCloseFunctionsOfElementLocalValues) {
  int closedValues = 0;
  build = [&](context& c) {
    node* n = box(c);
    // The state outlives the pass while the view runs again, so without this check each build
    // would add another close function and the count after closing could exceed 1.
    if (n->st->closes.empty())
      n->st->closes.push_back([&] {
        closedValues++;
        return base::Error();
      });
  };
  rt->runFrame();
  EXPECT_EQ(closedValues, 0);
  rt->close();
  EXPECT_EQ(closedValues, 1);
}

TEST_F(FrameTest, AFrameStartedInsideAFrameIsIgnored) {
  // The inner call has to return at once; otherwise the view would start itself again without end.
  build = [&](context&) { rt->runFrame(); };
  rt->runFrame();
  EXPECT_EQ(views, 1);
  EXPECT_EQ(rt->frame, 1u);
}

TEST_F(FrameTest, AZoomChangeInTheLastPassRereadsTheSizeAndAsksForAFrame) {
  build = [&](context&) {
    host.windowSize = {500, 300, 2};
    // Set in every pass, so the change is still open after the third, when no pass is left to take
    // it up. The frame then paints at the new width of 500 and asks the host for another frame.
    rt->zoomChanged = true;
  };
  rt->runFrame();
  EXPECT_EQ(rt->passes, 3);
  EXPECT_EQ(rt->painted[0], 500);
  EXPECT_EQ(host.frameRequests, 1);
}

TEST_F(FrameTest, TheMaximizeButtonIsSentOnlyWhenItChangesAndScaledByTheZoom) {
  build = [&](context& c) {
    box(c)->Height(10);
    box(c)->Height(20)->MaximizeButton();
  };
  rt->runFrame();
  rt->runFrame();
  // Two frames with the same rectangle leave one record.
  ASSERT_EQ(host.maximizeButtons.size(), 1u);
  EXPECT_EQ(host.maximizeButtons[0], (Rect{0, 10, 400, 20}));
  rt->contentZoom = 2;
  rt->runFrame();
  ASSERT_EQ(host.maximizeButtons.size(), 2u);
  // Laid out in a window of half the width, then scaled back to the window.
  EXPECT_EQ(host.maximizeButtons[1], (Rect{0, 20, 400, 40}));
}

TEST_F(FrameTest, RequestFrameAsksTheHostOnlyOutsideAFrame) {
  build = [&](context&) { rt->requestFrame(); };
  rt->runFrame();
  EXPECT_EQ(host.frameRequests, 0);
  // Raised by hand, so that the check below shows that a request passed on to the host clears it.
  rt->redraw = true;
  rt->requestFrame();
  EXPECT_EQ(host.frameRequests, 1);
  EXPECT_FALSE(rt->redraw);
}

TEST_F(FrameTest, ADelayedTicksTimeIsTheFramesTimeOnce) {
  std::vector<base::TimePoint> times;
  build = [&](context& c) { times.push_back(c.now); };
  base::TimePoint due = base::TimePoint{} + std::chrono::seconds(5);
  // Holds for one frame: the frame takes this time and puts the field back to the zero time point,
  // so the second frame reads another time.
  rt->frameAt = due;
  rt->runFrame();
  rt->runFrame();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0], due);
  EXPECT_NE(times[1], due);
  EXPECT_EQ(rt->frameAt, base::TimePoint{});
}

TEST_F(FrameTest, FocusLossReadByTheViewRepeatsThePass) {
  build = [&](context& c) {
    box(c)->Focusable();
    // Set in pass 0 only, so the repeated pass does not call for a third.
    if (rt->pass == 0) rt->leftRead = true;
  };
  rt->runFrame();
  rt->leftSaw = 77;  // the view saw focus on an element that lost it
  rt->focused = 0;
  rt->runFrame();
  EXPECT_EQ(rt->focusFrom, 0u);
  EXPECT_EQ(rt->passes, 2);
}

}  // namespace
}  // namespace orvo::ui
