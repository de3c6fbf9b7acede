// A system drag source given two options values (built by the CompileCheck
// test; with KUVO_WITHIN_LIMITS it is given at most one, and builds).
#include "orvo/transfer/data.h"
#include "orvo/transfer/drag.h"
#include "orvo/ui/api_gen.h"

// expect-error: no matching function for call to

namespace orvo::ui {

void makeSource(Element e, const transfer::Data& data, const transfer::DragOptions& options) {
#if defined(KUVO_WITHIN_LIMITS)
  e.DragData(data);
  e.DragData(data, options);
  e.DragDataFrom([data] { return data; }, options);
#else
  e.DragData(data, options, options);
#endif
}

}  // namespace orvo::ui
