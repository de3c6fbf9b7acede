#include "apps/mac/internal/appstate/task_detail_memo.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {
namespace {

using timelineEntries = std::vector<zibapi::TaskTimelineEntry>;

zibapi::TaskDetail longDetail(int count) {
  zibapi::TaskDetail made{.Task = {.ID = 7, .Title = "A long task", .Status = "running"},
                          .Timeline = timelineEntries{}};
  for (int i = 1; i <= count; i++) {
    made.Timeline->push_back({.Kind = i % 3 == 0 ? "owner" : "report",
                              .At = 1000 * i,
                              .Text = "Entry " + std::to_string(i) + ", written at length",
                              .ID = i});
  }
  return made;
}

std::string detailReply(const zibapi::TaskDetail& detail) {
  base::Result<std::string> text = zibapi::EncodeRecord(detail);
  EXPECT_TRUE(text);
  return text.value_or("");
}

// What reading the whole reply makes of it.
zibapi::TaskDetail wholeReading(const std::string& reply) {
  base::Result<zibapi::TaskDetail> whole = zibapi::DecodeRecord<zibapi::TaskDetail>(reply);
  EXPECT_TRUE(whole) << reply;
  return whole ? std::move(*whole) : zibapi::TaskDetail{};
}

void expectDetail(const zibapi::TaskDetail& got, const zibapi::TaskDetail& want) {
  EXPECT_EQ(got.Task, want.Task);
  EXPECT_EQ(got.Timeline, want.Timeline);
}

// The memo as the state uses it: each reply read against the detail stored,
// and the detail made of it stored in turn.
struct detailReads {
  std::shared_ptr<const zibapi::TaskDetail> take(const std::string& reply) {
    base::Result<TaskDetailMemo::Taken> taken = memo.Take(reply, held);
    EXPECT_TRUE(taken) << reply;
    if (!taken) return held;
    kept = taken->kept;
    held = std::make_shared<const zibapi::TaskDetail>(std::move(taken->detail));
    memo.Keep(held);
    return held;
  }
  TaskDetailMemo memo;
  std::shared_ptr<const zibapi::TaskDetail> held;
  size_t kept = 0;
};

// A report streaming at the end of a long timeline: each read after the
// first decodes the entry that grew and keeps the others as the detail
// before had them, texts and versions and all; the task's own record is read
// anew each time. The detail is the one the whole reply's reading makes.
TEST(TaskDetailMemo, AReadDecodesTheEntriesWhoseTextMoved) {
  detailReads r;
  zibapi::TaskDetail detail = longDetail(500);
  r.take(detailReply(detail));
  EXPECT_EQ(r.memo.Decoded(), 500);
  EXPECT_EQ(r.kept, 0u) << "the first read has nothing to go by";
  for (int chunk = 1; chunk <= 3; chunk++) {
    const std::shared_ptr<const zibapi::TaskDetail> before = r.held;
    detail.Timeline->back().Text = detail.Timeline->back().Text.str() + " more words";
    detail.Task.Title = "Chunk " + std::to_string(chunk);
    const std::string reply = detailReply(detail);
    const std::shared_ptr<const zibapi::TaskDetail> now = r.take(reply);
    expectDetail(*now, wholeReading(reply));
    EXPECT_EQ(r.memo.Decoded(), 500 + chunk);
    EXPECT_EQ(r.kept, 499u);
    EXPECT_EQ((*now->Timeline)[10].Text.Version(), (*before->Timeline)[10].Text.Version());
    EXPECT_NE(now->Timeline->back().Text.Version(), before->Timeline->back().Text.Version());
  }
  // An entry added at the end decodes that entry and keeps all before it;
  // the same reply again decodes nothing.
  detail.Timeline->push_back({.Kind = "report", .Text = "A new report", .ID = 501});
  const std::string longer = detailReply(detail);
  expectDetail(*r.take(longer), wholeReading(longer));
  EXPECT_EQ(r.kept, 500u);
  const int64_t before = r.memo.Decoded();
  EXPECT_EQ(before, 504);
  r.take(longer);
  EXPECT_EQ(r.memo.Decoded(), before);
  EXPECT_EQ(r.kept, 501u);
}

// Entries are copied only from the detail kept of the last reply: a detail
// the state does not hold any more, or none stored (the task was closed
// while it was read), leaves the next reply to decode every entry.
TEST(TaskDetailMemo, EntriesComeOnlyFromTheDetailTheLastReplyMade) {
  detailReads r;
  const std::string reply = detailReply(longDetail(40));
  r.take(reply);
  r.held = std::make_shared<const zibapi::TaskDetail>(*r.held);
  r.take(reply);
  EXPECT_EQ(r.memo.Decoded(), 80);
  EXPECT_EQ(r.kept, 0u);
  ASSERT_TRUE(r.memo.Take(reply, r.held));
  EXPECT_EQ(r.memo.Decoded(), 80);
  r.memo.Keep(nullptr);
  r.take(reply);
  EXPECT_EQ(r.memo.Decoded(), 120);
}

// A reply of another form is read whole, as before; one that does not read
// fails as the client's reading of the whole reply failed, and the next
// reply decodes every entry.
TEST(TaskDetailMemo, OtherFormsAreReadWholeAndFaultsAsTheWholeReadingSays) {
  detailReads r;
  const std::string reply = detailReply(longDetail(5));
  r.take(reply);
  for (const std::string& other : {std::string(R"({"task":{"id":7},"timeline":null})"),
                                   std::string(R"({"task":{"id":7},"Timeline":[{"id":1}]})"),
                                   std::string(R"({"task":{"id":7}})")}) {
    SCOPED_TRACE(other);
    expectDetail(*r.take(other), wholeReading(other));
    EXPECT_EQ(r.kept, 0u);
  }
  r.take(reply);
  const int64_t before = r.memo.Decoded();
  // A fault in the last entry, the others copied, and one in the task's own
  // record.
  for (const std::string_view field : {R"("report")", R"("running")"}) {
    std::string broken = reply;
    broken.replace(broken.rfind(field), field.size(), "17");
    SCOPED_TRACE(broken);
    base::Result<TaskDetailMemo::Taken> taken = r.memo.Take(broken, r.held);
    ASSERT_FALSE(taken);
    base::Result<zibapi::TaskDetail> whole = zibapi::DecodeRecord<zibapi::TaskDetail>(broken);
    ASSERT_FALSE(whole);
    EXPECT_TRUE(base::Is(taken.error(), zibapi::ErrMalformedResponse()));
    EXPECT_NE(taken.error().Message().find(whole.error().Message()), std::string::npos)
        << taken.error().Message();
  }
  r.take(reply);
  EXPECT_EQ(r.memo.Decoded(), before + 5) << "after the fault, all five again";
}

// Details made of timelines readers let go of are the ones the replies read
// as, whatever came between (entries changed, added or gone, the same reply
// again), and a detail a reader holds never changes. While a report grows
// and a reader holds each detail until the next comes, a read copies no
// entry of five hundred, or the one that grew the read before.
TEST(TaskDetailMemo, DetailsMadeOfTimelinesLetGoOfAreTheirReplies) {
  std::shared_ptr<TaskDetailPool> pool = TaskDetailPool::Make(1);
  TaskDetailMemo memo;
  std::shared_ptr<const zibapi::TaskDetail> stored;
  auto take = [&](const std::string& reply) {
    base::Result<TaskDetailMemo::Taken> taken = memo.Take(reply, stored, pool->TakeAny());
    EXPECT_TRUE(taken);
    if (!taken) return;
    stored = pool->Share(std::make_unique<zibapi::TaskDetail>(std::move(taken->detail)));
    memo.Keep(stored);
    pool->Numbered(stored, memo.Numbers());
  };
  std::mt19937 random(7);
  auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  zibapi::TaskDetail detail = longDetail(60);
  struct heldDetail {
    std::shared_ptr<const zibapi::TaskDetail> detail;
    zibapi::TaskDetail was;
  };
  std::vector<heldDetail> held;
  for (int round = 0; round < 300; round++) {
    timelineEntries& entries = *detail.Timeline;
    const size_t action = below(10);
    if (action < 6) {
      zibapi::TaskTimelineEntry& entry = entries[below(entries.size())];
      entry.Text = entry.Text.str() + " " + std::to_string(round);
    } else if (action == 6) {
      entries.push_back({.Kind = "report", .Text = "New", .ID = 1000 + round});
    } else if (action == 7 && entries.size() > 10) {
      entries.erase(entries.begin() + static_cast<ptrdiff_t>(below(entries.size())));
    }
    const std::string reply = detailReply(detail);
    take(reply);
    ASSERT_NE(stored, nullptr);
    expectDetail(*stored, wholeReading(reply));
    for (const heldDetail& h : held) expectDetail(*h.detail, h.was);
    if (below(3) == 0) held.push_back({stored, *stored});
    if (!held.empty() && (held.size() > 3 || below(2) == 0)) {
      held.erase(held.begin() + static_cast<ptrdiff_t>(below(held.size())));
    }
  }
  held.clear();
  detail = longDetail(500);
  std::shared_ptr<const zibapi::TaskDetail> reader;
  for (int chunk = 0; chunk < 3; chunk++) {
    detail.Timeline->back().Text = detail.Timeline->back().Text.str() + " more";
    take(detailReply(detail));
    reader = stored;
  }
  const int64_t before = memo.Copied();
  constexpr int kChunks = 40;
  for (int chunk = 0; chunk < kChunks; chunk++) {
    zibapi::TaskTimelineEntry& growing = (*detail.Timeline)[chunk % 3 == 0 ? 100 : 499];
    growing.Text = growing.Text.str() + " and " + std::to_string(chunk);
    const std::string reply = detailReply(detail);
    take(reply);
    expectDetail(*stored, wholeReading(reply));
    reader = stored;
  }
  EXPECT_LE(memo.Copied() - before, kChunks)
      << "copying each timeline would copy " << 500 * kChunks;
}

}  // namespace
}  // namespace kuvo::appstate
