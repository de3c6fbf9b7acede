#include "orvo/internal/text/engine.h"

#include <mutex>

#include "base/std_log.h"
#include "orvo/internal/text/stub_engine.h"

namespace orvo::text {
namespace {

struct installedMaker {
  std::mutex mu;
  engineMaker maker;  // guarded by mu
};

installedMaker& installed() {
  static installedMaker m;
  return m;
}

}  // namespace

void SetEngineMaker(engineMaker maker) {
  installedMaker& m = installed();
  std::lock_guard lock(m.mu);
  m.maker = std::move(maker);
}

std::unique_ptr<engine> newEngine() {
  engineMaker maker;
  {
    installedMaker& m = installed();
    std::lock_guard lock(m.mu);
    maker = m.maker;
  }
  // A program that links no platform engine (the toolkit's and windows'
  // tests, the benchmarks) asked for the fallback engine: nothing to report.
  if (!maker) return std::make_unique<stubEngine>();
  base::Result<std::unique_ptr<engine>> made = maker();
  if (made) return std::move(*made);
  base::Printf("orvo: {}: text will not show", made.error().Message());
  return std::make_unique<stubEngine>();
}

}  // namespace orvo::text
