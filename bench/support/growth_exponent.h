#pragma once

// How fast a cost grows with its input: the exponent k of time ~ size^k
// through two measurements, the log of the time ratio over the log of the size
// ratio. 1 is linear, 2 quadratic; a figure well above 1 where the work should
// be linear points at a copy or a rescan hidden in a loop.
//
//   state.counters["growth_exponent"] = bench::GrowthExponent(t1k, t16k, 1000, 16000);
//
// Times (or any cost) and sizes need only share units with their pair; a zero
// or negative time gives a NaN or an infinity, as the logarithm does.

#include <cmath>

namespace bench {

inline double GrowthExponent(double timeSmall, double timeLarge, double sizeSmall,
                             double sizeLarge) {
  return std::log(timeLarge / timeSmall) / std::log(sizeLarge / sizeSmall);
}

}  // namespace bench
