#pragma once

// How a document's URL scheme task moves its view's navigation on.
//
// Thread contract: main thread.

#include "standin/darwin/types.h"

namespace standin::webkit {

void DocumentResponded(darwin::Id web, darwin::Id task, darwin::Id response);
void DocumentFinished(darwin::Id web, darwin::Id task);
void DocumentFailed(darwin::Id web, darwin::Id task, darwin::Id error);

}  // namespace standin::webkit
