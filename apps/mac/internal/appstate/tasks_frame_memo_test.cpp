#include "apps/mac/internal/appstate/tasks_frame_memo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {
namespace {

using list = std::vector<zibapi::Task>;

list tasks(int count) {
  list made;
  for (int i = 1; i <= count; i++) {
    made.push_back({.LatestReport = "Report " + std::to_string(i) + ", written at length",
                    .ID = i,
                    .Title = "Task number " + std::to_string(i),
                    .Status = "idle",
                    .Dir = "/Users/me/projects/repository-" + std::to_string(i % 7)});
  }
  return made;
}

std::string frameOf(const list& records) {
  base::Result<std::string> text = zibapi::EncodeRecord(zibapi::TaskList{.Tasks = records});
  EXPECT_TRUE(text);
  return text.value_or("");
}

// What the whole payload's reading makes of it.
list decoded(const std::string& frame) {
  base::Result<zibapi::TaskList> whole = zibapi::DecodeRecord<zibapi::TaskList>(frame);
  EXPECT_TRUE(whole) << frame;
  return whole ? whole->Tasks.value_or(list{}) : list{};
}

// The memo as the state uses it: each frame read against the list stored,
// and the list made of it stored in turn.
struct frames {
  std::shared_ptr<const list> take(const std::string& frame) {
    base::Result<TasksFrameMemo::Taken> taken = memo.Take(frame, held);
    EXPECT_TRUE(taken) << frame;
    if (!taken) return held;
    delta = taken->delta;
    if (delta.base != nullptr) {
      EXPECT_EQ(taken->tasks.size(), delta.changed.size()) << "one record per place changed";
    }
    held = std::make_shared<const list>(TasksFrameMemo::Whole(*taken));
    memo.Keep(held);
    return held;
  }
  TasksFrameMemo memo;
  std::shared_ptr<const list> held;
  TasksDelta delta;
};

// A report streaming on one of 300 tasks: each frame after the first decodes
// the one record that moved and says where it stands; the list is the one
// the whole frame's reading makes.
TEST(TasksFrameMemo, AFrameDecodesTheRecordsWhoseTextMoved) {
  frames f;
  list records = tasks(300);
  f.take(frameOf(records));
  EXPECT_EQ(f.memo.Decoded(), 300);
  EXPECT_EQ(f.delta.base, nullptr) << "the first frame has nothing to go by";
  for (int chunk = 1; chunk <= 3; chunk++) {
    const std::shared_ptr<const list> before = f.held;
    records[150].LatestReport = records[150].LatestReport.str() + " more words";
    const std::string frame = frameOf(records);
    EXPECT_EQ(*f.take(frame), decoded(frame));
    EXPECT_EQ(f.memo.Decoded(), 300 + chunk);
    EXPECT_EQ(f.delta.base, before);
    EXPECT_EQ(f.delta.changed, std::vector<size_t>{150});
  }
  // The same frame again decodes nothing; a task added, gone or moved
  // elsewhere decodes the places whose text differs, and gives no delta
  // over lists of two lengths.
  const int64_t before = f.memo.Decoded();
  f.take(frameOf(records));
  EXPECT_EQ(f.memo.Decoded(), before);
  EXPECT_TRUE(f.delta.changed.empty());
  records.erase(records.begin() + 10);
  const std::string shorter = frameOf(records);
  EXPECT_EQ(*f.take(shorter), decoded(shorter));
  EXPECT_EQ(f.delta.base, nullptr);
  EXPECT_EQ(f.memo.Decoded(), before + 289) << "every record from the gap on stands elsewhere";
}

// Records are copied only from the list kept of the last frame: a list the
// state read by other means since (a refresh) may differ from what that
// frame's text said, so the next frame decodes every record.
TEST(TasksFrameMemo, RecordsComeOnlyFromTheListTheLastFrameMade) {
  frames f;
  list records = tasks(40);
  f.take(frameOf(records));
  list refreshed = records;
  for (zibapi::Task& task : refreshed) task.Title = "Read by a refresh";
  f.held = std::make_shared<const list>(refreshed);
  records[3].Status = "running";
  const std::string frame = frameOf(records);
  EXPECT_EQ(*f.take(frame), decoded(frame));
  EXPECT_EQ(f.memo.Decoded(), 80);
  EXPECT_EQ(f.delta.base, nullptr);
}

// A frame of another form is read whole; a frame that does not read fails as
// the whole payload's reading fails, and the next frame decodes every record.
TEST(TasksFrameMemo, OtherFormsAreReadWholeAndFaultsAsTheWholeReadingSays) {
  frames f;
  const list records = tasks(5);
  f.take(frameOf(records));
  const std::string upper = R"({"Tasks":[{"id":9,"title":"Other case"}]})";
  EXPECT_EQ(*f.take(upper), decoded(upper));
  f.take(frameOf(records));
  const int64_t before = f.memo.Decoded();
  std::string broken = frameOf(records);
  broken.replace(broken.find("\"idle\""), 6, "17");
  base::Result<TasksFrameMemo::Taken> taken = f.memo.Take(broken, f.held);
  ASSERT_FALSE(taken);
  base::Result<zibapi::TaskList> whole = zibapi::DecodeRecord<zibapi::TaskList>(broken);
  ASSERT_FALSE(whole);
  EXPECT_EQ(taken.error().Message(), whole.error().Message());
  f.take(frameOf(records));
  EXPECT_EQ(f.memo.Decoded(), before + 5) << "after the fault, all five again";
}

}  // namespace
}  // namespace kuvo::appstate
