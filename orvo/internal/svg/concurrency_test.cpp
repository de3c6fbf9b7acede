#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orvo/internal/svg/svg_test_support.h"

namespace orvo::svg {
namespace {

// Uses every kind of layer (group opacity, clip, mask) so that concurrent
// draws exercise the pooled renderers' spare layers.
const char* kBusy = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">
  <linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="currentColor"/></linearGradient>
  <clipPath id="c" clipPathUnits="objectBoundingBox"><circle cx=".5" cy=".5" r=".45"/></clipPath>
  <mask id="m"><rect width="48" height="48" fill="url(#g)"/></mask>
  <g opacity="0.7"><rect x="4" y="4" width="30" height="30" fill="url(#g)"/><circle cx="30" cy="30" r="14" fill="#08f"/></g>
  <rect x="10" y="10" width="34" height="20" fill="#0a4" clip-path="url(#c)" mask="url(#m)"/>
  <path d="M4 44 Q24 20 44 44" fill="none" stroke="currentColor" stroke-width="3" stroke-dasharray="4 2"/>
</svg>)svg";

TEST(Concurrency, EightThreadsDrawIdenticalPixels) {
  Doc doc = mustParse(kBusy);
  const Color color{20, 120, 200, 255};
  Pixels small = render(doc, 24, 24, color);
  Pixels large = render(doc, 61, 47, color);
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // Alternate sizes so renderers also change size under contention.
        bool big = (i + t) % 2 == 0;
        Pixels p = big ? render(doc, 61, 47, color) : render(doc, 24, 24, color);
        if (!(p == (big ? large : small))) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(Concurrency, FirstDrawsFromEightThreadsMakeOneKeptOutline) {
  // Straight strokes keep the outline the first draw makes; eight threads
  // that all draw first must each get the pixels of a document drawn alone.
  const char* text = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 30">
    <polygon points="2,2 27,4 15,28" fill="#fc0" stroke="#123" stroke-width="1.5"/>
    <polyline points="3,25 10,6 16,25 24,7" fill="none" stroke="#a30" stroke-linejoin="bevel"/>
  </svg>)svg";
  Pixels want = render(mustParse(text), 45, 45);
  Doc doc = mustParse(text);
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      if (!(render(doc, 45, 45) == want)) ++mismatches[t];
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace orvo::svg
