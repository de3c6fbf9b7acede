#include "apps/mac/internal/appstate/task_lineage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuvo::appstate {
namespace {

std::shared_ptr<const zibapi::TaskDetail> detailOf(int64_t task, std::vector<std::string> texts) {
  auto d = std::make_shared<zibapi::TaskDetail>();
  d->Task.ID = task;
  d->Timeline.emplace();
  for (size_t i = 0; i < texts.size(); i++) {
    d->Timeline->push_back({.Kind = "report", .At = static_cast<int64_t>(i), .Text = texts[i]});
  }
  return d;
}

// Each read says how much of every remembered earlier read it keeps: the
// entries up to the first that differs in any field, and no more than the
// reads between kept.
TEST(TaskLineage, EachReadKeepsTheEntriesBeforeTheFirstChange) {
  std::vector<std::shared_ptr<const zibapi::TaskDetail>> reads = {
      detailOf(7, {"a", "b", "c"}),
      detailOf(7, {"a", "b", "c more"}),
      detailOf(7, {"a", "b", "c more", "d"}),
      detailOf(7, {"a", "B", "c more", "d"}),
      detailOf(7, {"a", "B", "c more", "d", "e"}),
      detailOf(7, {"a", "B", "c more", "d", "e", "f"}),
  };
  std::vector<std::shared_ptr<const TaskLineage>> lineage = {nullptr};
  for (size_t i = 1; i < reads.size(); i++) {
    lineage.push_back(TaskLineage::After(reads[i - 1], lineage.back().get(), *reads[i]));
  }
  struct {
    size_t read, earlier, keeps;
  } cases[] = {
      {1, 0, 2}, {2, 1, 3}, {2, 0, 2}, {3, 2, 1}, {3, 0, 1}, {4, 3, 4}, {4, 2, 1},
      {4, 1, 1}, {4, 0, 1}, {5, 4, 5}, {5, 1, 1}, {5, 0, 0},  // five reads back: no longer
                                                              // remembered
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineage[c.read]->Keeps(reads[c.earlier]), c.keeps) << c.read << " of " << c.earlier;
  }
  EXPECT_EQ(lineage[5]->Keeps(reads[5]), 0u) << "a read is not its own earlier read";
  EXPECT_EQ(lineage[5]->Keeps(nullptr), 0u);

  auto status = std::make_shared<zibapi::TaskDetail>(*reads[5]);
  (*status->Timeline)[2].Status = "interrupted";
  EXPECT_EQ(TaskLineage::After(reads[5], lineage[5].get(), *status)->Keeps(reads[5]), 2u)
      << "a field besides the text";
  EXPECT_EQ(TaskLineage::After(reads[5], lineage[5].get(), *detailOf(8, {"a"})), nullptr)
      << "another task";
  EXPECT_EQ(TaskLineage::After(nullptr, nullptr, *reads[0]), nullptr) << "nothing read before";
}

// Entries a reader copied from the read before are not compared again, and
// the comparison goes on after them: what it keeps is the same, counted
// from there; a count past either timeline stops at the shorter one.
TEST(TaskLineage, EntriesKnownToBeKeptAreCountedWithoutALook) {
  const auto was = detailOf(7, {"a", "b", "c", "d"});
  const auto now = detailOf(7, {"a", "b", "c", "d more", "e"});
  for (const size_t known : {size_t{0}, size_t{2}, size_t{3}}) {
    EXPECT_EQ(TaskLineage::After(was, nullptr, *now, known)->Keeps(was), 3u) << known;
  }
  auto copied = std::make_shared<zibapi::TaskDetail>(*now);
  (*copied->Timeline)[0].Text = "read as the same";
  EXPECT_EQ(TaskLineage::After(was, nullptr, *copied, 2)->Keeps(was), 3u)
      << "the copied entries are taken at the reader's word";
  EXPECT_EQ(TaskLineage::After(was, nullptr, *detailOf(7, {"a", "b", "c", "d"}), 9)->Keeps(was),
            4u);
}

}  // namespace
}  // namespace kuvo::appstate
