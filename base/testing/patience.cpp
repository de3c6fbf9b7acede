// The tests' safety deadline (see patience.h).

#include "base/testing/patience.h"

#include <cmath>
#include <cstdlib>
#include <thread>

namespace base::testing {

double TimeScale() {
  const char* text = std::getenv("KUVO_TEST_TIME_SCALE");
  if (text == nullptr || *text == 0) return 1;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  // A scale below 1 would shorten the nets the tests were written with; one
  // that does not parse as a whole is a typo, not a wish for a tighter bound.
  if (*end != 0 || !std::isfinite(scale) || scale < 1) return 1;
  return scale;
}

std::chrono::milliseconds Patience(std::chrono::milliseconds least) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
      std::ceil(static_cast<double>(least.count()) * TimeScale())));
}

bool Eventually(const std::function<bool()>& pred, std::chrono::microseconds nap) {
  const auto until = std::chrono::steady_clock::now() + Patience();
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(nap);
  }
  return true;
}

}  // namespace base::testing
