/*
 * Checks when element-local values are made, kept and closed as their elements come and go. The
 * views call Local on each build, and values of the closer type append their names to the
 * fixture's closed list, so the list shows which closes ran and in what order. Dropping an element
 * or closing the engine sets the closes off; the last test puts its own hooks between the drop and
 * the close.
 */
#include "orvo/ui/core/local_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"

namespace orvo::ui {
namespace {

// A value that records its closing.
struct closer {
  std::vector<std::string>* log = nullptr;
  std::string name;
  // Returning base::Error is what makes Local register a close for this type. Logging here and not
  // in a destructor keeps copies and moved temporaries out of the list.
  base::Error Close() {
    log->push_back(name);
    return base::Error();
  }
};

class LocalValues : public apitest::apiFixture {
 protected:
  std::vector<std::string> closed;
};

TEST_F(LocalValues, OneValuePerKeyMadeOnce) {
  int made = 0;
  view = [&](Context& ctx) {
    Element e = Box(ctx);
    int* a = Local<int>(e, "count", [&] {
      made++;
      return 1;
    });
    // The key and type match the value above, so this initialiser never runs and the same pointer
    // comes back.
    int* b = Local<int>(e, "count", [&] {
      made++;
      return 2;
    });
    EXPECT_EQ(a, b);
    (*a)++;
  };
  frame();
  frame();
  EXPECT_EQ(made, 1);
}

TEST_F(LocalValues, ClosedInReverseOrderAtTheEndOfTheFirstFrameWithoutTheElement) {
  bool show = true;
  view = [&](Context& ctx) {
    Box(ctx);
    if (!show) return;
    Element e = Box(ctx);
    Local<closer>(e, "first", [&] { return closer{&closed, "first"}; });
    Local<closer>(e, "second", [&] { return closer{&closed, "second"}; });
  };
  frame();
  show = false;
  frame();
  EXPECT_EQ(closed, (std::vector<std::string>{"second", "first"}));
  frame();
  EXPECT_EQ(closed.size(), 2u) << "never twice";
}

// The int overwrites the slot of key k, but the registered close holds its own shared reference,
// which keeps the first value alive until the element goes. The element is shown for one frame
// only: a further build would find an int under k, make another closer and register another close.
TEST_F(LocalValues, AReplacedValueStillClosesWithItsElement) {
  bool show = true;
  view = [&](Context& ctx) {
    if (!show) return;
    Element e = Box(ctx);
    Local<closer>(e, "k", [&] { return closer{&closed, "first"}; });
    int* n = Local<int>(e, "k", [] { return 5; });
    EXPECT_EQ(*n, 5);
  };
  frame();
  show = false;
  frame();
  EXPECT_EQ(closed, (std::vector<std::string>{"first"}));
}

TEST_F(LocalValues, NullPointersAreNotClosed) {
  bool show = true;
  view = [&](Context& ctx) {
    if (!show) return;
    Element e = Box(ctx);
    auto* held = Local<std::unique_ptr<closer>>(e, "held", [&] {
      return std::make_unique<closer>(closer{&closed, "held"});
    });
    auto* empty = Local<std::unique_ptr<closer>>(e, "empty", [&] {
      return std::make_unique<closer>(closer{&closed, "empty"});
    });
    // The close is already registered at this point, so the null test has to happen when it runs,
    // not when the value is made.
    empty->reset();
    EXPECT_NE(held->get(), nullptr);
  };
  frame();
  show = false;
  frame();
  EXPECT_EQ(closed, (std::vector<std::string>{"held"}));
}

TEST_F(LocalValues, ClosingTheWindowClosesEveryValueOnce) {
  view = [&](Context& ctx) {
    Local<closer>(Box(ctx), "a", [&] { return closer{&closed, "a"}; });
    Local<closer>(Box(ctx), "b", [&] { return closer{&closed, "b"}; });
  };
  frame();
  rt->close();
  // The values belong to two elements, and sorting leaves the order between elements open.
  std::sort(closed.begin(), closed.end());
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "b"}));
  rt->close();
  EXPECT_EQ(closed.size(), 2u);
}

}  // namespace
}  // namespace orvo::ui

namespace orvo::ui {
namespace {

// Stands in for the motion layer's exit transitions: it holds the closes
// of every dropped state until the engine closes.
std::vector<closeFn>* held = nullptr;
// Moving the functions out leaves emptied entries in the state's list, so it is cleared to keep
// them from being run as closes.
void holdAll(engine&, state& st) {
  for (closeFn& fn : st.closes) held->push_back(std::move(fn));
  st.closes.clear();
}
// Hands the held closes back to the engine, which runs them; the list is then cleared so that a
// second call adds nothing.
void releaseAll(engine& rt) {
  for (closeFn& fn : *held) rt.pendingCloses().push_back(std::move(fn));
  held->clear();
}

TEST_F(LocalValues, ValuesHeldForAnExitCloseFirstWhenTheWindowCloses) {
  std::vector<closeFn> holding;
  held = &holding;
  // Both hooks have to be in place before the frame that drops the element, or its close would run
  // at the end of that frame.
  rt->steps.holdCloses = &holdAll;
  rt->steps.releaseCloses = &releaseAll;
  bool leaving = true;
  view = [&](Context& ctx) {
    Local<closer>(Box(ctx), "stays", [&] { return closer{&closed, "stays"}; });
    if (leaving) Local<closer>(Box(ctx), "leaves", [&] { return closer{&closed, "leaves"}; });
  };
  frame();
  leaving = false;
  frame();
  EXPECT_TRUE(closed.empty()) << "still shown leaving";
  // Just the dropped element's close is held; the other one is still registered with its live
  // state.
  EXPECT_EQ(holding.size(), 1u);
  rt->close();
  EXPECT_EQ(closed, (std::vector<std::string>{"leaves", "stays"}));
  // The vector ends with this test, so the global must not go on pointing at it.
  held = nullptr;
}

}  // namespace
}  // namespace orvo::ui
