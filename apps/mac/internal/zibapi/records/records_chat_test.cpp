/*
 * Decodes JSON samples of the chat, pending and queue records and checks that they encode back
 * unchanged, then probes what a round trip can't show. The samples nest: the two cards go into the
 * event and the pending list, and the event goes into the history page, so a change to one card
 * touches three fixtures. The later tests decode short literals and look at single fields.
 */
#include "apps/mac/internal/zibapi/records/records_chat.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

constexpr std::string_view kApproval =
    R"({"id":"0123456789abcdef0123456789abcdef","tool":"Bash","preview":"rm -rf build",)"
    R"("expiresAt":1718000060000,"task":42,"summary":"Clean the build","label":"shell",)"
    R"("why":"stale files","detail":"in /w/p"})";
// The second option has no description, so that key must stay out of the output and not return as
// an empty string.
constexpr std::string_view kQuestion =
    R"({"id":"fedcba9876543210fedcba9876543210","index":1,"kind":"plan",)"
    R"("item":{"question":"Go ahead?","header":"Plan","options":[{"label":"Yes",)"
    R"("description":"do it"},{"label":"No"}],"multiSelect":true},"expiresAt":5})";

// In the queue fixture "tasks" is an object keyed by task number, and "replyTo" holds raw JSON
// that must keep its bytes; both are named here for the fixture check.
const testing::FixtureShape kChatShape{.mapKeys = {"tasks"}, .rawKeys = {"replyTo"}};

TEST(ChatRecords, RoundTripTable) {
  // Doubled braces are literal braces to fmt::format, and the two single pairs take the cards as
  // nested objects. The event's own index is 0, which must survive because the field is an
  // optional.
  static const std::string kEvent = fmt::format(
      R"({{"id":900,"kind":"out","outlet":"app","text":"**done**","createdAt":1718000000000,)"
      R"("via":"schedule","schedule":"daily","clientId":"5f0c8a9e-3b1d-4c2a-9f6e-1a2b3c4d5e6f",)"
      R"("handled":"queued","quote":{{"target":"question","id":"q","index":2}},"reason":"r",)"
      R"("type":"approval","approval":{},"question":{},)"
      R"("attachments":[{{"id":"a"}}],"files":[{{"id":"f","name":"x.txt","size":0}}],)"
      R"("tasks":[42,43],"taskLines":[{{"task":42,"line":"building"}}],"excerpt":"e",)"
      R"("took":1500,"category":"c","target":"approval","targetId":"t","status":"approved",)"
      R"("index":0,"eventId":899,"answer":"yes","replyTo":{{"kind":"task","id":[1,"2"]}}}})",
      kApproval, kQuestion);
  // The second event has just id, kind, text and createdAt, the keys an event writes even when
  // empty, so "" and 0 must come back while the other keys stay away.
  static const std::string kHistory =
      fmt::format(R"({{"events":[{},{{"id":901,"kind":"in","text":"","createdAt":0}}],"oldest":1,)"
                  R"("watermark":901}})",
                  kEvent);
  static const std::string kPending = fmt::format(
      R"({{"items":[{{"target":"approval","id":"a","outlet":"app","createdAt":1,"expiresAt":2,)"
      R"("eventId":3,"approval":{},"answered":false}},{{"target":"question","id":"q",)"
      R"("index":0,"outlet":"discord-dm","createdAt":4,"expiresAt":5,"eventId":6,)"
      R"("question":{},"answered":true}}]}})",
      kApproval, kQuestion);
  // The queue fixture lists task "42" before "7", which is text order and not number order. It
  // also has items as [] and as null, and neither may turn into the other.
  const Fixture fixtures[] = {
      {"event", &RoundTrips<Event>, kEvent},
      {"history", &RoundTrips<HistoryPage>, kHistory},
      {"history, nothing", &RoundTrips<HistoryPage>, R"({"events":null,"oldest":0,"watermark":0})"},
      {"send reply", &RoundTrips<SendResponse>, R"({"requestId":"r-1"})"},
      {"pending", &RoundTrips<PendingList>, kPending},
      {"approval answer", &RoundTrips<ApprovalAnswer>,
       R"({"decision":"reject","reason":"too wide"})"},
      {"question answer", &RoundTrips<QuestionAnswer>,
       R"({"index":1,"selected":[0,2],"text":"t","approve":false,"attachments":["a"]})"},
      {"question answer, bare", &RoundTrips<QuestionAnswer>, R"({"index":0})"},
      {"queue", &RoundTrips<Queue>,
       R"({"main":{"paused":true,"waiting":"paused","items":[{"id":3,"from":"owner",)"
       R"("outlet":"app","clientId":"c","text":"hi","attachments":["a"],)"
       R"("files":[{"id":"f","name":"n","size":1}],"createdAt":9},{"id":4,"from":"bot",)"
       R"("outlet":"x","text":"","attachments":null,"createdAt":0}]},)"
       R"("tasks":{"42":{"paused":false,"items":[]},"7":{"paused":false,"items":null}}})"},
      {"withdrawn", &RoundTrips<Withdrawn>,
       R"({"text":"draft","attachments":[],"files":[{"id":"f","name":"n","size":2}]})"},
      {"alerts", &RoundTrips<AlertsFrame>,
       R"({"alerts":[{"key":"disk","level":"warn","title":"Disk","fix":"Free space",)"
       R"("since":1}]})"},
  };
  testing::ExpectFixturesRoundTrip(fixtures, kChatShape);
}

// Two conditions decide: the kind is "decision" and the target id is not empty. The last two cases
// break one each.
TEST(ChatRecords, DecisionComesOnlyFromSettledDecisionEvents) {
  const Event settled = MustDecode<Event>(
      R"({"kind":"decision","target":"question","targetId":"q1","status":"answered",)"
      R"("index":2,"answer":"B"})");
  std::optional<Decision> decision = settled.Decision();
  ASSERT_TRUE(decision);
  EXPECT_EQ(decision->Target, "question");
  EXPECT_EQ(decision->TargetID, "q1");
  EXPECT_EQ(decision->Status, "answered");
  EXPECT_EQ(decision->Index, 2);
  EXPECT_EQ(decision->Answer, "B");

  // Target, status and index are missing, yet a settlement comes back; the index stays absent
  // instead of reading as 0.
  const Event noIndex = MustDecode<Event>(R"({"kind":"decision","targetId":"a1"})");
  ASSERT_TRUE(noIndex.Decision());
  EXPECT_FALSE(noIndex.Decision()->Index);

  EXPECT_FALSE(
      MustDecode<Event>(R"({"kind":"decision","target":"approval","targetId":""})").Decision());
  EXPECT_FALSE(
      MustDecode<Event>(R"({"kind":"out","target":"approval","targetId":"a1"})").Decision());
}

TEST(ChatRecords, QueueViewOfATaskWithoutEntryIsEmpty) {
  const Queue queue =
      MustDecode<Queue>(R"({"main":{"paused":true},"tasks":{"42":{"paused":true,"waiting":"step",)"
                        R"("items":[{"id":1,"text":"x"}]}}})");
  const QueueView found = queue.Task(42);
  EXPECT_TRUE(found.Paused);
  EXPECT_EQ(found.Waiting, "step");
  ASSERT_EQ(Items(found.Items).size(), 1u);
  // Covers a tasks object that lacks 7 and a queue with no tasks key at all. The main queue is
  // paused in the first, so a view that fell back to it would show Paused as true.
  for (const Queue& q : {queue, MustDecode<Queue>("{}")}) {
    const QueueView missing = q.Task(7);
    EXPECT_FALSE(missing.Paused);
    EXPECT_EQ(missing.Waiting, "");
    EXPECT_TRUE(Items(missing.Items).empty());
  }
}

TEST(ChatRecords, QuestionWithoutIndexReadsIndexAbsent) {
  const PendingItem item = MustDecode<PendingItem>(R"({"target":"question","id":"q"})");
  EXPECT_FALSE(item.Index);
  EXPECT_EQ(MustDecode<PendingItem>(R"({"index":null})").Index, std::nullopt);
  EXPECT_EQ(MustDecode<PendingItem>(R"({"index":0})").Index, 0);
  // An answer that approves nothing still says so.
  QuestionAnswer answer;
  answer.Approve = false;
  // Approve is written because it holds a value, even though the value is false; the empty
  // selection, text and attachments are left out.
  EXPECT_EQ(*EncodeRecord(answer), R"({"index":0,"approve":false})");
}

}  // namespace
}  // namespace kuvo::zibapi
