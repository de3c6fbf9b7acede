// A drawn menu's open levels live in the engine's record of the open menu,
// which the pass that closes the menu lets go. These cases run in CI's
// AddressSanitizer stage: elements built after the menu closed in the same
// pass may still ask whether they are highlighted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/widgets/drawn_menu.h"
#include "orvo/ui/widgets/menu.h"
#include "orvo/ui/widgets/menu_engine.h"

namespace orvo::ui {
namespace {

class DrawnMenuLifetime : public apitest::apiFixture {
 protected:
  // The drawn item labelled label in the overlay, or null.
  static node* item(node* n, const std::string& label) {
    if (n == nullptr) return nullptr;
    if (n->role == RoleMenuItem && n->extra().label == label) return n;
    for (node* ch = n->first; ch != nullptr; ch = ch->next) {
      if (node* found = item(ch, label)) return found;
    }
    return nullptr;
  }
};

// The button sits below a 200-point box; a box built after it asks for its
// highlight in every pass, the one that closes the menu too.
TEST_F(DrawnMenuLifetime, AMenuClosedInAPassIsNotReadByALaterHighlightQuery) {
  enum class how { kEscape, kChoice };
  for (how closing : {how::kEscape, how::kChoice}) {
    SCOPED_TRACE(closing == how::kEscape ? "Escape" : "a choice");
    SetUp();
    int chosen = 0;
    std::vector<bool> asked;
    view = [&](Context& ctx) {
      Box(ctx).Height(200);
      Box(ctx).Height(30).PopoverMenuButton([&](Menu* m) {
        if (m->Item("Go").Chosen()) chosen++;
      });
      asked.push_back(Box(ctx).Height(10).Highlighted());
    };
    frame();
    click(5, 210);
    ASSERT_NE(menusOf(*rt).drawn, nullptr);
    if (closing == how::kEscape) {
      key(platform::KeyEscape);
    } else {
      node* go = item(rt->c.overlay, "Go");
      ASSERT_NE(go, nullptr);
      click(go->x + 2, go->y + 2);
      EXPECT_EQ(chosen, 1);
    }
    EXPECT_EQ(menusOf(*rt).drawn, nullptr);
    frame();
    for (bool on : asked) EXPECT_FALSE(on);
  }
}

}  // namespace
}  // namespace orvo::ui
