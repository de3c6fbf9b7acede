#pragma once

// Calls from pages to bound services (orvo/services/service.h): the page bridge hands
// each call message here; the call is checked (the page must be trusted),
// its method found, its arguments read into the parameter types, the method
// run, and exactly one reply queued for the page. The framework's own
// "orvo:window" service is bound here too.
//
// Thread contract: handleCall runs on a task of its own for trusted windows
// and on the main thread for untrusted ones (which only get the refusal).

#include <string>
#include <string_view>

#include "base/context.h"
#include "orvo/window/page_state.h"

namespace orvo {

class Window;

void handleCall(Window& w, const base::Context& pageCtx, std::string_view body, bool trusted);
// The reply message of a call.
message encodeReply(int64_t id, const std::string& key, const std::string& value,
                    const base::Error& err);
// Binds "orvo:window" once; a failure stops the program.
void bindWindowService();

}  // namespace orvo
