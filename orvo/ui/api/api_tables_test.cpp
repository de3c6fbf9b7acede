// The public requests of table views, toolbars and split views reach the
// element they are made on (what the layout then does with a column fit and
// a toolbar's overflow is the layout's own tests' business).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_extras.h"
#include "orvo/ui/list/list_state.h"

namespace orvo::ui {
namespace {

class Tables : public apitest::apiFixture {};

TEST_F(Tables, AColumnFitAndAToolbarReachTheirElement) {
  TableLayout table;
  std::vector<toolbarItem> overflow;
  int checked = 0;
  view = [&](Context& ctx) {
    std::vector<Element> cells;
    Element column = Column(ctx).Children([&] {
      for (int i = 0; i < 3; i++) cells.push_back(Box(ctx));
    });
    // A cell of another window does not count.
    cells.push_back(Element());
    column.FitColumn(&table, "size", cells);
    const tableFit* fit = column.node()->rare().colFit;
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->id, "size");
    EXPECT_EQ(fit->layout, &table);
    EXPECT_FALSE(fit->done);
    ASSERT_EQ(fit->cells.size(), 3u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(fit->cells[i], cells[i].node());

    Element bar = Row(ctx).Toolbar(&overflow);
    EXPECT_EQ(bar.node()->rare().overflow, &overflow);
    EXPECT_EQ(bar.Toolbar(nullptr).node()->rare().overflow, nullptr);
    checked++;
  };
  frame();
  EXPECT_EQ(checked, 1);
}

TEST_F(Tables, ASplitKeepsWhereItsDividerResetsTo) {
  struct {
    bool reset;
    std::optional<float> want;
  } frames[] = {{false, std::nullopt}, {true, 240.0f}, {false, 240.0f}};  // kept in its state
  for (const auto& f : frames) {
    std::optional<float> split, other;
    view = [&](Context& ctx) {
      Element s = Split(ctx);
      Element b = Box(ctx);
      if (f.reset) {
        s.SplitReset(240);
        b.SplitReset(240);
      }
      split = s.SplitResetPosition();
      other = b.SplitResetPosition();
    };
    frame();
    EXPECT_EQ(split, f.want) << f.reset;
    EXPECT_EQ(other, std::nullopt);
  }
}

}  // namespace
}  // namespace orvo::ui
