#include "apps/mac/internal/appstate/chat_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"

namespace kuvo::appstate {
namespace {

zibapi::Event event(int64_t id, std::string text = "") {
  return zibapi::Event{.ID = id, .Text = std::move(text)};
}

std::vector<std::pair<int64_t, std::string>> rows(const EventList& list) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (const zibapi::Event& e : list) out.emplace_back(e.ID, e.Text);
  return out;
}

TEST(ChatEvents, MergeReplacesTheFirstEventWithTheIdOrAppends) {
  ChatEvents events;
  events.Replace(std::vector<zibapi::Event>{event(5, "a"), event(7, "b"), event(7, "c")});
  events.Merge(7, event(7, "b2"));
  events.Merge(9, event(9, "d"));
  events.Merge(9, event(9, "d2"));
  EXPECT_EQ(rows(*events.List()), (std::vector<std::pair<int64_t, std::string>>{
                                      {5, "a"}, {7, "b2"}, {7, "c"}, {9, "d2"}}));

  // Earlier events put in front move every position; merges still find them.
  events.Prepend({event(1, "x"), event(2, "y")});
  events.Merge(5, event(5, "a2"));
  events.Merge(2, event(2, "y2"));
  EXPECT_EQ(rows(*events.List()),
            (std::vector<std::pair<int64_t, std::string>>{
                {1, "x"}, {2, "y2"}, {5, "a2"}, {7, "b2"}, {7, "c"}, {9, "d2"}}));

  // An event stored under another id than the one it replaced.
  events.Merge(1, event(3, "moved"));
  events.Merge(3, event(3, "moved again"));
  events.Merge(1, event(1, "new"));
  EXPECT_EQ(rows(*events.List()).front(), (std::pair<int64_t, std::string>{3, "moved again"}));
  EXPECT_EQ(rows(*events.List()).back(), (std::pair<int64_t, std::string>{1, "new"}));

  events.Replace(nullptr);
  EXPECT_TRUE(events.List()->empty());
  events.Merge(9, event(9));
  EXPECT_EQ(events.List()->size(), 1u);
}

// Paging back through a long history: each page is indexed on its own, not
// with every event before it, and merges still find the first event of an
// id, in the page or held before.
TEST(ChatEvents, APageInFrontIndexesOnlyItsOwnEvents) {
  ChatEvents events;
  events.Replace(std::vector<zibapi::Event>{event(100'000, "newest"), event(7, "late copy")});
  const uint64_t before = events.Indexed();
  for (int64_t page = 1; page <= 200; ++page) {
    std::vector<zibapi::Event> older;
    for (int64_t i = 0; i < 50; ++i) older.push_back(event(100'000 - page * 50 + i, "old"));
    events.Prepend(std::move(older));
  }
  // The oldest page holds 7 twice; the later copy of 7 was held before.
  events.Prepend({event(7, "first"), event(7, "second")});
  EXPECT_EQ(events.Indexed() - before, 200u * 50 + 2);
  ASSERT_EQ(events.List()->size(), 2u + 200 * 50 + 2);

  events.Merge(7, event(7, "first merged"));
  events.Merge(99'990, event(99'990, "merged"));
  events.Merge(100'000, event(100'000, "newest merged"));
  events.Merge(100'001, event(100'001, "appended"));
  const EventList& list = *events.List();
  EXPECT_EQ(list[0].Text, "first merged");
  EXPECT_EQ(list[1].Text, "second");
  EXPECT_EQ(list[2 + 200 * 50 - 50 + 40].Text, "merged");
  EXPECT_EQ(list[2 + 200 * 50].Text, "newest merged");
  EXPECT_EQ(list[2 + 200 * 50 + 1].Text, "late copy");
  EXPECT_EQ(list.back().Text, "appended");
}

// Streaming a long conversation: each pushed event copies a bounded number of
// slots and no event, and lists readers already hold keep their elements.
TEST(ChatEvents, StreamedEventsCopyOnlyWhatChanged) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  auto stream = [&](int64_t id, std::string text) {
    zibapi::Event pushed = event(id, std::move(text));
    pushed.Kind = "out";
    state.HandleEvent(base::Background(), zibapi::StreamEvent{.ID = id, .Event = pushed});
  };
  stream(1, "first");
  const std::shared_ptr<const EventList> early = state.Snapshot().Events;
  const zibapi::Event* firstHeld = &early->front();

  constexpr size_t kBound = EventList::kWidth * 5;
  constexpr int kEvents = 20000;
  size_t most = 0;
  for (int64_t id = 2; id <= kEvents; ++id) {
    stream(id, "reply");
    most = std::max(most, state.Snapshot().Events->CopiedSlots());
  }
  // Updates of events already shown, early and late in the conversation.
  for (int64_t id : {int64_t{1}, int64_t{kEvents / 2}, int64_t{kEvents}}) {
    stream(id, "edited");
    most = std::max(most, state.Snapshot().Events->CopiedSlots());
  }
  EXPECT_LE(most, kBound);

  const Snapshot last = state.Snapshot();
  ASSERT_EQ(last.Events->size(), static_cast<size_t>(kEvents));
  EXPECT_EQ(last.Events->front().Text, "edited");
  EXPECT_EQ((*last.Events)[kEvents / 2 - 1].Text, "edited");
  EXPECT_EQ((*last.Events)[1].Text, "reply");
  EXPECT_EQ(&(*last.Events)[1], &(*state.Snapshot().Events)[1]);
  // The early reader's list is as it was, its element never copied or moved.
  ASSERT_EQ(early->size(), 1u);
  EXPECT_EQ(&early->front(), firstHeld);
  EXPECT_EQ(early->front().Text, "first");
}

}  // namespace
}  // namespace kuvo::appstate
