/*
 * Gives layout tests a runtime without a window: text is measured by the test engine, held in sys
 * and lent to rt by raw pointer. A test calls begin, builds nodes, then layout.
 */
#include "orvo/ui/layout_test_support.h"

#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"

namespace orvo::ui {

layoutHarness::layoutHarness()
    : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
  rt.text = sys.get();
}

layoutHarness::~layoutHarness() = default;

// Layout later uses the size given here, so begin comes first.
void layoutHarness::begin(float w, float h) {
  rt.frame++;
  rt.pass = 0;
  c.reset(base::TimePoint{}, w, h);
}

void layoutHarness::layout() { layoutTree(*c.root, c.w, c.h); }

node* layoutHarness::box() { return c.newElement(Kind::kBox); }

node* layoutHarness::text(std::string_view s) {
  node* n = c.newElement(Kind::kText);
  n->text = s;
  return n;
}

node* layoutHarness::children(node* n, const std::function<void()>& fn) { return c.Children(n, fn); }

}  // namespace orvo::ui
