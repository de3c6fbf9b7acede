#pragma once

// The navigation column's words that other views share.
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <string>
#include <string_view>

namespace kuvo::mac {

// The display word of a task status: "Done" for "idle", "Error" for "error"
// and "failed", "Waiting" for "waiting" and "blocked", and so on; the state
// model's label for any status it does not know.
std::string taskStatusWord(std::string_view status);

}  // namespace kuvo::mac
