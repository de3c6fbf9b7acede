#include "base/function_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace base {
namespace {

int twice(int v) { return 2 * v; }

int callWith(FunctionRef<int(int)> fn, int v) { return fn ? fn(v) : -1; }

// Every kind of callable is called in place, with what it captured by
// reference seen as it is at the call; the empty ones are told apart.
TEST(FunctionRef, CallsWhatItRefersToAndTellsAnEmptyOne) {
  int scale = 3, offset = 1, calls = 0;
  auto lambda = [&](int v) {
    calls++;
    return v * scale + offset;
  };
  EXPECT_EQ(callWith(lambda, 2), 7);
  scale = 4;
  EXPECT_EQ(callWith(lambda, 2), 9);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(callWith([](int v) { return v + 100; }, 1), 101);
  EXPECT_EQ(callWith(&twice, 21), 42);
  EXPECT_EQ(callWith(twice, 22), 44);
  std::function<int(int)> held = [&](int v) { return v - offset; };
  EXPECT_EQ(callWith(held, 5), 4);
  const std::function<int(int)>& asConst = held;
  EXPECT_EQ(callWith(asConst, 6), 5);

  std::function<int(int)> none;
  int (*nothing)(int) = nullptr;
  EXPECT_EQ(callWith(none, 1), -1);
  EXPECT_EQ(callWith(nothing, 1), -1);
  EXPECT_EQ(callWith(nullptr, 1), -1);
  EXPECT_EQ(callWith({}, 1), -1);
}

// A callable that takes its arguments by reference gets the caller's own.
TEST(FunctionRef, PassesArgumentsThrough) {
  auto exclaim = [](std::string& s) { s += "!"; };
  FunctionRef<void(std::string&)> append = exclaim;  // exclaim outlives it
  std::string seen = "hi";
  append(seen);
  EXPECT_EQ(seen, "hi!");
}

TEST(FunctionRefDeathTest, CallingAnEmptyOneStops) {
  FunctionRef<void()> empty;
  EXPECT_DEATH(empty(), "an empty FunctionRef was called");
}

}  // namespace
}  // namespace base
