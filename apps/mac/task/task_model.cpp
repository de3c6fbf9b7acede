/*
 * Decides which seat, model and effort a new task asks for, keeps that choice in a short text file
 * and draws the menu that changes it. The wish in newSeat and newModel is stored apart from what
 * currently holds: taskSeat, modelSeat and taskModel check it against a snapshot when asked, so a
 * paused seat or a vanished model falls back to a default without erasing the wish. The chip and
 * the create request both use these answers. Choosing a seat also affects the task lock, which
 * setSeat switches off when the seat has no maker.
 */
#include "apps/mac/task/task_model.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "apps/mac/config/preferences.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/chips.h"
#include "base/files.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// A seat file is four short lines; anything longer is not one.
constexpr int64_t kSeatFileMax = 64 << 10;

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged;
// null means no seat has the name.
const zibapi::Seat* seatNamed(const std::vector<zibapi::Seat>& seats, std::string_view name) {
  for (const zibapi::Seat& s : seats) {
    if (s.Name == name) return &s;
  }
  return nullptr;
}

std::string trimmedLine(std::string_view line) { return std::string(base::TrimSpace(line)); }

// The seats offSeats or aiPaused names, from one pass over each list.
std::set<std::string, std::less<>> unavailableSeats(const appstate::Snapshot& snap) {
  std::set<std::string, std::less<>> off = offSeats(snap);
  if (snap.Team.AIs == nullptr) return off;
  // Holds views into the snapshot's records, which outlive this call. If a seat is named first by
  // a running source and later by a paused one, the second insert fails and the seat stays
  // available.
  std::set<std::string_view> named;
  for (const zibapi::AISource& source : zibapi::Items(snap.Team.AIs->Sources)) {
    for (const zibapi::AIModel& m : zibapi::Items(source.Models)) {
      // The first model naming a seat decides, as in aiPaused.
      if (named.insert(m.Seat).second && (source.Paused || m.Paused)) off.insert(m.Seat);
    }
  }
  return off;
}

}  // namespace

// The reference points into the snapshot's shared list, or to a static empty one when no seats
// were read, so callers can loop without a null check.
const std::vector<zibapi::Seat>& seatList(const appstate::Snapshot& snap) {
  static const std::vector<zibapi::Seat> none;
  return snap.Seats != nullptr ? *snap.Seats : none;
}

std::set<std::string, std::less<>> offSeats(const appstate::Snapshot& snap) {
  std::set<std::string, std::less<>> out;
  if (snap.SeatStatus == nullptr) return out;
  for (const zibapi::SeatStatus& s : zibapi::Items(snap.SeatStatus->Seats)) {
    if (s.Disabled) out.insert(s.Name);
  }
  return out;
}

bool aiPaused(const appstate::Snapshot& snap, std::string_view seat) {
  if (snap.Team.AIs == nullptr || !snap.Team.AIs->Sources) return false;
  for (const zibapi::AISource& source : *snap.Team.AIs->Sources) {
    if (!source.Models) continue;
    for (const zibapi::AIModel& m : *source.Models) {
      if (m.Seat == seat) return source.Paused || m.Paused;
    }
  }
  return false;
}

bool unavailable(const appstate::Snapshot& snap, std::string_view seat) {
  // The views ask of every seat and AI they list, each frame: the answer
  // comes from one set per seat status and AI list, which the snapshots
  // share until a new one is read; the set made afresh per question made
  // the AIs tab's frame cost the square of the lists and more. The records
  // are held so that their addresses name them.
  struct madeFrom {
    std::shared_ptr<const zibapi::SeatStatusResponse> status;
    std::shared_ptr<const zibapi::AIs> ais;
    std::set<std::string, std::less<>> off;
  };
  // One cache per thread, so it needs no mutex. It is rebuilt when either pointer differs;
  // contents are not compared, so a record must be replaced, not edited in place, for a change to
  // be seen.
  thread_local std::optional<madeFrom> made;
  if (!made || made->status != snap.SeatStatus || made->ais != snap.Team.AIs) {
    made = madeFrom{.status = snap.SeatStatus, .ais = snap.Team.AIs, .off = unavailableSeats(snap)};
  }
  return made->off.contains(seat);
}

std::vector<zibapi::Seat> leadSeats(const std::vector<zibapi::Seat>& seats) {
  std::vector<zibapi::Seat> out;
  for (const zibapi::Seat& s : seats) {
    if (s.CanLead) out.push_back(s);
  }
  return out;
}

std::string deref(const std::optional<std::string>& text) { return text.value_or(""); }

// Tries the wanted effort, then the option's default, then the first listed. With efforts {"low",
// "high"} and default "low", wanting "high" gives "high" and wanting "max" gives "low". Without a
// list or a default the result is empty.
std::string effortFor(const zibapi::ModelOption& option, std::string_view wanted) {
  const std::vector<std::string> none;
  const std::vector<std::string>& efforts = option.Efforts ? *option.Efforts : none;
  if (std::ranges::find(efforts, wanted) != efforts.end()) return std::string(wanted);
  if (option.DefaultEffort) return *option.DefaultEffort;
  if (!efforts.empty()) return efforts.front();
  return "";
}

// When the seat has an effort set, models that list no efforts are left out; otherwise all options
// pass.
std::vector<zibapi::ModelOption> taskModelOptions(const zibapi::Seat& seat,
                                                  const appstate::Snapshot& snap) {
  bool seatEffort = !deref(seat.Effort).empty();
  std::vector<zibapi::ModelOption> out;
  for (zibapi::ModelOption& o : seatModelOptions(snap.SeatModels.Claude, snap.SeatModels.Codex,
                                                 snap.SeatModels.Seats, seat)) {
    bool hasEfforts = o.Efforts && !o.Efforts->empty();
    if (hasEfforts || !seatEffort) out.push_back(std::move(o));
  }
  return out;
}

// Before the task reports what it ran on, this shows what was asked for; afterwards the actual
// model and effort take over, with the seat's label as the fallback name. A seat missing from the
// list shows by its plain name.
std::string taskModelName(const std::vector<zibapi::Seat>& seats, const zibapi::Task& task) {
  std::string name = locales::TasksDefault();
  if (!deref(task.Seat).empty()) {
    name = *task.Seat;
    for (const zibapi::Seat& s : seats) {
      if (s.Name == *task.Seat) name = base::TrimSpace(s.Label).empty() ? s.Name : s.Label;
    }
  }
  if (!task.Actual) return modelEffort(task.Model, task.Effort, name);
  std::string shown = modelName(task.Actual->Model, name);
  std::string separator = " · ";
  if (task.Actual->Switched) {
    shown = locales::TasksSwitched(shown);
    separator = "· ";
  }
  if (!deref(task.Actual->Effort).empty()) shown += separator + *task.Actual->Effort;
  return shown;
}

// The first line is the chosen seat, written even when empty, so that the override keeps its place
// below it. A seat "a" with model "m" at "high" gives the lines a, a, m, high; without a model
// only the first is written.
std::string seatFileText(const std::string& seat, const taskModelPick& pick) {
  std::string text = seat + "\n";
  if (!pick.model.empty()) text += pick.seat + "\n" + pick.model + "\n" + pick.effort + "\n";
  return text;
}

std::pair<std::string, taskModelPick> readSeatFile(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    lines.push_back(
        trimmedLine(text.substr(start, nl == std::string_view::npos ? nl : nl - start)));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // The loop pushes at least one line, even for empty text, so three more make indexes 0 to 3
  // valid for any input.
  lines.resize(lines.size() + 3);
  taskModelPick pick;
  // An override needs both its seat and its model; the effort may be blank.
  if (!lines[1].empty() && !lines[2].empty()) pick = {lines[1], lines[2], lines[3]};
  return {lines[0], pick};
}

// An empty result means the default. While no seats are known the wish is returned unchecked;
// later it must be available and able to lead. newSeat itself is not changed, so the choice
// returns once the seat is available again.
std::string App::taskSeat(const appstate::Snapshot& snap) {
  if (newSeat.empty() || seatList(snap).empty()) return newSeat;
  if (unavailable(snap, newSeat)) return "";
  const zibapi::Seat* seat = seatNamed(seatList(snap), newSeat);
  return seat != nullptr && seat->CanLead ? newSeat : "";
}

// Finds the seat whose models are offered: the chosen one, or the main seat under the default. The
// flag tells whether it has any model to pick; no match gives an empty seat and false.
std::pair<zibapi::Seat, bool> App::modelSeat(const appstate::Snapshot& snap) {
  std::string name = taskSeat(snap);
  if (name.empty() && snap.MainSeat != nullptr && !unavailable(snap, snap.MainSeat->Seat)) {
    name = snap.MainSeat->Seat;
  }
  for (const zibapi::Seat& s : leadSeats(seatList(snap))) {
    if (s.Name == name) return {s, !taskModelOptions(s, snap).empty()};
  }
  return {zibapi::Seat{}, false};
}

taskModelChoice App::taskModel(const appstate::Snapshot& snap) {
  auto [seat, hasModels] = modelSeat(snap);
  taskModelChoice out{.seat = seat};
  // A picked model counts only for the seat it was picked for, so one left over from another seat
  // is ignored.
  if (!hasModels || newModel.seat != seat.Name || newModel.model.empty()) return out;
  for (const zibapi::ModelOption& o : taskModelOptions(seat, snap)) {
    if (o.ID != newModel.model) continue;
    out.model = o.ID;
    out.effort = effortFor(o, newModel.effort);
    // A pick equal to the seat's own settings is no change. For a seat set to "m" at "high",
    // picking "m" at "high" clears the result, while "m" at "low" counts as changed.
    out.changed = out.model != deref(seat.Model) || out.effort != deref(seat.Effort);
    out.option = o;
    if (!out.changed) {
      out.model.clear();
      out.effort.clear();
    }
    return out;
  }
  return out;
}

// Leaves the request alone unless the model choice differs from the seat's own. Under the default
// it writes the main seat's name, since the model belongs to that seat. The returned triple
// repeats what was written, or is empty.
std::tuple<std::string, std::string, std::string> App::withTaskModel(
    zibapi::CreateTaskRequest& request, const appstate::Snapshot& snap) {
  taskModelChoice choice = taskModel(snap);
  if (!choice.changed) return {"", "", ""};
  request.Seat = choice.seat.Name;
  request.Model = choice.model;
  request.Effort = choice.effort;
  return {choice.seat.Name, choice.model, choice.effort};
}

// The older calls of pages that do not hold a snapshot of their own.
std::string App::taskSeat() {
  if (state == nullptr) return newSeat;
  return taskSeat(state->Snapshot());
}

zibapi::CreateTaskRequest App::withTaskModel(zibapi::CreateTaskRequest request) {
  if (state != nullptr) withTaskModel(request, state->Snapshot());
  return request;
}

// Leaves newModel as it is, so the menu clears it separately. The lock also goes off if its
// options are not loaded, since no maker can be found then.
void App::setSeat(const std::string& seat) {
  newSeat = seat;
  seatMenu = false;
  if (lock.on && seatMaker(seat).second.empty()) lock.on = false;
}

void App::saveSeat(const std::string& seat, const std::string& overrideSeat,
                   const std::string& model, const std::string& effort) {
  newSeat = seat;
  newModel = model.empty() ? taskModelPick{} : taskModelPick{overrideSeat, model, effort};
  if (files.seat.empty()) return;
  std::string text = seatFileText(newSeat, newModel);
  // The text always ends in a line break, even for an empty seat, so there is a character to
  // remove.
  text.pop_back();  // the writer ends the value with its own line break
  writePreference(files.seat, text, false, atDefault::kWrite);
}

// A missing or unreadable file leaves the current choice untouched.
void App::loadSeat() {
  if (files.seat.empty()) return;
  base::Result<std::string> text = base::ReadFileCapped(files.seat, kSeatFileMax);
  if (!text) return;
  std::tie(newSeat, newModel) = readSeatFile(*text);
}

void App::seatChip(const ui::Context& ctx, const std::vector<zibapi::Seat>& leads,
                   const appstate::Snapshot& snap) {
  std::string chosen = taskSeat(snap);
  taskModelChoice choice = taskModel(snap);
  std::string label;
  if (choice.changed) {
    std::string fallback = choice.option ? choice.option->Label : choice.model;
    label = modelEffort(choice.model, choice.effort, fallback);
  } else if (const zibapi::Seat* s = seatNamed(leads, chosen); s != nullptr && !chosen.empty()) {
    label = seatLabelEffort(*s);
  } else {
    label = locales::TaskModelDefault();
  }
  // Falls back to the seat's own model and effort, so the effort section below also appears when
  // nothing was overridden.
  std::string currentModel = choice.changed ? choice.model : deref(choice.seat.Model);
  std::string currentEffort = choice.changed ? choice.effort : deref(choice.seat.Effort);

  std::string mainDetail = locales::TaskModelNoAI();
  if (snap.MainSeat != nullptr) {
    std::set<std::string, std::less<>> off = offSeats(snap);
    for (const zibapi::Seat& s : leads) {
      if (s.Name == snap.MainSeat->Seat && !off.contains(s.Name)) {
        mainDetail = seatLabelEffort(s);
        break;
      }
    }
  }

  menuChip(ctx, nullptr, "AI · " + label, false, &seatMenu, locales::TaskModelWho(), [&] {
    if (menuItem(ctx, locales::TaskModelDefault(), mainDetail, false,
                 chosen.empty() && !choice.changed)) {
      setSeat("");
      newModel = {};
    }
    menuRule(ctx);
    for (const zibapi::Seat& s : leads) {
      if (unavailable(snap, s.Name)) {
        menuItemOff(ctx, seatLabelEffort(s), locales::TaskModelPaused());
        continue;
      }
      if (menuItem(ctx, seatLabelEffort(s), s.Adapter, false,
                   s.Name == chosen && !choice.changed)) {
        setSeat(s.Name);
        newModel = {};
      }
    }
    // Leaves only the menu's callback: without a resolved seat there are no models or efforts to
    // list.
    if (choice.seat.Name.empty()) return;
    std::vector<zibapi::ModelOption> options = taskModelOptions(choice.seat, snap);
    menuRule(ctx);
    menuHeading(ctx, locales::TaskModelModel());
    for (const zibapi::ModelOption& o : options) {
      if (menuItem(ctx, o.Label, "", false, choice.changed && o.ID == choice.model)) {
        // Keeps the current effort where the new model offers it. Moving from "high" to a model
        // with {"low", "medium"} and default "medium" stores "medium". setSeat is not involved, so
        // the menu is closed by hand.
        newModel = {choice.seat.Name, o.ID, effortFor(o, currentEffort)};
        seatMenu = false;
      }
    }
    for (const zibapi::ModelOption& o : options) {
      if (o.ID != currentModel || !o.Efforts || o.Efforts->empty()) continue;
      menuRule(ctx);
      menuHeading(ctx, locales::TaskModelEffort());
      for (const std::string& effort : *o.Efforts) {
        if (menuItem(ctx, effort, "", false, effort == currentEffort)) {
          newModel = {choice.seat.Name, o.ID, effort};
          seatMenu = false;
        }
      }
    }
  });
}

}  // namespace kuvo::mac
