// Actions registered while building (OnClick, OnChange, OnSubmit and the
// shortcut forms), driven by scripted input on a headless host.

#include "orvo/ui/input/actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

class Actions : public apitest::apiFixture {
 protected:
  void chord(platform::Modifiers mods, platform::Key key) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = ev.PhysicalKey = key;
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
  }
};

TEST_F(Actions, ClickAndShortcutActionsRunOnlyOnEnabledElements) {
  struct Case {
    const char* name;
    bool disableSelf, disableAncestor;
    int runs;
  };
  const Case cases[] = {
      {"enabled", false, false, 1},
      {"disabled", true, false, 0},
      {"under a disabled ancestor", false, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    int clicks = 0, shortcuts = 0, cardClicks = 0;
    uint64_t id = 0;
    view = [&](Context& ctx) {
      Element card = Box(ctx).Disabled(k.disableAncestor).OnClick([&] { cardClicks++; });
      card.Children([&] {
        Element b = Box(ctx).Focusable().Disabled(k.disableSelf);
        b.OnClick([&] { clicks++; });
        b.OnShortcut(platform::ModSuper, platform::KeyK, [&] { shortcuts++; });
        id = b.ID();
      });
    };
    frame();
    rt->focused = id;
    stateOf(id)->clicks = 1;
    chord(platform::ModSuper, platform::KeyK);
    frame();
    frame();
    EXPECT_EQ(clicks, k.runs);
    EXPECT_EQ(shortcuts, k.runs);
    EXPECT_EQ(cardClicks, 0) << "the card's click action never sees its child's click";
  }
}

TEST_F(Actions, EveryNoticeActionRunsOncePerNotice) {
  struct Case {
    const char* name;
    bool submit;
  };
  const Case cases[] = {{"change", false}, {"submit", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    int first = 0, second = 0, other = 0;
    bool raise = false;
    view = [&](Context& ctx) {
      Element e = Box(ctx);
      if (k.submit) {
        e.OnSubmit([&] { first++; }).OnSubmit([&] { second++; }).OnChange([&] { other++; });
      } else {
        e.OnChange([&] { first++; }).OnChange([&] { second++; }).OnSubmit([&] { other++; });
      }
      if (!raise) return;
      raise = false;
      if (k.submit) {
        raiseSubmit(*e.node()->st);
      } else {
        raiseChange(*e.node()->st);
      }
    };
    frame();
    raise = true;
    frame();
    frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(other, 0);
  }
}

TEST_F(Actions, ContextShortcutAtTheRootIsTheWindows) {
  std::vector<std::string> ran;
  uint64_t inner = 0;
  view = [&](Context& ctx) {
    ctx.OnShortcut(platform::ModSuper, platform::KeyK, [&] { ran.push_back("window"); });
    Element box = Box(ctx).Focusable();
    inner = box.ID();
    box.Children([&] {
      ctx.OnShortcut(platform::ModSuper, platform::KeyJ, [&] { ran.push_back("element"); });
    });
  };
  frame();
  chord(platform::ModSuper, platform::KeyK);
  chord(platform::ModSuper, platform::KeyJ);
  frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"window"})) << "J belongs to an unfocused element";
  rt->focused = inner;
  chord(platform::ModSuper, platform::KeyJ);
  frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"window", "element"}));
}

TEST_F(Actions, WindowShortcutOutsideAnOpenModalIsIgnored) {
  std::vector<std::string> ran;
  bool open = true;
  view = [&](Context& ctx) {
    ctx.OnWindowShortcut(platform::ModSuper, platform::KeyK, [&] { ran.push_back("outside"); });
    if (!open) return;
    Box(ctx).Modal().Children([&] {
      ctx.OnWindowShortcut(platform::ModSuper, platform::KeyL, [&] { ran.push_back("inside"); });
    });
  };
  frame();
  frame();  // the modal is committed
  chord(platform::ModSuper, platform::KeyK);
  chord(platform::ModSuper, platform::KeyL);
  frame();
  frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"inside"}));
  open = false;
  frame();
  frame();
  chord(platform::ModSuper, platform::KeyK);
  frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"inside", "outside"}));
}

}  // namespace
}  // namespace orvo::ui
