#pragma once

// Hand-offs and folder waits in words: the hand-off line under a composer,
// the status word and tooltip of a task row whose task waits for its
// folder, and who holds that folder. The drawn count, line and chip are
// App::dispatchCount, App::dispatchStatus and App::taskDirWaitChip.
//
//   auto [word, tip] = taskRowWord(task);
//   ui::Text(ctx, dispatchLine({.Kind = "main"}, snap));
//
// Thread contract: pure functions of their arguments, the catalog and
// $HOME; any thread.

#include <string>
#include <utility>

#include "apps/mac/internal/appstate/state.h"

namespace kuvo::mac {

// The owner's running hand-offs in the snapshot's seat status.
int64_t runningDispatches(const zibapi::DispatchOwner& owner, const appstate::Snapshot& snap);
// "AI: <lead> │ <whether hand-offs are allowed>".
std::string dispatchLine(const zibapi::DispatchOwner& owner, const appstate::Snapshot& snap);
// The same with the listed record of a task owner already found (the last
// of its id in the snapshot's list; null when none), and a session owner's
// record when the caller holds it (null: the last of its id in the list).
std::string dispatchLine(const zibapi::DispatchOwner& owner, const appstate::Snapshot& snap,
                         const zibapi::Task* listed, const zibapi::OwnerSession* session = nullptr);
// The status word of a task row, and its tooltip (empty unless the task
// waits for its folder).
std::pair<std::string, std::string> taskRowWord(const zibapi::Task& task);
// "zoz <seat>" for a hand-off holding the folder, else "#<task>".
std::string dirWaitWho(const zibapi::TaskDirWait& wait);
// Who holds which folder, and that the task starts by itself afterwards.
std::string dirWaitTip(const zibapi::TaskDirWait& wait);

}  // namespace kuvo::mac
