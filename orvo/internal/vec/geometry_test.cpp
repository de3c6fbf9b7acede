#include "orvo/internal/vec/geometry.h"

#include <gtest/gtest.h>

#include "orvo/internal/vec/scanner.h"
#include "orvo/internal/vec/transform_list.h"

namespace orvo::vec {
namespace {

void expectMatrix(const matrix& m, const matrix& want) {
  EXPECT_NEAR(m.a, want.a, 1e-12);
  EXPECT_NEAR(m.b, want.b, 1e-12);
  EXPECT_NEAR(m.c, want.c, 1e-12);
  EXPECT_NEAR(m.d, want.d, 1e-12);
  EXPECT_NEAR(m.e, want.e, 1e-12);
  EXPECT_NEAR(m.f, want.f, 1e-12);
}

TEST(Matrix, ProductAppliesRightFirst) {
  matrix shift = matrix::translate(10, 0);
  matrix doubled = matrix::scale(2, 2);
  point p = shift.mul(doubled).apply({1, 1});
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 2);
}

TEST(Matrix, InvertAndStretch) {
  matrix m{2, 0, 0, 4, 3, 5};
  std::optional<matrix> inv = m.invert();
  ASSERT_TRUE(inv);
  point back = inv->apply(m.apply({7, -3}));
  EXPECT_DOUBLE_EQ(back.x, 7);
  EXPECT_DOUBLE_EQ(back.y, -3);
  EXPECT_FALSE((matrix{1, 2, 2, 4, 0, 0}.invert()));
  EXPECT_FALSE((matrix{1e300, 0, 0, 1e300, 0, 0}.invert()));
  EXPECT_DOUBLE_EQ(m.stretch(), 4);
  EXPECT_DOUBLE_EQ(parseTransform("rotate(30) scale(3)").stretch(), 3);
}

TEST(Box, UnionAndTransform) {
  box a{0, 0, 2, 2};
  box u = a.unionWith({5, -1, 1, 1});
  EXPECT_EQ(u.x, 0);
  EXPECT_EQ(u.y, -1);
  EXPECT_EQ(u.w, 6);
  EXPECT_EQ(u.h, 3);
  box r = a.transform(parseTransform("rotate(90)"));
  EXPECT_NEAR(r.x, -2, 1e-12);
  EXPECT_NEAR(r.y, 0, 1e-12);
  EXPECT_NEAR(r.w, 2, 1e-12);
  EXPECT_NEAR(r.h, 2, 1e-12);
}

TEST(TransformList, ReadsEachFormAndRejectsWholeListsOnError) {
  expectMatrix(parseTransform("translate(10)"), {1, 0, 0, 1, 10, 0});
  expectMatrix(parseTransform("scale(2)"), {2, 0, 0, 2, 0, 0});
  expectMatrix(parseTransform("matrix(1,2,3,4,5,6)"), {1, 2, 3, 4, 5, 6});
  expectMatrix(parseTransform(" translate(1 2) , scale(2 3) "), {2, 0, 0, 3, 1, 2});
  point p = parseTransform("rotate(90 10 10)").apply({20, 10});
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 20, 1e-12);
  expectMatrix(parseTransform("skewX(45)"), {1, 0, 1, 1, 0, 0});
  for (const char* bad : {"scale(2) foo", "scale(1 2 3)", "Scale(2)", "translate(1", "rotate(1 2)",
                          "matrix(1 2 3 4 5 6 7)", "scale 2", "translate(x)"}) {
    SCOPED_TRACE(bad);
    expectMatrix(parseTransform(bad), {});
  }
  expectMatrix(parseTransform(""), {});
}

TEST(Scanner, NumberGrammar) {
  struct Case {
    const char* text;
    std::vector<double> want;
  };
  for (const Case& c : {
           Case{"1.5.5", {1.5, 0.5}},
           Case{"10-5", {10, -5}},
           Case{"5. .5 +3", {5, 0.5, 3}},
           Case{"1e2 1e 1E-1", {100, 1}},
           Case{"1,2 , 3,,4", {1, 2, 3}},
           Case{". 1", {}},
           Case{"-", {}},
           Case{"1e400", {}},
           Case{"1e-400 2", {0, 2}},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numbers(c.text), c.want);
  }
  scanner s{"e5"};
  double v = 0;
  EXPECT_FALSE(s.number(&v));
  EXPECT_EQ(s.pos, 0u);
}

}  // namespace
}  // namespace orvo::vec
