#pragma once

// The chip of a task locked to model makers: "Locked · anthropic+openai".
//
//   lockedChip(ctx, task);  // nothing for a task without a lock
//
// Thread contract: UI thread, inside a build pass; lockedText is pure.

#include <string>

#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

std::string lockedText(const zibapi::TaskLock& locked);
void lockedChip(const orvo::ui::Context& ctx, const zibapi::Task& task);

}  // namespace kuvo::mac
