#include "orvo/internal/text/engine.h"

#include "base/std_log.h"
#include "orvo/internal/text/stub_engine.h"

namespace orvo::text {

std::unique_ptr<engine> newEngine() {
  base::Result<std::unique_ptr<engine>> made = newCoreText();
  if (made) return std::move(*made);
  base::Printf("orvo: {}: text will not show", made.error().Message());
  return std::make_unique<stubEngine>();
}

}  // namespace orvo::text
