/*
 * Copies the state held by each area into one Snapshot, and gives the areas their starting values.
 * Every Fill is const and writes only its own group of snapshot fields, so an area is left
 * unchanged by publishing. Error and note texts stay in the area as stored and pass through
 * Localized on the way out. List members set by the constructors start as empty lists rather than
 * null pointers.
 */
#include "apps/mac/internal/appstate/state_areas.h"

#include <algorithm>
#include <tuple>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate::detail {
namespace {

template <class T>
SharedList<T> emptyList() {
  // One empty list per T, built on first use and then shared; the const element vector keeps
  // holders from changing it for each other.
  static const SharedList<T> empty = std::make_shared<const std::vector<T>>();
  return empty;
}

}  // namespace

void LinkArea::Fill(appstate::Snapshot& s) const {
  s.Connection = connection;
  s.Note = Localized(note);
  s.DeviceName = deviceName;
  s.Fingerprint = finger;
  s.BaseURL = baseURL;
  s.RelayKnown = relayKnown;
  s.ViaRelay = viaRelay;
  s.Pairing = pairing;
  s.PairingError = Localized(pairingError);
}

// RevisionsOf reads tasks, so tasks must stay declared before taskRevisions in the class: members
// initialise in declaration order.
TaskArea::TaskArea()
    : tasks(emptyList<zibapi::Task>()),
      taskTitles(TitlesOf({}, nullptr)),
      taskRevisions(RevisionsOf(tasks, nullptr)),
      taskDirs(emptyList<std::string>()) {}

// Until pendingReady is set, the count comes from frameCount. After that, with four cards, one
// having a Status and another answered, the result is 2.
int TaskArea::OpenCards() const {
  if (!pendingReady) return frameCount;
  return static_cast<int>(std::ranges::count_if(
      pending, [](const Card& card) { return card.Status.empty() && !card.Item.Answered; }));
}

void TaskArea::Fill(appstate::Snapshot& s) const {
  s.PendingReady = pendingReady;
  s.Pending = pending;
  // Runs on the snapshot's rows after the copy, leaving the area's own text unlocalized for the
  // next Fill.
  for (Card& card : s.Pending) card.Error = Localized(card.Error);
  s.Tasks = tasks;
  s.TaskTitles = taskTitles;
  s.TaskRevisions = taskRevisions;
  s.TaskUnread = taskUnread;
  s.Task = task;
  s.TaskKept = taskKept;
  s.TaskID = taskID;
  s.TaskLoading = taskLoading;
  s.TaskError = Localized(taskError);
  s.TaskDirs = taskDirs;
}

void ChatArea::Fill(appstate::Snapshot& s) const {
  s.Events = events.List();
  s.HasOlder = hasOlder;
  s.HistoryLoaded = historyLoaded;
  s.HistoryError = Localized(historyError);
  s.Progress = progress;
  s.Session = session;
  s.Outgoing = outgoing;
  for (appstate::Outgoing& row : s.Outgoing) row.Error = Localized(row.Error);
}

SeatArea::SeatArea()
    : queue(std::make_shared<const zibapi::Queue>()), seats(emptyList<zibapi::Seat>()) {}

void SeatArea::Fill(appstate::Snapshot& s) const {
  s.Queue = queue;
  s.Seats = seats;
  s.MainSeat = mainSeat;
  s.SeatRoles = seatRoles;
  s.SeatPlan = seatPlan;
  s.SeatModels = seatModels;
}

SessionsArea::SessionsArea()
    : ownerSessions(emptyList<zibapi::OwnerSession>()),
      sessionRevisions(RevisionsOf(ownerSessions, nullptr)),
      unreachable(emptyList<std::string>()) {
  terminal.Messages = emptyList<zibapi::SessionMessage>();
  // std::tie assigns both results to existing members, so fireNudge belongs to this nudge.
  std::tie(nudge, fireNudge) = base::WithCancel(base::Background());
}

void SessionsArea::Fill(appstate::Snapshot& s) const {
  s.OwnerSessions = ownerSessions;
  s.SessionRevisions = sessionRevisions;
  s.Unreachable = unreachable;
  s.SessionsLoaded = sessionsLoaded;
  s.SessionsError = Localized(sessionsErr);
  s.Terminal = terminal;
}

void TeamArea::Fill(appstate::Snapshot& s) const {
  s.SeatStatus = seatStatus;
  s.SeatSwitching = seatSwitching;
  s.SeatError = Localized(seatError);
  s.Team = team;
  // Must follow the whole-struct copy, which would otherwise overwrite the localized text.
  s.Team.Error = Localized(team.Error);
}

HighlightsArea::HighlightsArea() : alerts(emptyList<zibapi::Alert>()) {}

void HighlightsArea::Fill(appstate::Snapshot& s) const { s.Alerts = alerts; }

void FindArea::Fill(appstate::Snapshot& s) const {
  s.Find = find;
  s.Search = index;
}

}  // namespace kuvo::appstate::detail
