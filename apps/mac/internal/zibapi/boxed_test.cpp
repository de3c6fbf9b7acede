#include "apps/mac/internal/zibapi/boxed.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "apps/mac/internal/zibapi/record_codec.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::zibapi {
namespace {

// A copy holds a part of its own: changing one leaves the other as it was,
// as with std::optional; absent parts compare equal and a moved box is empty.
TEST(Boxed, CopiesWhatItHoldsAndComparesAsAnOptional) {
  Boxed<std::string> a = std::string("first");
  Boxed<std::string> b = a;
  *b += " changed";
  EXPECT_EQ(*a, "first");
  EXPECT_EQ(*b, "first changed");
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  Boxed<std::string> none;
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(none == std::nullopt);
  EXPECT_TRUE(none == Boxed<std::string>(std::nullopt));
  EXPECT_FALSE(none == a);
  EXPECT_EQ(none.value_or("fallback"), "fallback");
  Boxed<std::string> moved = std::move(a);
  EXPECT_EQ(*moved, "first");
  a = std::nullopt;
  EXPECT_FALSE(a);
  EXPECT_EQ(a.emplace("again"), "again");
}

// A task's boxed parts read and write as its optional ones did: absent parts
// are left out, null reads as absent, and a copied task is equal and apart.
TEST(Boxed, ATasksBoxedPartsReadAndWriteAsOptionalOnes) {
  base::Result<Task> task = DecodeRecord<Task>(
      R"({"id":3,"usage":{"output":8},"dirWait":null,"actual":{"model":"opus"}})");
  ASSERT_TRUE(task);
  ASSERT_TRUE(task->Usage);
  EXPECT_EQ(task->Usage->Output, 8);
  EXPECT_FALSE(task->DirWait);
  ASSERT_TRUE(task->Actual);
  EXPECT_EQ(task->Actual->Model, "opus");
  base::Result<std::string> written = EncodeRecord(*task);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->find("dirWait"), std::string::npos);
  EXPECT_EQ(written->find("pick"), std::string::npos);
  Task copy = *task;
  EXPECT_EQ(copy, *task);
  copy.Usage->Output = 9;
  EXPECT_EQ(task->Usage->Output, 8);
  EXPECT_FALSE(copy == *task);
}

}  // namespace
}  // namespace kuvo::zibapi
