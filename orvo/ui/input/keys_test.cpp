// platform::Key presses through scripted surface events on a headless host: the
// routing of chords to shortcuts, held keys, type-ahead, keyboard clicks and
// Tab order.

#include "orvo/ui/input/keys.h"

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
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

using namespace std::chrono_literals;

// Drives key handling end to end: a fixture builds three stacked focusable boxes, feeds surface
// events to the engine and checks what the next frames, or the engine's own lists, show. A chord
// pressed between frames waits in the engine until a frame routes it to the registrations of the
// frame before. Tests therefore run one frame first, which also fills in the element ids, then set
// focus, press and run again. Held keys, type-ahead and Tab act on the event itself and are
// checked without another frame.
class escapeHost : public frametest::recordingHost {
 public:
  void escape() override { escapes++; }
  int escapes = 0;
};

// A window with three focusable elements a, b, c; view code adds readers
// through `read`.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda is the build and runs anew in each frame, so values a test sets after SetUp, such
    // as skipTab or read, still take effect at the next runFrame.
    rt = frametest::testRuntime(
        [this](context& c) {
          c.root->bg = Color{};
          for (int i = 0; i < 3; i++) {
            node* n = c.newElement(Kind::kBox)->Height(20)->Focusable();
            if (i == skipTab) n->TabStop(false);
            if (i == modal) n->Modal();
            ids[i] = n->id;
            nodes[i] = n;
          }
          // Runs after the three boxes exist, so readers can use this build's nodes and elements
          // they add come below.
          if (read) read(c);
        },
        host);
    rt->clock = &clock;
  }

  bool key(platform::SurfaceEventKind kind, platform::Modifiers mods, platform::Key k,
           platform::Key physical = platform::KeyNone) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.Mods = mods;
    ev.Key = k;
    // A key given without a position counts as lying at its own place; only KeyNone for both
    // leaves the position unknown.
    ev.PhysicalKey = physical == platform::KeyNone ? k : physical;
    return rt->routeEvent(ev);
  }
  // The release ends the hold but leaves the queued chord, so a shortcut still sees it in the next
  // frame.
  void press(platform::Modifiers mods, platform::Key k) {
    key(platform::EventKeyDown, mods, k);
    key(platform::EventKeyUp, mods, k);
  }

  escapeHost host;
  std::unique_ptr<engine> rt;
  base::FakeClock clock;
  uint64_t ids[3] = {};
  node* nodes[3] = {};
  int skipTab = -1, modal = -1;
  std::function<void(context&)> read;
};

// With the first box focused, its registration wins over the window's. With the second focused, no
// element in the chain has the chord and it falls to the window.
TEST_F(Keys, ChordsReachTheFocusChainThenTheWindow) {
  std::vector<std::string> got;
  read = [&](context&) {
    if (shortcut(*nodes[0], platform::ModSuper, platform::KeyK)) got.push_back("element");
    if (windowShortcut(*rt, platform::ModSuper, platform::KeyK)) got.push_back("window");
  };
  rt->runFrame();
  rt->focused = ids[0];
  press(platform::ModSuper, platform::KeyK);
  rt->runFrame();
  rt->focused = ids[1];
  press(platform::ModSuper, platform::KeyK);
  rt->runFrame();
  EXPECT_EQ(got, (std::vector<std::string>{"element", "window"}));
}

TEST_F(Keys, TheLatestOverlayTakesTheChord) {
  rt->runFrame();
  // Serial 5 beats 3 although it is listed first, so the serial decides and not the position. The
  // entry with id 0 is the window's, which comes last.
  rt->regs = {{7, platform::ModSuper, platform::KeyK, /*overlay=*/true, 5},
              {9, platform::ModSuper, platform::KeyK, /*overlay=*/true, 3},
              {0, platform::ModSuper, platform::KeyK}};
  press(platform::ModSuper, platform::KeyK);
  // Routing is called directly, so the hand-written registrations are used before a build could
  // replace them.
  routeKeys(*rt);
  ASSERT_EQ(rt->delivered.size(), 1u);
  EXPECT_EQ(rt->delivered[0].id, 7u);
}

TEST_F(Keys, OneChordPerTakerAndFrameAndOneRetry) {
  std::vector<uint64_t> frames;
  bool registered = true;
  read = [&](context&) {
    if (registered && windowShortcut(*rt, platform::ModSuper, platform::KeyK))
      frames.push_back(rt->frame);
  };
  rt->runFrame();
  press(platform::ModSuper, platform::KeyK);
  press(platform::ModSuper, platform::KeyK);
  // The first chord goes out in the next frame. The second finds its taker busy, stays queued and
  // follows one frame later; the third frame shows that nothing is delivered twice.
  uint64_t first = rt->frame + 1;
  for (int i = 0; i < 3; i++) rt->runFrame();
  EXPECT_EQ(frames, (std::vector<uint64_t>{first, first + 1}));

  // A registration made first in the frame that saw the chord gets it once,
  // one frame later.
  registered = false;
  // This frame replaces the registrations with a set lacking the chord, so the coming press has no
  // taker when it is routed.
  rt->runFrame();
  frames.clear();
  press(platform::ModSuper, platform::KeyK);
  registered = true;
  // The next frame routes the chord in vain, but its build registers the shortcut and settleKeys
  // queues the retry, which the frame after that delivers.
  first = rt->frame + 2;
  for (int i = 0; i < 3; i++) rt->runFrame();
  EXPECT_EQ(frames, (std::vector<uint64_t>{first}));
}

TEST_F(Keys, EscapeWithoutATakerReachesTheHost) {
  rt->runFrame();
  press(platform::ModNone, platform::KeyEscape);
  rt->runFrame();
  EXPECT_EQ(host.escapes, 1);
}

TEST_F(Keys, ChordsWithoutALogicalKeyCountByPlace) {
  bool copied = false;
  read = [&](context&) {
    // The call stands before the ||, so every build makes it even once copied is true.
    copied = windowShortcut(*rt, platform::ModSuper, platform::KeyC) || copied;
  };
  rt->runFrame();
  key(platform::EventKeyDown, platform::ModSuper, platform::KeyNone, platform::KeyC);
  EXPECT_EQ(keysDown(*rt), (std::vector<platform::Key>{platform::KeyC}));
  // The release also carries no logical key; the position remembered at the press turns it back
  // into C, or the key would stay held.
  key(platform::EventKeyUp, platform::ModSuper, platform::KeyNone, platform::KeyC);
  EXPECT_TRUE(keysDown(*rt).empty());
  rt->runFrame();
  EXPECT_TRUE(copied);
}

TEST_F(Keys, HeldKeysKeepPressOrderWithoutModifierKeys) {
  rt->runFrame();
  key(platform::EventKeyDown, platform::ModNone, platform::KeyB);
  key(platform::EventKeyDown, platform::ModNone, platform::KeyA);
  // Modifier keys arrive as raw events, which never enter the held list.
  key(platform::EventRawKeyDown, platform::ModShift, platform::KeyNone);
  key(platform::EventKeyDown, platform::ModNone, platform::KeyB);  // a repeat changes nothing
  EXPECT_EQ(keysDown(*rt), (std::vector<platform::Key>{platform::KeyB, platform::KeyA}));
  EXPECT_TRUE(keyDown(*rt, platform::KeyA));
  platform::SurfaceEvent blur;
  blur.Kind = platform::EventBlur;
  rt->routeEvent(blur);
  EXPECT_TRUE(keysDown(*rt).empty());
}

TEST_F(Keys, EnterClicksAFocusedLinkAndSpaceDoesNot) {
  int clicks = 0;
  bool ring = false;
  read = [&](context&) {
    nodes[0]->role = kRoleLink;
    clicks += ui::clicks(*nodes[0]);
    ring = askFocusVisible(*nodes[0]);
  };
  rt->runFrame();
  rt->focused = ids[0];
  // keyClick turns Space down for a link, while Enter counts a click and makes the focus visible.
  press(platform::ModNone, platform::KeySpace);
  rt->runFrame();
  EXPECT_EQ(clicks, 0);
  press(platform::ModNone, platform::KeyEnter);
  rt->runFrame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(ring);
}

TEST_F(Keys, TypeAheadBuildsAPrefixWithinASecond) {
  struct Case {
    const char* name;
    std::vector<platform::Key> keys;
    base::Duration pause;  // before the last key
    std::string typed;
  };
  const Case cases[] = {
      {"quick", {platform::KeyA, platform::KeyB}, 999ms, "ab"},
      {"after a pause", {platform::KeyA, platform::KeyB}, 1000ms, "b"},
      {"leading space", {platform::KeySpace, platform::KeyA}, 0ms, "a"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new engine for each case drops the prefix typed in the one before.
    SetUp();
    rt->runFrame();
    rt->focused = ids[0];
    state& st = *rt->states.at(ids[0]);
    st.listKeys = true;
    for (size_t i = 0; i < k.keys.size(); i++) {
      // Only the gap before the last key varies: 999 ms keeps the prefix, while exactly 1000 ms
      // clears it. A space adds nothing to an empty prefix.
      if (i + 1 == k.keys.size()) clock.Advance(k.pause);
      press(platform::ModNone, k.keys[i]);
    }
    EXPECT_EQ(st.typed, k.typed);
  }
}

TEST_F(Keys, ContainerObserversSeeKeysOfFocusedDescendants) {
  std::vector<std::string> seen;
  node* inner = nullptr;
  read = [&](context& c) {
    node* outer = c.newElement(Kind::kBox)->Height(50)->Padding({10});
    outer->more().observeFn = [&](const InputEvent& ev) {
      seen.push_back(std::to_string(ev.Kind) + " " + std::to_string(ev.Key) + " at " +
                     std::to_string(int(ev.X)) + "," + std::to_string(int(ev.Y)));
    };
    c.Children(outer, [&] { inner = c.newElement(Kind::kBox)->Height(20)->Focusable(); });
  };
  rt->runFrame();
  rt->focused = inner->id;
  platform::SurfaceEvent move;
  move.Kind = platform::EventPointerMove;
  move.X = 15;
  move.Y = 75;  // the container starts at y 60, below the three elements
  rt->routeEvent(move);
  key(platform::EventKeyDown, platform::ModNone, platform::KeyA);
  // The single entry is the key press, kind 1, since moves are not observed. Y is 75 - 60 = 15,
  // the container's own coordinate.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 50 at 15,15"}));
}

TEST_F(Keys, TabCyclesThroughTheStops) {
  struct Case {
    const char* name;
    int skip, modal;
    uint64_t from;  // index into ids, or 3 for no focus
    bool backwards;
    int expect;
  };
  const Case cases[] = {
      {"forward from none", -1, -1, 3, false, 0}, {"backward from none", -1, -1, 3, true, 2},
      {"wraps forward", -1, -1, 2, false, 0},     {"wraps backward", -1, -1, 0, true, 2},
      {"skips a non-stop", 1, -1, 0, false, 2},   {"stays in the modal", -1, 1, 1, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    skipTab = k.skip;
    modal = k.modal;
    rt->runFrame();
    // Index 3 stands for no focus, which the engine stores as id 0.
    rt->focused = k.from < 3 ? ids[k.from] : 0;
    press(k.backwards ? platform::ModShift : platform::ModNone, platform::KeyTab);
    // Focus moves during the press, so no frame is needed. With box 1 skipped, Tab from 0 lands on
    // 2; with box 1 modal, it stays on 1.
    EXPECT_EQ(rt->focused, ids[k.expect]);
  }
}

}  // namespace
}  // namespace orvo::ui
