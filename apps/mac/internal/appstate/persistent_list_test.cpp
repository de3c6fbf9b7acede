#include "apps/mac/internal/appstate/persistent_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

namespace kuvo::appstate {
namespace {

using IntList = PersistentList<int>;

static_assert(std::random_access_iterator<IntList::Iterator>);
static_assert(std::ranges::random_access_range<const IntList>);

std::vector<int> contents(const IntList& list) { return {list.begin(), list.end()}; }

std::vector<int> upTo(int n) {
  std::vector<int> values(static_cast<size_t>(n));
  std::iota(values.begin(), values.end(), 0);
  return values;
}

// Counts how often an element is copied.
struct Counted {
  static inline int copies = 0;
  int value = 0;
  explicit Counted(int v) : value(v) {}
  Counted(const Counted& other) : value(other.value) { ++copies; }
  Counted(Counted&&) = default;
  Counted& operator=(const Counted& other) {
    value = other.value;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&&) = default;
};

// Sizes around every edge of the layout: the tail filling, the first leaf
// joining the tree, the root filling and growing a level, and a third level.
constexpr int kSizes[] = {0, 1, 31, 32, 33, 64, 65, 1055, 1056, 1057, 1088, 33825, 40000};

TEST(PersistentList, AppendedAndBuiltListsHoldTheSameElements) {
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    IntList pushed;
    for (int i = 0; i < n; ++i) pushed = pushed.PushBack(i);
    const IntList built(upTo(n));
    ASSERT_EQ(pushed.size(), static_cast<size_t>(n));
    EXPECT_EQ(pushed.empty(), n == 0);
    EXPECT_EQ(contents(pushed), upTo(n));
    EXPECT_EQ(contents(built), upTo(n));
    // A built list grows like an appended one.
    EXPECT_EQ(contents(built.PushBack(n)), upTo(n + 1));
    if (n > 0) {
      EXPECT_EQ(pushed.front(), 0);
      EXPECT_EQ(pushed.back(), n - 1);
      EXPECT_EQ(built[static_cast<size_t>(n / 2)], n / 2);
    }
  }
}

TEST(PersistentList, ChangesLeaveEarlierVersionsAsTheyWere) {
  for (int n : kSizes) {
    if (n == 0) continue;
    SCOPED_TRACE(n);
    const IntList before(upTo(n));
    const IntList appended = before.PushBack(-1);
    for (size_t at : {size_t{0}, static_cast<size_t>(n / 2), static_cast<size_t>(n - 1)}) {
      const IntList changed = appended.Set(at, -2);
      std::vector<int> want = upTo(n);
      want.push_back(-1);
      want[at] = -2;
      EXPECT_EQ(contents(changed), want);
    }
    const IntList prepended = appended.Prepend({-5, -4});
    std::vector<int> want = {-5, -4};
    for (int v : upTo(n)) want.push_back(v);
    want.push_back(-1);
    EXPECT_EQ(contents(prepended), want);
    EXPECT_EQ(contents(before), upTo(n));
    EXPECT_EQ(appended.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(appended.back(), -1);
  }
}

TEST(PersistentList, WorksWithRangeAlgorithms) {
  const IntList list(upTo(100));
  EXPECT_EQ(*std::ranges::find(list, 70), 70);
  EXPECT_TRUE(std::ranges::binary_search(list, 42));
  EXPECT_EQ(std::ranges::count_if(list, [](int v) { return v % 10 == 0; }), 10);
  EXPECT_EQ(list.end() - list.begin(), 100);
}

// Appending or replacing copies no element and a number of slots bounded by
// the tree's width and depth, whatever the list's length.
TEST(PersistentList, ChangesCopyOnlyWhatTheyTouch) {
  constexpr size_t kWidth = PersistentList<Counted>::kWidth;
  constexpr size_t kBound = kWidth * 5;  // tail plus four levels: over a million elements
  Counted::copies = 0;
  PersistentList<Counted> list;
  size_t total = 0;
  size_t most = 0;
  constexpr int kAppends = 100000;
  for (int i = 0; i < kAppends; ++i) {
    list = list.PushBack(Counted(i));
    total += list.CopiedSlots();
    most = std::max(most, list.CopiedSlots());
  }
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_LE(most, kBound);
  // On average about half a tail and a share of the occasional tree path.
  EXPECT_LE(total / kAppends, kWidth);

  for (size_t at : {size_t{0}, size_t{5000}, list.size() - 1}) {
    const PersistentList<Counted> changed = list.Set(at, Counted(-1));
    EXPECT_LE(changed.CopiedSlots(), kBound);
    EXPECT_EQ(changed[at].value, -1);
    EXPECT_EQ(list[at].value, static_cast<int>(at));
    // Every untouched element is the very same object.
    const size_t other = at == 0 ? 1 : 0;
    EXPECT_EQ(&changed[other], &list[other]);
  }
  EXPECT_EQ(Counted::copies, 0);
}

// Older pages go in front, one after another, between appends and
// replacements on either side of the first element there was; every version
// keeps its elements, and a page in front copies no element and costs about
// what appending it would, whatever the list's length.
TEST(PersistentList, PagesInFrontCostThePageNotTheList) {
  constexpr size_t kWidth = PersistentList<Counted>::kWidth;
  for (int n : {0, 1, 33, 40000}) {
    SCOPED_TRACE(n);
    Counted::copies = 0;
    PersistentList<Counted> list;
    for (int i = 0; i < n; ++i) list = list.PushBack(Counted(i));
    std::vector<int> want = upTo(n);
    std::vector<PersistentList<Counted>> versions;
    std::vector<std::vector<int>> wanted;
    for (int page = 1; page <= 40; ++page) {
      std::vector<Counted> items;
      std::vector<int> values;
      for (int i = 0; i < 50; ++i) {
        items.emplace_back(-(page * 100 + i));
        values.push_back(-(page * 100 + i));
      }
      const PersistentList<Counted> before = list;
      list = list.Prepend(std::move(items));
      want.insert(want.begin(), values.begin(), values.end());
      EXPECT_LE(list.CopiedSlots(), 50 * kWidth);
      if (!before.empty()) {
        EXPECT_EQ(&list[50], &before[0]) << "the old elements are shared";
      }
      if (page % 7 == 0) {
        list = list.Set(3, Counted(7));  // in the newest page
        want[3] = 7;
        list = list.Set(want.size() - 1, Counted(8));
        want.back() = 8;
        list = list.PushBack(Counted(9));
        want.push_back(9);
      }
      versions.push_back(list);
      wanted.push_back(want);
    }
    for (size_t v = 0; v < versions.size(); ++v) {
      std::vector<int> got;
      for (const Counted& c : versions[v]) got.push_back(c.value);
      EXPECT_EQ(got, wanted[v]) << "version " << v;
      EXPECT_EQ(versions[v].front().value, wanted[v].front());
      EXPECT_EQ(versions[v].back().value, wanted[v].back());
    }
    EXPECT_EQ(Counted::copies, 0);
  }
}

// Versions made by Set and PushBack tell the positions rewritten from what
// they share, in the tree, in the tail and in front; a shorter list, another
// front, or more changes than asked for, answer false.
TEST(PersistentList, ChangedSinceFindsTheRewrittenPositions) {
  const IntList big(upTo(40000));
  const IntList withFront = big.Prepend(upTo(100));
  struct change {
    const char* name;
    IntList earlier;
    std::vector<size_t> sets;  // positions rewritten, in order
    int added = 0;             // elements pushed after the rewrites
  } cases[] = {
      {"nothing", big, {}},
      {"the last element, in the tail", big, {39999}},
      {"the first element, deep in the tree", big, {0}},
      {"several leaves apart", big, {5, 31, 32, 20000, 39990}},
      {"in front and behind it", withFront, {3, 150}},
      {"the same position twice", big, {7, 7}},
      {"elements added", big, {}, 100},
      {"added to a short list", IntList(upTo(5)), {}, 40},
      {"rewritten and added", big, {39999, 5}, 3},
      {"rewritten, then added past a full tree", IntList(upTo(1056)), {3, 1050}, 40},
  };
  for (const change& c : cases) {
    SCOPED_TRACE(c.name);
    IntList later = c.earlier;
    for (size_t at : c.sets) later = later.Set(at, -1);
    for (int i = 0; i < c.added; i++) later = later.PushBack(i);
    std::vector<size_t> want = c.sets;
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    std::vector<size_t> changed = {99};
    ASSERT_TRUE(later.ChangedSince(c.earlier, 8, changed));
    EXPECT_EQ(changed, want);
    EXPECT_EQ(later.Shared(1).get(), c.earlier.Shared(1).get()) << "shared, not copied";
    for (size_t at : want) EXPECT_EQ(*later.Shared(at), -1);
  }

  std::vector<size_t> changed;
  EXPECT_FALSE(big.ChangedSince(big.PushBack(1), 8, changed)) << "a shorter list";
  EXPECT_FALSE(withFront.ChangedSince(big, 8, changed)) << "a page in front";
  EXPECT_FALSE(big.Prepend(upTo(100)).ChangedSince(withFront, 8, changed))
      << "the same values in front, put there apart";
  IntList many = big;
  for (size_t at = 0; at < 9; at++) many = many.Set(at * 1000, -1);
  EXPECT_FALSE(many.ChangedSince(big, 8, changed)) << "more changes than asked for";
  EXPECT_TRUE(many.ChangedSince(big, 9, changed));
  EXPECT_EQ(changed.size(), 9u);
  // Equal values are not the same elements: a list built apart differs
  // everywhere.
  EXPECT_FALSE(IntList(upTo(40000)).ChangedSince(big, 8, changed));
}

}  // namespace
}  // namespace kuvo::appstate
