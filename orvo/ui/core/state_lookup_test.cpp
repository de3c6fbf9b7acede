#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(again->lookedSeen, 3u);
  rt.pass = 1;
  first->dragValue = 5;
  first->accepts = [](const std::any&) { return true; };
  auto [next, dup3] = rt.lookState(42);
  EXPECT_FALSE(dup3);
  EXPECT_EQ(next->lookedPass, 0);
  EXPECT_EQ(next->pass, 1);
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

}  // namespace
}  // namespace orvo::ui
