/*
 * Adapts a function taking the public Context to the engine's context; an empty function builds
 * nothing.
 */
#include "orvo/ui/api/view.h"

#include "orvo/ui/core/context.h"

namespace orvo::ui {

Content View(std::function<void(Context&)> fn) {
  Content content;
  content.view = [fn = std::move(fn)](context& c) {
    Context ctx = makeContext(&c);
    if (fn) fn(ctx);
  };
  return content;
}

}  // namespace orvo::ui
