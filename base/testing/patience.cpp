// The tests' safety deadline (see patience.h).

#include "base/testing/patience.h"

#include <cmath>
#include <cstdlib>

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

}  // namespace base::testing
