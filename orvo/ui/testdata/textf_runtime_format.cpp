// Outside text handed to Textf as its format (built by the CompileCheck
// test; with KUVO_WITHIN_LIMITS the text is an argument and builds).
#include <string>

#include "orvo/ui/api_gen.h"

// expect-error: is not a constant expression

namespace orvo::ui {

void show(const Context& ctx, const std::string& fromOutside) {
#if defined(KUVO_WITHIN_LIMITS)
  Textf(ctx, "{}", fromOutside);
  Textf(ctx, "{} of {}", 3, 7);
#else
  Textf(ctx, fromOutside);
#endif
}

}  // namespace orvo::ui
