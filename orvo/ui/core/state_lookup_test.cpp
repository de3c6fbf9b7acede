#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/std_log.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

TEST(StateLookup, FindsTheSameStateAgainAndReportsDuplicatesInOnePass) {
  engine rt;
  rt.frame = 3;
  auto [first, dup1] = rt.lookState(42);
  EXPECT_FALSE(dup1);
  EXPECT_EQ(first->id, 42u);
  EXPECT_EQ(first->born, 3u);
  EXPECT_EQ(first->rt, &rt);
  auto [again, dup2] = rt.lookState(42);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(dup2);
  EXPECT_EQ(rt.lookedSeenOf(*again), 3u);
  rt.pass = 1;
  first->dragValue = 5;
  first->accepts = [](const std::any&) { return true; };
  rt.holdDragOffer(*first);
  auto [next, dup3] = rt.lookState(42);
  EXPECT_FALSE(dup3);
  EXPECT_EQ(rt.slotEntry(*next)->lookedPass, 0);
  EXPECT_TRUE(rt.builtInPass(*next));
  EXPECT_FALSE(next->dragValue.has_value());
  EXPECT_FALSE(next->accepts);
}

TEST(StateLookup, PrunesStatesBuiltOnlyInAnEarlierPass) {
  engine rt;
  rt.frame = 1;
  rt.lookState(10);
  rt.lookState(20);
  rt.pass = 1;
  rt.lookState(20);
  rt.prune();
  EXPECT_FALSE(rt.states.contains(10));
  EXPECT_TRUE(rt.states.contains(20));
  rt.frame = 2;
  rt.pass = 0;
  rt.prune();
  EXPECT_TRUE(rt.states.empty());
}

TEST(StateLookup, ReusedStatesStartClearAndHandOverTheirCloses) {
  engine rt;
  rt.frame = 1;
  state* old = rt.lookState(10).first;
  old->x = 12;
  old->scope = 99;
  old->closes.push_back([] { return base::Error(); });
  rt.frame = 2;
  rt.prune();
  EXPECT_EQ(rt.pendingCloses().size(), 1u);
  ASSERT_EQ(rt.free.size(), 1u);
  auto [reused, duplicate] = rt.lookState(77);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(reused, old);  // the record came back from the free list
  EXPECT_EQ(reused->id, 77u);
  EXPECT_EQ(reused->born, 2u);
  EXPECT_EQ(reused->x, 0);
  EXPECT_EQ(reused->scope, 0u);
  EXPECT_TRUE(reused->closes.empty());
  EXPECT_TRUE(rt.free.empty());
}

TEST(StateLookup, FreeListKeepsAtMost256) {
  engine rt;
  rt.frame = 1;
  for (uint64_t id = 1; id <= 300; id++) rt.lookState(id);
  rt.frame = 2;
  rt.prune();
  EXPECT_TRUE(rt.states.empty());
  EXPECT_EQ(rt.free.size(), kMaxFreeStates);
}

TEST(StateLookup, PruningForgetsEngineReferencesToDroppedStates) {
  engine rt;
  rt.frame = 1;
  rt.scrollDrag = rt.lookState(1).first;
  rt.endedPress = rt.lookState(2).first;
  rt.frame = 2;
  rt.lookState(2);
  rt.prune();
  EXPECT_EQ(rt.scrollDrag, nullptr);
  EXPECT_NE(rt.endedPress, nullptr);
}

TEST(StateLookup, RouterKeepsPagesAndTheirContentAlive) {
  engine rt;
  rt.frame = 1;
  rt.lookState(100);                    // a kept router page
  rt.lookState(200).first->page = 100;  // content inside it
  rt.lookState(300).first->page = 999;  // content of a page that is gone
  rt.kept.insert(100);
  rt.frame = 2;
  rt.prune();
  EXPECT_TRUE(rt.states.contains(100));
  EXPECT_TRUE(rt.states.contains(200));
  EXPECT_FALSE(rt.states.contains(300));
}

TEST(StateLookup, DuplicateKeyIsReportedOncePerId) {
  std::string logged;
  base::WriteFunc previous = base::SetLogOutput([&](std::string_view line) { logged += line; });
  engine rt;
  rt.duplicateKey(5, Key("row"));
  rt.duplicateKey(5, Key("row"));
  rt.duplicateKey(6, Key(3));
  base::SetLogOutput(previous);
  EXPECT_NE(logged.find("ui: two elements under one parent have the key \"row\", and share one "
                        "state: give each a "
                        "key of its own"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("\"row\"", logged.find("\"row\"") + 1), std::string::npos);
  EXPECT_NE(logged.find("the key 3,"), std::string::npos);
}

// A build of the window's elements: the root's children, each a group of
// `rows` rows with a text in every other one, keyed before they are made,
// after (Element.Key) or not at all.
enum class keying { kNone, kBefore, kAfter };
struct shape {
  const char* name;
  int groups;
  int rows;
  keying keys;
};

// Makes an element of kind under the current parent, keyed as asked.
node* keyedElement(context& c, keying keys, int key, Kind kind) {
  if (keys == keying::kBefore) c.setNextKey(Key(key));
  node* n = c.newElement(kind);
  if (keys == keying::kAfter) c.Key(n, Key(key));
  return n;
}

// Builds one frame of the shape (a single pass) and returns the elements
// built, the root included.
int buildFrame(engine& rt, const shape& s) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(base::TimePoint{}, 800, 600);
  int built = 1;
  for (int g = 0; g < s.groups; g++) {
    node* group = keyedElement(rt.c, s.keys, g, Kind::kBox);
    built++;
    rt.c.Children(group, [&] {
      for (int r = 0; r < s.rows; r++) {
        keyedElement(rt.c, s.keys, r, r % 2 == 0 ? Kind::kBox : Kind::kText);
        built++;
      }
    });
  }
  rt.prune();
  rt.c.finish(/*exitsBuilt=*/false);
  return built;
}

TEST(StateSlots, SteadyFramesFindEveryStateThroughItsSlotWhateverTheSize) {
  const shape shapes[] = {
      {"10 flat", 10, 0, keying::kNone},
      {"10 x 10 keyed", 10, 9, keying::kBefore},
      {"100 x 100 unkeyed", 100, 99, keying::kNone},
      {"100 x 100 keyed", 100, 99, keying::kBefore},
      {"100 x 100 keyed once made", 100, 99, keying::kAfter},
  };
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    engine rt;
    buildFrame(rt, s);  // every state made
    buildFrame(rt, s);
    auto before = rt.lookups;
    int built = buildFrame(rt, s);
    EXPECT_EQ(rt.lookups.hinted - before.hinted, static_cast<uint64_t>(built));
    EXPECT_EQ(rt.lookups.hashed - before.hashed, 0u);
    // An element keyed once made has had a state under its unkeyed id for
    // the moment in between, the same in every frame.
    uint64_t transient = s.keys == keying::kAfter ? static_cast<uint64_t>(built - 1) : 0;
    EXPECT_EQ(rt.lookups.made - before.made, transient);
    EXPECT_EQ(rt.states.size(), static_cast<size_t>(built));
    EXPECT_EQ(rt.slots.size() - rt.freeSlots.size(), static_cast<size_t>(built));
    // Dense: the only spare slot is the one a transient state takes in turn.
    EXPECT_LE(rt.slots.size(), static_cast<size_t>(built) + (transient > 0 ? 1 : 0));
  }
}

// The keys of the rows built under one group, frame after frame.
std::map<std::string, state*> buildRows(engine& rt, const std::vector<std::string>& keys) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(base::TimePoint{}, 800, 600);
  std::map<std::string, state*> found;
  node* group = rt.c.newElement(Kind::kBox);
  rt.c.Children(group, [&] {
    for (const std::string& key : keys) {
      rt.c.setNextKey(Key(key));
      node* row = rt.c.newElement(Kind::kBox);
      EXPECT_EQ(row->st->id, row->id) << key;
      found[key] = row->st;
      // A child whose id follows from its row's.
      rt.c.Children(row, [&] { EXPECT_EQ(rt.c.newElement(Kind::kText)->st->rt, &rt); });
    }
  });
  rt.prune();
  rt.c.finish(/*exitsBuilt=*/false);
  return found;
}

TEST(StateSlots, KeyedRowsKeepTheirStatesThroughInsertsRemovalsAndMoves) {
  struct step {
    const char* name;
    std::vector<std::string> keys;
    uint64_t mostHashed;  // lookups that missed their hint
    uint64_t made;
  };
  std::vector<std::string> rows;
  for (int i = 0; i < 200; i++) rows.push_back("row" + std::to_string(i));
  auto with = [&](auto change) {
    std::vector<std::string> keys = rows;
    change(keys);
    return keys;
  };
  const step steps[] = {
      {"the same rows", rows, 0, 0},
      {"one inserted first", with([](auto& k) { k.insert(k.begin(), "new"); }), 1,
       2},  // the row and its text
      {"the same rows again", rows, 1, 0},
      {"one removed in the middle", with([](auto& k) { k.erase(k.begin() + 100); }), 1, 0},
      {"the same rows again", rows, 1, 2},
      {"two swapped", with([](auto& k) { std::swap(k[10], k[11]); }), 3, 0},
      {"none", {}, 0, 0},
      {"all back after a frame without them", rows, 1, 400},
  };
  engine rt;
  std::map<std::string, state*> last = buildRows(rt, rows);
  buildRows(rt, rows);
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    auto before = rt.lookups;
    std::map<std::string, state*> now = buildRows(rt, s.keys);
    EXPECT_LE(rt.lookups.hashed - before.hashed, s.mostHashed);
    EXPECT_EQ(rt.lookups.made - before.made, s.made);
    // A row built in the frame before keeps its state; every state is its own.
    for (const auto& [key, st] : now) {
      EXPECT_EQ(st->id, keyedId(rt.c.root->first->id, Key(key))) << key;
      if (last.contains(key)) {
        EXPECT_EQ(st, last.at(key)) << key;
      }
    }
    last = std::move(now);
  }
}

TEST(StateSlots, AFreedSlotNeverHandsTheNextElementAnotherElementsState) {
  // Frames of a single child under the root: its slot is freed by pruning
  // and taken by the next new id while the root's link still names it.
  const std::vector<std::vector<std::string>> frames = {{"a"},      {},         {"x"}, {"a"},
                                                        {"a", "x"}, {"x", "a"}, {"x"}, {"a"}};
  engine rt;
  for (size_t f = 0; f < frames.size(); f++) {
    SCOPED_TRACE(f);
    rt.frame++;
    rt.pass = 0;
    rt.c.reset(base::TimePoint{}, 800, 600);
    for (const std::string& key : frames[f]) {
      rt.c.setNextKey(Key(key));
      node* n = rt.c.newElement(Kind::kBox);
      EXPECT_EQ(n->st->id, n->id) << key;
      bool builtBefore = f > 0 && std::ranges::find(frames[f - 1], key) != frames[f - 1].end();
      EXPECT_EQ(n->st->born != rt.frame, builtBefore) << key;
    }
    rt.prune();
    rt.c.finish(/*exitsBuilt=*/false);
    EXPECT_EQ(rt.states.size(), frames[f].size() + 1);
    EXPECT_EQ(rt.slots.size() - rt.freeSlots.size(), rt.states.size());
  }
}

TEST(StateSlots, StatesPutInTheMapByHandArePrunedOrSlottedLikeTheOthers) {
  engine rt;
  rt.frame = 1;
  rt.lookState(1);
  for (uint64_t id : {2, 3}) {
    auto st = std::make_unique<state>();
    st->id = id;
    rt.states[id] = std::move(st);
  }
  state* built = rt.lookState(2).first;  // found by its id, then slotted
  EXPECT_NE(built->slot, kNoSlot);
  EXPECT_EQ(rt.lookState(1, built->slot).first->id, 1u);  // a wrong hint is only a hint
  // 3 is never built: it has no slot, and pruning still finds it.
  rt.frame = 2;
  rt.lookState(1);
  rt.prune();
  EXPECT_TRUE(rt.states.contains(1));
  EXPECT_FALSE(rt.states.contains(2));
  EXPECT_FALSE(rt.states.contains(3));
  EXPECT_EQ(rt.slots.size() - rt.freeSlots.size(), 1u);
}

TEST(StateSlots, TheTableShrinksWithTheStatesAndKeepsThem) {
  engine rt;
  const shape many{"100 x 100", 100, 99, keying::kBefore};
  const shape few{"10 x 10", 10, 9, keying::kBefore};
  buildFrame(rt, many);
  buildFrame(rt, many);
  ASSERT_EQ(rt.slots.size(), 10001u);
  int built = buildFrame(rt, few);  // the first ten groups and rows, kept
  EXPECT_LE(rt.slots.size(), static_cast<size_t>(built));
  EXPECT_TRUE(rt.freeSlots.empty());
  for (const stateSlot& s : rt.slots) {
    ASSERT_NE(s.st, nullptr);
    EXPECT_EQ(rt.slots[s.st->slot].st, s.st);
    EXPECT_EQ(rt.states.at(s.id).get(), s.st);
  }
  // Packing forgot the links: the next frame finds its states by id, and
  // the one after through their slots again.
  auto before = rt.lookups;
  buildFrame(rt, few);
  EXPECT_EQ(rt.lookups.made - before.made, 0u);
  before = rt.lookups;
  buildFrame(rt, few);
  EXPECT_EQ(rt.lookups.hinted - before.hinted, static_cast<uint64_t>(built));
}

}  // namespace
}  // namespace orvo::ui
