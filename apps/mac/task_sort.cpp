// The order of the column's task groups: by recent activity (the default)
// or by creation date, kept in the one-line file "task-sort", which holds
// "created" or "recent".

#include <string>

#include "apps/mac/app.h"
#include "apps/mac/preferences.h"

namespace kuvo::mac {

void App::loadTaskSort() {
  if (readPreference(files.taskSort) == "created") taskSort = "created";
}

void App::setTaskSort(const std::string& order) {
  if (order == taskSort) return;
  taskSort = order;
  // The column sorts again on its next frame even when the list is the same.
  lastSplit.of = nullptr;
  lastSplit.active.clear();
  lastSplit.closed.clear();
  writePreference(files.taskSort, order.empty() ? "recent" : order, /*isDefault=*/false,
                  atDefault::kWrite);
}

}  // namespace kuvo::mac
