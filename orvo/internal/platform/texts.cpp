/*
 * Keeps the current texts behind one atomic pointer, which readers load and SetTexts replaces
 * whole.
 */
#include "orvo/internal/platform/texts.h"

#include <atomic>

namespace orvo::platform {
namespace {

std::atomic<std::shared_ptr<const Texts>>& current() {
  // Never freed, so calls during static destruction still find it.
  static auto* texts =
      new std::atomic<std::shared_ptr<const Texts>>(std::make_shared<const Texts>());
  return *texts;
}

}  // namespace

std::shared_ptr<const Texts> CurrentTexts() { return current().load(); }

void SetTexts(Texts texts) { current().store(std::make_shared<const Texts>(std::move(texts))); }

}  // namespace orvo::platform
