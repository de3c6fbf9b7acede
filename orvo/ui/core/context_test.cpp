/*
 * Drives a context by hand, without a window: a test opens each pass with begin, creates elements,
 * and reads the arena's records, its counters and the engine's state map directly. Slots are
 * counted from the root, so the first box of a pass is slot 1 with serial 2. Tests that follow
 * states from one frame to the next call rt.prune and then c.finish before the next begin.
 * Starting another pass without finish leaves the old records in place, and several tests depend
 * on that.
 */
#include "orvo/ui/core/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/std_log.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

class ContextTest : public ::testing::Test {
 protected:
  // Starts pass `pass` of frame `frame`.
  void begin(uint64_t frame, int pass) {
    // Both numbers are in place before reset runs, because reset already makes the root element
    // and its state under them.
    rt.frame = frame;
    rt.pass = pass;
    c.reset(base::TimePoint{}, 800, 600);
  }
  // Builds n unkeyed boxes under the root.
  void boxes(int n) {
    for (int i = 0; i < n; i++) c.newElement(Kind::kBox);
  }

  // Declared before c, which is bound to the context inside this engine.
  engine rt;
  context& c = rt.c;
};

TEST_F(ContextTest, RootIsSlotZeroWithIdOneAndTheWindowSize) {
  begin(1, 0);
  ASSERT_EQ(c.root, c.at(0));
  EXPECT_EQ(c.root->id, kRootId);
  EXPECT_EQ(c.root->serial, 1);
  EXPECT_EQ(c.root->width.v, 800);
  EXPECT_EQ(c.root->height.u, 1);
  EXPECT_EQ(c.root->st, rt.states.at(kRootId).get());
  EXPECT_EQ(c.parent, c.root);
}

// A slot splits into chunk and index by 32: slot 31 is the last record of chunk 0, while slot 32
// gives chunk 32 / 32 = 1 and index 32 % 32 = 0. The chunk count therefore has to grow exactly at
// serial 33.
TEST_F(ContextTest, ChunksHoldThirtyTwoRecords) {
  begin(1, 0);
  boxes(30);  // with the root: slots 0..30
  EXPECT_EQ(c.chunks.size(), 1u);
  node* slot31 = c.newElement(Kind::kBox);
  EXPECT_EQ(slot31->serial, 32);
  EXPECT_EQ(c.chunks.size(), 1u);
  node* slot32 = c.newElement(Kind::kBox);
  EXPECT_EQ(slot32->serial, 33);
  EXPECT_EQ(c.chunks.size(), 2u);
  EXPECT_EQ(slot32, &(*c.chunks[1])[0]);
  // Default of a fresh record.
  EXPECT_EQ(slot32->shrink, 1);
  EXPECT_EQ(slot32->justify, kAlignUnset);
  EXPECT_EQ(slot32->justifySelf, kAlignUnset);
}

TEST_F(ContextTest, FinishClearsUnbuiltRecordsAndTrimsToNeedPlusOneChunk) {
  begin(1, 0);
  boxes(200);  // 201 records in 7 chunks
  EXPECT_EQ(c.chunks.size(), 7u);
  c.finish(/*exitsBuilt=*/false);
  begin(2, 0);
  boxes(9);  // 10 records
  // Slot 40 was filled in frame 1 and lies above the 10 records of frame 2. Building fewer
  // elements doesn't clear it; finish does.
  node* leftover = c.at(40);
  EXPECT_NE(leftover->id, 0u);  // not cleared before finish
  c.finish(/*exitsBuilt=*/false);
  // Ten records need one chunk, and one more is kept, so five of the seven go.
  EXPECT_EQ(c.chunks.size(), 2u);
  // Slots 10 to 63 are the unbuilt rest of the two kept chunks (2 * 32 = 64 records).
  for (int slot = 10; slot < 64; slot++) {
    EXPECT_EQ(c.at(slot)->id, 0u) << slot;
    EXPECT_EQ(c.at(slot)->parent, nullptr) << slot;
  }
  EXPECT_EQ(c.dirty, 10);
}

TEST_F(ContextTest, LaterPassReusesSlotsFromZero) {
  begin(1, 0);
  boxes(5);
  node* first = c.root->first;
  begin(1, 1);
  // The root and five boxes of the previous pass count as dirty, since no finish came between the
  // passes.
  EXPECT_EQ(c.dirty, 6);
  boxes(2);
  EXPECT_EQ(c.used, 3);
  EXPECT_EQ(c.root->first, first);  // same record, rebuilt
  // A count of 2 rather than 7 shows that the reused root lost its old child links.
  EXPECT_EQ(c.root->nchild, 2);
}

// A reused record empties its lists but keeps their memory. The first pass stores two shadows, so
// the single one of the second pass fits without a new allocation and data() must not change.
TEST_F(ContextTest, ListStorageSurvivesReuse) {
  begin(1, 0);
  node* n = c.newElement(Kind::kBox);
  n->Shadow(0, 1, 2, 0, {})->Shadow(0, 2, 4, 0, {});
  const shadow* storage = n->shadows().data();
  begin(1, 1);
  node* again = c.newElement(Kind::kBox);
  ASSERT_EQ(again, n);
  EXPECT_TRUE(again->shadows().empty());
  again->Shadow(0, 1, 2, 0, {});
  EXPECT_EQ(again->shadows().data(), storage);
}

// The rarely set fields live in a block that only the slots whose elements
// set them hold; steady frames reuse it, and an element that no longer sets
// them reads the defaults, not what the slot's last element wrote.
TEST_F(ContextTest, RareFieldsLiveInABlockKeptWithTheSlotThatSetThem) {
  // Collects the blocks held by the slots in use; a slot whose element never set a rare field
  // holds null.
  auto blocks = [&] {
    std::vector<const nodeRare*> held;
    for (int slot = 0; slot < c.used; slot++) {
      if (c.at(slot)->rareBlock != nullptr) held.push_back(c.at(slot)->rareBlock.get());
    }
    return held;
  };
  const nodeRare* first = nullptr;
  for (int frame = 1; frame <= 3; frame++) {
    begin(static_cast<uint64_t>(frame), 0);
    boxes(50);
    // The root is slot 0 and the boxes before this one are slots 1 to 50, so the striped box is
    // slot 51 in each of the three frames.
    c.newElement(Kind::kBox)->Stripes(Color{1, 2, 3, 255}, 4, 2, 45);
    boxes(50);
    std::vector<const nodeRare*> held = blocks();
    ASSERT_EQ(held.size(), 1u) << "frame " << frame;
    if (first == nullptr) first = held[0];
    EXPECT_EQ(held[0], first) << "frame " << frame << " made another block";
    EXPECT_EQ(c.at(51)->rare().stripes.width, 4);
    EXPECT_FALSE(c.at(50)->rareSet);
    EXPECT_EQ(c.at(50)->rare().stripes.width, 0);
  }
  begin(4, 0);
  // With 101 plain boxes, slot 51 is in use again, now by an element that sets no stripes.
  boxes(101);
  EXPECT_FALSE(c.at(51)->rareSet);
  EXPECT_EQ(c.at(51)->rare().stripes.width, 0) << "the last element's stripes leaked";
  EXPECT_EQ(c.at(51)->rare().stripes.c, Color{});
}

// Each kind of rarely set field, written in one frame, is gone for the next
// element built in the same slot.
TEST_F(ContextTest, RareFieldsDoNotReachTheSlotsNextElement) {
  // One kind of field: set writes it through the public setter, held tells whether a block carries
  // it.
  struct rareCase {
    const char* name;
    void (*set)(node&);
    bool (*held)(const nodeRare&);
  };
  const rareCase cases[] = {
      {"Draw", [](node& n) { n.Draw([](Painter&, Rect) {}); },
       [](const nodeRare& r) { return static_cast<bool>(r.paintFn); }},
      {"HitTest", [](node& n) { n.HitTest([](float, float, scene::Rect) { return true; }); },
       [](const nodeRare& r) { return static_cast<bool>(r.hitFn); }},
      {"Translate", [](node& n) { n.Translate(3, 4); },
       [](const nodeRare& r) { return r.transform.flat().Set; }},
      {"TransformOrigin", [](node& n) { n.TransformOrigin(0, 1); },
       [](const nodeRare& r) { return r.originSet; }},
  };
  uint64_t frame = 0;
  for (const rareCase& k : cases) {
    begin(++frame, 0);
    k.set(*c.newElement(Kind::kBox));
    // Proves that held can see the field at all; without this the false expected below would mean
    // nothing.
    ASSERT_TRUE(k.held(c.at(1)->rare())) << k.name;
    begin(++frame, 0);
    boxes(1);
    EXPECT_FALSE(c.at(1)->rareSet) << k.name;
    EXPECT_FALSE(k.held(c.at(1)->rare())) << k.name << " leaked into the next element";
  }
}

TEST_F(ContextTest, StaleHandlesDoNotResolve) {
  begin(1, 0);
  node* n = c.newElement(Kind::kBox);
  const elementOwner* owner = rt.owner;
  // Copied by value, because the owner stays the same object while its generation moves on with
  // the next pass.
  uint32_t generation = owner->generation;
  EXPECT_EQ(c.resolve(owner, n->serial - 1, generation), n);
  EXPECT_EQ(c.resolve(owner, 5, generation), nullptr);  // beyond used
  begin(1, 1);
  // Fills slot 1 again, so that the old handle fails on its generation and not on the check
  // against used.
  c.newElement(Kind::kBox);
  EXPECT_EQ(c.resolve(owner, 1, generation), nullptr);
  EXPECT_NE(c.resolve(rt.owner, 1, rt.owner->generation), nullptr);
}

TEST_F(ContextTest, GenerationWrapReplacesTheOwner) {
  // The pass that follows is stamped 0xFFFFFFFF, the last 32-bit generation, and the one after it
  // wraps to 0.
  rt.epoch = 0xFFFFFFFEull;
  begin(1, 0);
  const elementOwner* before = rt.owner;
  EXPECT_EQ(before->generation, 0xFFFFFFFFu);
  begin(1, 1);
  EXPECT_EQ(before->rt, nullptr);
  EXPECT_NE(rt.owner, before);
  EXPECT_EQ(rt.owner->generation, 0u);
  // Slot 0 is live and generation 0 is the current one, so only the detached owner keeps this
  // handle from resolving. Reading the old owner is allowed because owners are never freed.
  EXPECT_EQ(c.resolve(before, 0, 0), nullptr);
}

// An unkeyed id depends on the element's place among its siblings, a keyed one on the parent and
// the key. The box inserted in frame 2 moves the plain box one place on, so it gets a new id and
// an empty state, while "a" finds its 11 again.
TEST_F(ContextTest, UnkeyedSiblingsShiftOnInsertionKeyedOnesKeepTheirState) {
  begin(1, 0);
  c.setNextKey(Key("a"));
  node* keyed = c.newElement(Kind::kBox);
  node* plain = c.newElement(Kind::kBox);
  uint64_t keyedIdBefore = keyed->id;
  uint64_t plainIdBefore = plain->id;
  keyed->st->x = 11;
  plain->st->x = 22;
  rt.prune();
  c.finish(false);
  begin(2, 0);
  c.newElement(Kind::kBox);  // inserted first
  c.setNextKey(Key("a"));
  node* keyedAgain = c.newElement(Kind::kBox);
  node* plainAgain = c.newElement(Kind::kBox);
  EXPECT_EQ(keyedAgain->id, keyedIdBefore);
  EXPECT_EQ(keyedAgain->st->x, 11);
  EXPECT_NE(plainAgain->id, plainIdBefore);
  EXPECT_EQ(plainAgain->st->x, 0);
}

TEST_F(ContextTest, ChildrenNestAndInheritDirectionWithoutTheMark) {
  begin(1, 0);
  c.root->dir = kDirRTL | kDirExplicit;
  node* outer = c.newElement(Kind::kBox);
  node* inner = nullptr;
  c.Children(outer, [&] { inner = c.newElement(Kind::kText); });
  EXPECT_EQ(inner->parent, outer);
  EXPECT_EQ(inner->depth, 2);
  EXPECT_EQ(inner->dir, kDirRTL);
  // The id comes from the parent's id, the index among its children and the kind.
  EXPECT_EQ(inner->id, childId(outer->id, 0, Kind::kText));
  EXPECT_EQ(c.parent, c.root);
}

TEST_F(ContextTest, AddingAChildInvalidatesIntrinsicSizesUpward) {
  begin(1, 0);
  node* a = c.newElement(Kind::kBox);
  node* b = nullptr;
  c.Children(a, [&] { b = c.newElement(Kind::kBox); });
  // The root starts out invalid, so the walk from b clears b and a and ends there.
  c.root->intrOK = 0;
  a->intrOK = 1;
  b->intrOK = 1;
  c.Children(b, [&] { c.newElement(Kind::kBox); });
  EXPECT_EQ(b->intrOK, 0);
  EXPECT_EQ(a->intrOK, 0);
  b->intrOK = 1;
  a->intrOK = 0;
  c.root->intrOK = 1;  // beyond the first invalid ancestor: left alone
  c.Children(b, [&] { c.newElement(Kind::kBox); });
  EXPECT_EQ(c.root->intrOK, 1);
}

TEST_F(ContextTest, DuplicateKeysShareOneStateAndReportOnce) {
  std::string logged;
  base::WriteFunc previous = base::SetLogOutput([&](std::string_view line) { logged += line; });
  for (uint64_t frame = 1; frame <= 3; frame++) {
    begin(frame, 0);
    c.setNextKey(Key(7));
    node* a = c.newElement(Kind::kBox);
    c.setNextKey(Key(7));
    node* b = c.newElement(Kind::kBox);
    EXPECT_EQ(a->st, b->st);
    rt.prune();
    c.finish(false);
  }
  // Restored before the assertions: a failing ASSERT returns at once, and would leave the log
  // writing to a string that is gone.
  base::SetLogOutput(previous);
  size_t at = logged.find("the key 7,");
  ASSERT_NE(at, std::string::npos) << logged;
  EXPECT_EQ(logged.find("the key 7,", at + 1), std::string::npos) << logged;
}

// A state made in this very pass has no past to keep, so rekeying erases it at once. One from an
// earlier frame stays in the map until prune.
TEST_F(ContextTest, RekeyDropsAStateMadeThisPassAndLeavesAnOlderOneToPruning) {
  begin(1, 0);
  node* fresh = c.newElement(Kind::kBox);
  uint64_t freshId = fresh->id;
  c.Key(fresh, Key("x"));
  EXPECT_FALSE(rt.states.contains(freshId));
  EXPECT_EQ(fresh->id, keyedId(kRootId, Key("x")));
  EXPECT_EQ(fresh->st, rt.states.at(fresh->id).get());
  uint64_t olderId = c.newElement(Kind::kBox)->id;
  rt.prune();
  c.finish(false);
  begin(2, 0);
  c.newElement(Kind::kBox);  // slot of the first child, now unkeyed again
  // Second child as in frame 1, hence the same id and the older state.
  node* again = c.newElement(Kind::kBox);
  ASSERT_EQ(again->id, olderId);
  c.Key(again, Key("y"));
  EXPECT_TRUE(rt.states.contains(olderId));
  // The state reads as last seen in frame 1 although its element was found again in frame 2, which
  // is why this frame's prune removes it.
  EXPECT_EQ(rt.seenOf(*rt.states.at(olderId)), 1u);
  rt.prune();
  EXPECT_FALSE(rt.states.contains(olderId));
}

TEST_F(ContextTest, OverlayRootIsMadeOncePerPass) {
  begin(1, 0);
  node* overlay = c.overlayRoot();
  EXPECT_EQ(c.overlayRoot(), overlay);
  EXPECT_EQ(overlay->id, kOverlayId);
  EXPECT_EQ(overlay->flags, kFlagAbsolute | kFlagPassThrough);
  EXPECT_EQ(overlay->depth, 1);
  EXPECT_EQ(overlay->extra().inset[2].u, 1);
  begin(1, 1);
  EXPECT_EQ(c.overlay, nullptr);
}

TEST_F(ContextTest, SwappedArenaKeepsThePreviousFrameForOneMore) {
  begin(1, 0);
  boxes(40);
  // Slot 35 lies in the second chunk. The pointer survives the swap because the chunks change
  // lists and the records don't move.
  node* ghost = c.at(35);
  uint64_t ghostId = ghost->id;
  c.finish(/*exitsBuilt=*/true);
  c.swapArenas();
  EXPECT_EQ(c.spareDirty, 41);
  begin(2, 0);
  boxes(3);
  EXPECT_EQ(ghost->id, ghostId);  // still intact in spare
  c.finish(/*exitsBuilt=*/false);
  // Only the first chunk is left in spare, so ghost, from the second, must not be read any more.
  EXPECT_EQ(c.spare.size(), 1u);
  EXPECT_EQ((*c.spare[0])[5].id, 0u);
}

TEST_F(ContextTest, NoticesAreClearedAtTheNextPass) {
  begin(1, 0);
  state* typed = c.newElement(Kind::kTextInput)->st;
  typed->typing = true;
  // The flag and the queue entry are set together, as for a real queued notice; the next reset has
  // to undo both.
  typed->changed = typed->noticeQueued = true;
  rt.notices.push_back(typed);
  begin(1, 1);
  EXPECT_FALSE(typed->changed);
  EXPECT_FALSE(typed->noticeQueued);
  EXPECT_TRUE(rt.notices.empty());
  ASSERT_EQ(rt.typedInputs.size(), 1u);
}

using ContextDeathTest = ContextTest;

// Each EXPECT_DEATH runs its statement in a child process, so the context here is unchanged by it
// and the test can go on building.
TEST_F(ContextDeathTest, MisuseStops) {
  // No pass has begun, so there is no current parent yet.
  EXPECT_DEATH(c.newElement(Kind::kBox), "ui: element created outside of a view function");
  begin(1, 0);
  node* text = c.newElement(Kind::kText);
  EXPECT_DEATH(c.Children(text, [&] { c.newElement(Kind::kBox); }),
               "ui: only text elements \\(Text, Link, RichText\\) go inside a text");
  node* tabs = c.newElement(Kind::kBox);
  // A widget name marks the element as one whose state is already initialized, and it appears in
  // the message.
  tabs->moreExtra().widget = "Tabs";
  EXPECT_DEATH(
      c.Key(tabs, Key(1)),
      "ui: Key on a Tabs, whose state was initialized: use Context.Key before construction");
}

}  // namespace
}  // namespace orvo::ui
