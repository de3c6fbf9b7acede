// Pointer input through scripted surface events on a headless host: hit
// chains, hover, press and release with click counting, drags and the end of
// a press. Time comes from a fake clock.

#include "orvo/ui/input/pointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

using namespace std::chrono_literals;
using platform::SurfaceEventKind;

// A card (0..400 x 0..100) holding a button (0..400 x 0..40) and, under it,
// a plain box (40..80); below the card a second element (100..140).
class Pointer : public frametest::frameFixture {
 protected:
  // Table tests call this again for each case. The flags, handlers and read callback below keep
  // their values across such a call, so a case has to set whatever an earlier case may have
  // changed.
  void SetUp() override {
    frameFixture::SetUp();
    rt->clock = &clock;
    // The flags and handlers are looked up while the tree is built, so a test that changes one
    // sees the effect at the next build and not before.
    build = [this](context& c) {
      card = box(c)->Height(100);
      if (cardDisabled) card->Disabled(true);
      if (cardHandler) card->more().inputFn = cardHandler;
      c.Children(card, [&] {
        button = box(c)->Height(40);
        if (buttonDisabled) button->Disabled(true);
        if (buttonPassThrough) button->PassThrough();
        if (buttonHandler) button->more().inputFn = buttonHandler;
        plain = box(c)->Height(40);
      });
      other = box(c)->Height(40);
      // Runs last, when all four node pointers belong to the current build, so the queries in it
      // can use any of them.
      if (read) read(c);
    };
  }

  // Routes one event and runs no frame. Tests call runFrame themselves, which lets them put
  // several events between two frames.
  bool send(SurfaceEventKind kind, float x, float y, int button = 0, int count = 1) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Button = button;
    ev.Clicks = count;
    return rt->routeEvent(ev);
  }
  // Press and release both arrive before the next frame. The count is the platform's own and may
  // differ from the one the element is given.
  void click(float x, float y, int count = 1, int button = 0) {
    send(platform::EventPointerDown, x, y, button, count);
    send(platform::EventPointerUp, x, y, button, count);
  }

  base::FakeClock clock;
  // Assigned by each build, so these are null until the first frame has run.
  node* card = nullptr;
  node* button = nullptr;
  node* plain = nullptr;
  node* other = nullptr;
  bool cardDisabled = false, buttonDisabled = false, buttonPassThrough = false;
  inputHandler buttonHandler, cardHandler;
  std::function<void(context&)> read;
};

TEST_F(Pointer, ClicksReachTheInnermostEnabledPressTarget) {
  // y picks the spot: 10 lies on the button (0..40), 60 on the plain box (40..80). The last two
  // fields are the expected clicks.
  struct Case {
    const char* name;
    float y;
    bool buttonOff, cardOff, passThrough, offWhileReading;
    bool buttonClick, cardClick;
  };
  // A disabled button and a pass-through one differ: the first swallows the press, so the card
  // gets no click either, while the second lets it through to the card.
  const Case cases[] = {
      {"inner button", 10, false, false, false, false, true, false},
      {"card around it", 60, false, false, false, false, false, true},
      {"disabled button in a card", 10, true, false, false, false, false, false},
      {"pass-through button", 10, false, false, true, false, false, true},
      {"ancestor disabled in the reading pass", 10, false, false, false, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    buttonDisabled = k.buttonOff;
    buttonPassThrough = k.passThrough;
    bool buttonClicked = false, cardClicked = false, hovered = false, pressed = false;
    read = [&](context&) {
      // Disables the card after the button inside it was built but before the queries below run,
      // so they have to notice an ancestor that changed late in the same pass.
      if (k.offWhileReading && views > 1) card->Disabled(true);
      // The query stands left of || so that it still runs once the flag is set. The flag latches
      // because one frame can take several passes, and a later pass would overwrite a click seen
      // in an earlier one.
      buttonClicked = clicked(*button) || buttonClicked;
      cardClicked = clicked(*card) || cardClicked;
      hovered = askHovered(*button) || hovered;
      pressed = askPressed(*button) || pressed;
    };
    // Builds the elements first, so that the press has something to hit.
    rt->runFrame();
    send(platform::EventPointerDown, 5, k.y);
    rt->runFrame();
    // Taken before the release, while the press is still held.
    bool pressedWhileHeld = pressed;
    send(platform::EventPointerUp, 5, k.y);
    rt->runFrame();
    EXPECT_EQ(buttonClicked, k.buttonClick);
    EXPECT_EQ(cardClicked, k.cardClick);
    if (k.offWhileReading) {
      EXPECT_FALSE(hovered);
      EXPECT_FALSE(pressedWhileHeld);
    }
  }
}

TEST_F(Pointer, ClickCountsRestartOnAnotherElement) {
  std::vector<int> counts;
  // Returning false refuses the press, so it is counted here and still goes on to click handling.
  buttonHandler = [&](const InputEvent& ev) {
    if (ev.Kind == InputPointerDown) counts.push_back(ev.Clicks);
    return false;
  };
  int doubles = 0;
  read = [&](context&) {
    clicked(*button);
    clicked(*other);
    if (askDoubleClicked(*button)) doubles++;
  };
  rt->runFrame();
  // The platform counts 1 then 2, but the second press lands elsewhere.
  click(5, 110, 1);
  // The platform says 2, but the press before it hit the other element, so the button's own count
  // starts again at 1. The platform's 3 and 4 then become 2 and 3.
  click(5, 10, 2);
  rt->runFrame();
  ASSERT_EQ(counts, (std::vector<int>{1}));
  EXPECT_EQ(doubles, 0);
  // A second and a third press on the button: counts 2 and 3.
  click(5, 10, 3);
  rt->runFrame();
  EXPECT_EQ(doubles, 1);
  click(5, 10, 4);
  rt->runFrame();
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
  // Still one: a third press in a row is not a second double click.
  EXPECT_EQ(doubles, 1);
}

TEST_F(Pointer, ReleaseOutsideGivesNoClick) {
  bool buttonClicked = false, pressed = true, cardHovered = false, otherHovered = true;
  read = [&](context&) {
    buttonClicked = clicked(*button) || buttonClicked;
    // These three are overwritten on each pass, so after a frame they hold its last answer. Only
    // the click latches, since it must not show up at any point.
    pressed = askPressed(*button);
    cardHovered = askHovered(*card);
    otherHovered = askHovered(*other);
  };
  rt->runFrame();
  send(platform::EventPointerDown, 5, 10);
  rt->runFrame();
  EXPECT_TRUE(pressed);
  // Onto the card outside the button: the card was in the chain at the
  // press and contains the pointer; the other element was not.
  send(platform::EventPointerMove, 5, 60);
  rt->runFrame();
  EXPECT_FALSE(pressed);
  EXPECT_TRUE(cardHovered);
  send(platform::EventPointerMove, 5, 110);
  rt->runFrame();
  // Neither element is hovered during the press: the card is in the frozen chain but no longer
  // under the pointer, and the other element is under the pointer but not in the chain.
  EXPECT_FALSE(cardHovered);
  EXPECT_FALSE(otherHovered);
  send(platform::EventPointerUp, 5, 110);
  rt->runFrame();
  EXPECT_FALSE(buttonClicked);
  // The release recomputes the chain at y 110, which lies in the other element (100..140).
  EXPECT_TRUE(otherHovered);
}

TEST_F(Pointer, DragMovedWithItsReleaseEndsOnePassLater) {
  std::vector<std::string> seen;
  read = [&](context&) {
    auto [dx, dy, dragging] = askDragged(*button);
    if (dragging && (dx != 0 || dy != 0)) seen.push_back("dragged " + std::to_string(int(dx)));
    auto [vx, vy, ended] = askDragEnded(*button);
    if (ended) seen.push_back("ended");
  };
  rt->runFrame();
  send(platform::EventPointerDown, 5, 10);
  clock.Advance(10ms);
  send(platform::EventPointerMove, 25, 10);
  send(platform::EventPointerUp, 25, 10);
  seen.clear();
  rt->runFrame();
  // Move and release both came before this frame. The first pass reports 25 - 5 = 20 points; the
  // end follows in a further pass of the same runFrame, without the distance being reported again.
  EXPECT_EQ(seen, (std::vector<std::string>{"dragged 20", "ended"}));
  EXPECT_GE(rt->passes, 2);
}

TEST_F(Pointer, DragVelocityFadesAfterFiftyMilliseconds) {
  struct Case {
    base::Duration wait;
    bool moving;
  };
  // The limit is inclusive: a velocity read 50 ms after the last move still counts, one read at 51
  // ms is zero.
  for (const Case& k : {Case{50ms, true}, Case{51ms, false}}) {
    SetUp();
    std::pair<float, float> v{0, 0};
    read = [&](context&) { v = askDragVelocity(*button); };
    rt->runFrame();
    send(platform::EventPointerDown, 5, 10);
    clock.Advance(10ms);
    send(platform::EventPointerMove, 15, 10);
    // No event is sent during the wait, so age alone decides whether the velocity is still
    // reported.
    clock.Advance(k.wait);
    rt->runFrame();
    // 10 points in 10 ms while fresh.
    EXPECT_FLOAT_EQ(v.first, k.moving ? 1000 : 0) << k.wait.count();
  }
}

TEST_F(Pointer, EndedPressesReachTheRawHandler) {
  std::vector<std::string> events;
  buttonHandler = [&](const InputEvent& ev) {
    events.push_back(std::to_string(ev.Kind) + "@" + std::to_string(int(ev.X)));
    return true;
  };
  rt->runFrame();
  // Without a press, moves go to the hovered handler with button -1.
  send(platform::EventPointerDown, 5, 10);
  send(platform::EventPointerMove, 7, 10);
  send(platform::EventBlur, 0, 0);
  // 8 is a move, 6 a press and 7 a release. The press at a new place first brings a move to 5. The
  // blur ends the press with a release at 7, the last pointer position, not at the 0 carried by
  // the blur event.
  EXPECT_EQ(events, (std::vector<std::string>{"8@5", "6@5", "8@7", "7@7"}));
  EXPECT_EQ(rt->pressed, nullptr);
  // The engine and the element's state each record the press, and both have to let go of it.
  EXPECT_FALSE(rt->states.at(button->id)->pressed);
}

TEST_F(Pointer, ARefusedPressFallsToPressHandling) {
  struct Case {
    bool takes;
    bool clicked;
  };
  for (const Case& k : {Case{false, true}, Case{true, false}}) {
    SetUp();
    // The card's handler is the raw target; taking the press keeps it from
    // the button inside.
    cardHandler = [&](const InputEvent&) { return k.takes; };
    bool buttonClicked = false;
    // Replaces the callback of the previous case, which refers to that iteration's locals; this
    // has to happen before the next frame runs it.
    read = [&](context&) { buttonClicked = clicked(*button) || buttonClicked; };
    rt->runFrame();
    click(5, 10);
    rt->runFrame();
    EXPECT_EQ(buttonClicked, k.clicked) << k.takes;
  }
}

TEST_F(Pointer, ObserversSeePressesOutermostFirst) {
  std::vector<std::string> seen;
  read = [&](context&) {
    // Set again on each build, like the rest of the node. The observer is called after read has
    // returned, which works because seen belongs to the test body.
    card->more().observeFn = [&](const InputEvent& ev) {
      seen.push_back("card " + std::to_string(ev.Kind));
    };
    button->more().observeFn = [&](const InputEvent& ev) {
      seen.push_back("button " + std::to_string(ev.Kind));
    };
  };
  rt->runFrame();
  click(5, 10);
  // The release goes from the card inwards too, in the same order as the press.
  EXPECT_EQ(seen, (std::vector<std::string>{"card 6", "button 6", "card 7", "button 7"}));
}

TEST_F(Pointer, ReleaseDuringPressHandlingIsReplayedAfterIt) {
  std::vector<int> kinds;
  buttonHandler = [&](const InputEvent& ev) {
    kinds.push_back(ev.Kind);
    // A nested loop inside the handler delivers the release.
    if (ev.Kind == InputPointerDown) send(platform::EventPointerUp, 5, 10);
    return true;
  };
  rt->runFrame();
  // Brings the pointer to the spot beforehand, so that the move a press at a new place would cause
  // is already recorded and then cleared.
  send(platform::EventPointerMove, 5, 10);
  kinds.clear();
  send(platform::EventPointerDown, 5, 10);
  EXPECT_EQ(kinds, (std::vector<int>{InputPointerDown, InputPointerUp}));
  // The release has been used up by now, so a press left here would have nothing to end it.
  EXPECT_EQ(rt->pressed, nullptr);
}

TEST_F(Pointer, MotionRequestsFramesOnlyForReaders) {
  struct Case {
    const char* name;
    // Receives the button while the tree is being read. The query's answer is dropped; asking is
    // what makes the element a reader of hover or of the pointer.
    void (*mark)(node& n);
    bool frames;
  };
  const Case cases[] = {
      {"inert content", [](node&) {}, false},
      {"hover reader", [](node& n) { askHovered(n); }, true},
      {"pointer reader", [](node& n) { askPointerPosition(n); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    read = [&](context&) { k.mark(*button); };
    rt->runFrame();
    // Parks the pointer on the plain box before the baseline is taken, so that the next move
    // enters the button and the one after it moves within it.
    send(platform::EventPointerMove, 5, 60);
    int before = host.frameRequests;
    send(platform::EventPointerMove, 5, 10);
    send(platform::EventPointerMove, 6, 11);
    // Checks only whether requests were made, not how many the two moves caused.
    EXPECT_EQ(host.frameRequests > before, k.frames);
  }
}

}  // namespace
}  // namespace orvo::ui
