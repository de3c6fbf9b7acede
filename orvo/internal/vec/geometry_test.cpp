/*
 * Tests the geometry types together with the transform-list parser and the number scanner. The
 * parser also supplies rotated matrices for the matrix and box tests, so a fault in it can show up
 * there too. Results that pass through trigonometry are compared with a small tolerance, while
 * scanned numbers must match exactly.
 */
#include "orvo/internal/vec/geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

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
  // The scale takes (1, 1) to (2, 2) and the shift then gives (12, 2); the other order would give
  // (22, 2).
  point p = shift.mul(doubled).apply({1, 1});
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 2);
}

TEST(Matrix, InvertAndStretch) {
  matrix m{2, 0, 0, 4, 3, 5};
  std::optional<matrix> inv = m.invert();
  ASSERT_TRUE(inv);
  // m takes (7, -3) to (17, -7), and the inverse has to bring it back.
  point back = inv->apply(m.apply({7, -3}));
  EXPECT_DOUBLE_EQ(back.x, 7);
  EXPECT_DOUBLE_EQ(back.y, -3);
  // The determinant is 1·4 - 2·2 = 0.
  EXPECT_FALSE((matrix{1, 2, 2, 4, 0, 0}.invert()));
  // Here the determinant, 1e600, overflows to infinity, which tests the check for a finite value.
  EXPECT_FALSE((matrix{1e300, 0, 0, 1e300, 0, 0}.invert()));
  EXPECT_DOUBLE_EQ(m.stretch(), 4);
  // A rotation lengthens nothing, so only the scale counts.
  EXPECT_DOUBLE_EQ(parseTransform("rotate(30) scale(3)").stretch(), 3);
}

TEST(Box, UnionAndTransform) {
  box a{0, 0, 2, 2};
  box u = a.unionWith({5, -1, 1, 1});
  EXPECT_EQ(u.x, 0);
  EXPECT_EQ(u.y, -1);
  EXPECT_EQ(u.w, 6);
  EXPECT_EQ(u.h, 3);
  // The quarter turn maps (x, y) to (-y, x), so the square from 0 to 2 lands between -2 and 0 in
  // x.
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
  // The scale, written last, applies first, so the translation stays 1, 2 and is not scaled.
  expectMatrix(parseTransform(" translate(1 2) , scale(2 3) "), {2, 0, 0, 3, 1, 2});
  // The turn is about (10, 10): a point 10 to its right ends up 10 further along y.
  point p = parseTransform("rotate(90 10 10)").apply({20, 10});
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 20, 1e-12);
  expectMatrix(parseTransform("skewX(45)"), {1, 0, 1, 1, 0, 0});
  // One bad item voids the list: even the valid scale(2) before foo is dropped, and the identity
  // comes back.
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
  // A second point or a sign starts a new number, and reading ends at the first thing that is not
  // one. The two extremes differ: 1e400 is refused, while 1e-400 reads as 0 and the scan goes on.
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
  // A failed read must leave the position where it was.
  EXPECT_EQ(s.pos, 0u);
}

// Every numeral reads as the double nearest its decimal value, which
// std::from_chars gives, bit for bit: at the edges of the short numerals read
// by arithmetic (15 and 16 digits, exponents of 22 and 23 either way) and
// over a sweep of generated numerals of every length, point and exponent.
TEST(Scanner, NumeralsReadAsTheNearestDouble) {
  auto expectNearest = [](const std::string& numeral) {
    SCOPED_TRACE(numeral);
    double want = 0;
    auto [end, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), want);
    // A failed ASSERT leaves only this lambda, so the remaining numerals are still tried.
    ASSERT_EQ(ec, std::errc());
    ASSERT_EQ(end, numeral.data() + numeral.size());
    std::vector<double> got = numbers(numeral);
    ASSERT_EQ(got.size(), 1u);
    // Comparing bits tells -0 from 0, which == on doubles would not.
    EXPECT_EQ(std::bit_cast<uint64_t>(got[0]), std::bit_cast<uint64_t>(want));
    std::vector<double> negative = numbers("-" + numeral);
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_EQ(std::bit_cast<uint64_t>(negative[0]), std::bit_cast<uint64_t>(-want));
  };
  // 9007199254740993 is 2^53 + 1, exactly halfway between two doubles, so it tests how ties are
  // rounded.
  for (const char* numeral : {"0",
                              "0.1",
                              "0.3",
                              "123456789012345",
                              "1234567890123456",
                              "9007199254740993",
                              "999999999999999",
                              "0.000000000000001",
                              "1e22",
                              "1e23",
                              "1e-22",
                              "1e-23",
                              "123456789012345e22",
                              "123456789012345e-22",
                              "8.589973e9",
                              "3.14159265358979",
                              "2.2250738585072014e-308",
                              "1.7976931348623157e308",
                              "5e-324",
                              "1e0000000000000000000005",
                              "0000000000000000001.5",
                              "12E+3"}) {
    expectNearest(numeral);
  }
  // The fixed start value makes every run test the same numerals.
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The high bits are used because the low bits of such a generator repeat after short periods.
    return (state >> 33) % n;
  };
  for (int k = 0; k < 20000; ++k) {
    size_t length = 1 + next(18);
    std::string numeral;
    for (size_t i = 0; i < length; ++i) numeral.push_back(static_cast<char>('0' + next(10)));
    // The point may land at either end, giving forms such as .5 and 5. as well.
    if (next(3) != 0) numeral.insert(next(length + 1), ".");
    if (numeral == ".") numeral = "0.";
    // About one numeral in four gets an exponent, from -30 to 30.
    if (next(4) == 0) numeral += "e" + std::to_string(static_cast<int>(next(61)) - 30);
    expectNearest(numeral);
  }
}

}  // namespace
}  // namespace orvo::vec
