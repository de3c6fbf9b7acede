#pragma once

// Pieces of the agent sessions that other views share: the display name of
// an agent, the state word, the chip text under a session's row, the labels
// that tell two sessions of one repository apart, the order of the Sessions
// group, and the small drawn marks (state dot, repository heading, agent
// mark). The sessions' status tile, which the task rows share too, is
// App::statusTile; the group, the rows and the selection are members of App.
//
//   auto [labels, hosts] = sessionLabels(*snap.OwnerSessions);
//   sessionRefs sorted = sortSessions(*snap.OwnerSessions);
//
// Thread contract: the text functions are pure, any thread; the marks are
// UI-thread calls inside a build pass.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/task_revisions.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/nav/list_changes.h"
#include "apps/mac/nav/nav_records.h"
#include "base/clock.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

// Sessions of a snapshot's list, which they point into.
using sessionRefs = std::vector<const zibapi::OwnerSession*>;

// "Claude" for "claude", "Codex" for "codex", any other agent as it comes.
std::string agentName(std::string_view agent);
// "Done", "Waiting" or "Working" for the three states; any other as it comes.
std::string sessionState(std::string_view state);
// Waiting, or done and not seen yet.
bool sessionAttention(const zibapi::OwnerSession& session);
// The chip under a regular row: what a waiting session asks for, "Working",
// "Done" or "Done · New".
std::string sessionChip(const zibapi::OwnerSession& session);
// The row's title: the session's title, else the agent's name, " #" and the
// first four characters of the id.
std::string sessionTitle(const zibapi::OwnerSession& session);
// The first n characters of text (whole characters), "…" added when it was longer.
std::string firstChars(std::string_view text, size_t n);

// Labels by session id (the repository, with " #" and the id's first four
// characters when another session shares repository and agent), and whether
// the sessions come from more than one host.
struct sessionLabelSet {
  std::map<std::string, std::string, std::less<>> labels;
  bool hosts = false;
  // How many sessions each repository and agent ("repository\0agent") and
  // each host has: what the labels of a changed list are worked out from.
  std::map<std::string, int, std::less<>> pairs;
  std::map<std::string, int, std::less<>> hostCount;

  // The label of id; empty when it is not listed.
  std::string_view of(std::string_view id) const;
};
sessionLabelSet sessionLabels(const std::vector<zibapi::OwnerSession>& sessions);

// The group's order: repository without letter case, then waiting (and
// unknown states), working, done, then newest first, then by id.
sessionRefs sortSessions(const std::vector<zibapi::OwnerSession>& sessions);

// The Sessions group's order, split and labels as last made, and what they
// were made from: made again only when the list, the selection or the
// sessions opened in this run change, not on every frame. A new list that
// differs in a few sessions moves those into the order, the split and the
// labels as they were; one that differs in many is sorted and labelled
// afresh.
struct sessionsMade {
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> of;
  // The numbers the state model gave the records of of (null: none): a new
  // list numbered too is compared with of by numbers, its sessions of
  // numbers kept not read at all.
  std::shared_ptr<const appstate::SessionRevisionList> revisions;
  std::string sel;
  size_t opened = 0;   // how many sessions were opened in this run
  sessionRefs sorted;  // *of in the group's order
  sessionRefs current;
  sessionRefs earlier;
  // While new lists move current and earlier by their changes, sorted is
  // left as it was rather than moved too: the two parts hold the order
  // between them, and it is merged from them when the folds are made again
  // or a list comes unnumbered.
  bool sortedInParts = false;
  sessionLabelSet labels;
  // When of was told apart from the list before (from) by changes: how, so
  // that what was made of from moves to of by them rather than being made
  // again. Nothing when of was sorted afresh.
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> from;
  std::optional<listChanges> changes;
  // How many times, for the tests that count work: made, lists sorted
  // whole, sessions placed one by one, and comparisons placing them took;
  // the sessions read, of both lists, to tell a new list from the one
  // before; and the references carried from the list before into a new one.
  int64_t made = 0;
  int64_t sorts = 0;
  int64_t placed = 0;
  int64_t compared = 0;
  int64_t read = 0;
  int64_t moved = 0;
};

// The order and the labels of now, derived from those m holds for the list
// before (m.of) when few sessions differ, else made afresh; revisions, when
// they number now, are kept in m. How now differs from m.of, when it was
// derived. Without sorted, a derived order is left in m's parts for the
// caller to move (sessionsMade::sortedInParts).
std::optional<listChanges> orderSessions(
    sessionsMade& m, const std::vector<zibapi::OwnerSession>& now,
    std::shared_ptr<const appstate::SessionRevisionList> revisions = nullptr, bool sorted = true);

// The rows of the column's list (navItem) of the sessions in the group, the
// current ones, the earlier fold and the earlier ones while unfolded, as
// last made from a split (sessionsMade::made) and pointing into `of`. A new
// split moves them by the split's changes: a row whose session was kept and
// follows the session it followed before takes its repository heading as it
// was, and only the others read their sessions (and, for a session that
// came before them, the one it came before), so that one changed session
// of thousands makes a few rows rather than all of them.
struct sessionItemsMade {
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> of;
  int64_t split = -1;  // sessionsMade::made
  bool earlierOpen = false;
  std::vector<navItem> rows;
  size_t fold = 0;             // the place in rows of the earlier fold, or of their end
  std::vector<navItem> spare;  // the rows made before the last, whose storage the next takes
  // How many rows were made from their sessions, rather than moved, for the
  // tests that count work.
  int64_t made = 0;
};

// The words of one session's row in the group as last made: its key, its
// tooltip, title and chip, the agent's name and the owner its dispatches
// count under, and its time text (with the host when the sessions come from
// more than one), worded at whenAt and holding until whenUntil.
struct sessionRowWords {
  const zibapi::OwnerSession* session = nullptr;  // the record they were made from
  uint64_t number = 0;  // the number of its revision, 0 when its list came without
  bool hosts = false;
  std::string key;
  std::string tip;
  std::string title;
  std::string chip;
  std::string agent;
  bool attention = false;
  zibapi::DispatchOwner owner;
  std::string when;
  std::optional<base::TimePoint> whenTurn;  // when the time reads differently next
  base::TimePoint whenAt, whenUntil;
};

// The rows' words by session id, made once per revision of a session rather
// than on every frame a row is built. A list is immutable, so while `of` is
// the snapshot's list an address in it names one revision; a new list
// takes the words of a session of the same revision number, or that reads
// the same for its row, from the list before (`before`, held until the
// words point into `of`), so that one changed session of thousands words
// one row again. Another language starts afresh.
struct sessionRowsMade {
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> of, before;
  std::string locale;
  std::map<std::string, sessionRowWords, std::less<>> rows;
  sessionRowWords loose;  // the words of a row whose record is not in `of`, for that row only
  int64_t made = 0;       // how many times a row's words were made, for the tests that count work
  int64_t timed = 0;      // how many times a row's time alone was worded again
  // How many times a row's session was compared with the one of the list
  // before its words were made from, for the tests that count work.
  int64_t read = 0;
};

// A 7 x 7 dot: filled for waiting and working, a ring otherwise.
orvo::ui::Element stateDot(const orvo::ui::Context& ctx, std::string_view state);
// The band above a repository's sessions: folder icon and name.
orvo::ui::Element repoHeading(const orvo::ui::Context& ctx, std::string_view repo);
// The agent's icon (Claude, Codex) named for assistive technology, or its
// name in text for any other agent; name is agentName(agent).
orvo::ui::Element agentMark(const orvo::ui::Context& ctx, std::string_view agent,
                            std::string_view name);

}  // namespace kuvo::mac
