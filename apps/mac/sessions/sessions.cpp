// The Sessions group of the navigation column: its heading and fold, the
// sessions grouped by repository in state order with the finished and seen
// ones folded into an earlier list, the regular and waiting rows, and what
// selecting one does. The group's rows are rows of the column's list
// (navItem), made again only when the sessions change. The shared text
// pieces and marks live here too.

#include "apps/mac/sessions/sessions.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <numeric>
#include <optional>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/list_changes.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/widgets.h"
#include "base/ascii.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/i18n/catalog.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

int stateRank(std::string_view state) {
  if (state == "working") return 1;
  if (state == "done") return 2;
  return 0;  // waiting, and any state the engine names anew
}

std::string sessionTimeText(App& app, bool hosts, const zibapi::OwnerSession& session) {
  std::string when = app.relative(session.Since);
  return hosts ? session.Host + " · " + when : when;
}

// Everything a row's words read of its session.
bool sameForRow(const zibapi::OwnerSession& a, const zibapi::OwnerSession& b) {
  return a.ID == b.ID && a.Since == b.Since && a.State == b.State && a.Seen == b.Seen &&
         a.Agent == b.Agent && a.Host == b.Host && a.Tool == b.Tool && a.Title == b.Title;
}

void wordSessionTime(sessionRowWords& w, base::TimePoint now) {
  const zibapi::OwnerSession& s = *w.session;
  std::string when = relativeText(s.Since, now);
  w.when = w.hosts ? s.Host + " · " + when : std::move(when);
  w.whenTurn = relativeTextTurn(s.Since, now);
  w.whenAt = now;
  w.whenUntil = relativeTextHolds(w.whenTurn, now);
}

}  // namespace

std::string agentName(std::string_view agent) {
  if (agent == "claude") return "Claude";
  if (agent == "codex") return "Codex";
  return std::string(agent);
}

std::string sessionState(std::string_view state) {
  if (state == "done") return locales::SessionsDone();
  if (state == "waiting") return locales::SessionsWaiting();
  if (state == "working") return locales::SessionsWorking();
  return std::string(state);
}

bool sessionAttention(const zibapi::OwnerSession& session) {
  return session.State == "waiting" || (session.State == "done" && !session.Seen);
}

std::string sessionChip(const zibapi::OwnerSession& session) {
  if (session.State == "waiting") {
    const std::string& tool = session.Tool;
    if (tool.empty()) return locales::SessionsWaiting();
    if (tool == "Bash") return locales::SessionsApproveCommand();
    if (tool == "Edit" || tool == "Write" || tool == "MultiEdit" || tool == "NotebookEdit") {
      return locales::SessionsApproveEdit();
    }
    if (tool == "ExitPlanMode") return locales::SessionsConfirmPlan();
    if (tool == "AskUserQuestion") return locales::SessionsAnswerQuestion();
    return locales::SessionsApproveTool(tool);
  }
  if (session.State == "working") return locales::SessionsWorking();
  return session.Seen ? locales::SessionsDone() : locales::SessionsDoneNew();
}

std::string firstChars(std::string_view text, size_t n) {
  if (base::RuneCount(text) <= n) return std::string(text);
  return std::string(text.substr(0, base::ByteOffsetOfRune(text, n))) + "…";
}

namespace {

// The id's first four characters, the whole id when it is shorter.
std::string_view shortID(std::string_view id) {
  return id.substr(0, base::ByteOffsetOfRune(id, std::min<size_t>(4, base::RuneCount(id))));
}

}  // namespace

std::string sessionTitle(const zibapi::OwnerSession& session) {
  if (!session.Title.empty()) return session.Title;
  return agentName(session.Agent) + " #" + std::string(shortID(session.ID));
}

std::string_view sessionLabelSet::of(std::string_view id) const {
  auto found = labels.find(id);
  return found == labels.end() ? std::string_view() : std::string_view(found->second);
}

namespace {

std::string pairKey(const zibapi::OwnerSession& s) {
  std::string key = s.Repo;
  key += '\0';
  key += s.Agent;
  return key;
}

// Whether key is pairKey(s), read without making it.
bool ofPair(std::string_view key, const zibapi::OwnerSession& s) {
  return key.size() == s.Repo.size() + 1 + s.Agent.size() && key.starts_with(s.Repo) &&
         key[s.Repo.size()] == '\0' && key.ends_with(s.Agent);
}

std::string labelOf(const sessionLabelSet& set, const zibapi::OwnerSession& s) {
  std::string label = s.Repo;
  auto pair = set.pairs.find(pairKey(s));
  if (pair != set.pairs.end() && pair->second >= 2) label += " #" + std::string(shortID(s.ID));
  return label;
}

// The group's order of a and b, given their repositories lower-cased.
bool sessionBefore(std::string_view foldA, const zibapi::OwnerSession& a, std::string_view foldB,
                   const zibapi::OwnerSession& b) {
  if (foldA != foldB) return foldA < foldB;
  int ra = stateRank(a.State), rb = stateRank(b.State);
  if (ra != rb) return ra < rb;
  if (a.Since != b.Since) return a.Since > b.Since;
  return a.ID < b.ID;
}

// The group's order of two sessions of one list; sessions equal for the
// order keep their order in the list.
bool groupBefore(const zibapi::OwnerSession* x, const zibapi::OwnerSession* y) {
  const std::string foldX = base::ToLowerASCII(x->Repo);
  const std::string foldY = base::ToLowerASCII(y->Repo);
  if (sessionBefore(foldX, *x, foldY, *y)) return true;
  return !sessionBefore(foldY, *y, foldX, *x) && x < y;
}

// Whether s folds into the earlier list: done and seen, and neither opened
// in this run nor the one chosen (sel).
bool foldsEarlier(const zibapi::OwnerSession& s, std::string_view sel,
                  const std::map<std::string, int64_t>& opened) {
  constexpr std::string_view kSession = "session:";
  const bool chosen = sel.starts_with(kSession) && s.ID == sel.substr(kSession.size());
  return s.Seen && s.State == "done" && !opened.contains(s.ID) && !chosen;
}

// Everything the order and the labels read of two sessions matched by id:
// the cheap comparisons first, as nearly every session of a new list is one
// that stayed.
bool sameForGroup(const zibapi::OwnerSession& a, const zibapi::OwnerSession& b) {
  return a.Since == b.Since && a.State == b.State && a.Repo == b.Repo && a.Agent == b.Agent &&
         a.Host == b.Host;
}

// Takes the sessions that went or changed out of set and puts those that
// came or changed in; a pair of repository and agent that comes to share or
// stops sharing labels all its sessions again. False when an id of now
// stands twice, which only a fresh derivation words as it should.
bool relabel(sessionLabelSet& set, const std::vector<zibapi::OwnerSession>& before,
             const std::vector<zibapi::OwnerSession>& now, const listChanges& changes) {
  std::map<std::string, bool> wasShared;  // the pairs touched, by key
  auto count = [&](const zibapi::OwnerSession& s, int by) {
    std::string key = pairKey(s);
    auto pair = set.pairs.try_emplace(key, 0).first;
    wasShared.try_emplace(std::move(key), pair->second >= 2);
    if ((pair->second += by) == 0) set.pairs.erase(pair);
    auto host = set.hostCount.try_emplace(s.Host, 0).first;
    if ((host->second += by) == 0) set.hostCount.erase(host);
  };
  changes.eachGone([&](size_t j) {
    count(before[j], -1);
    set.labels.erase(before[j].ID);
  });
  for (size_t i : changes.placed) count(now[i], 1);
  for (size_t i : changes.placed) set.labels.insert_or_assign(now[i].ID, labelOf(set, now[i]));
  for (const auto& [key, was] : wasShared) {
    auto pair = set.pairs.find(key);
    if (was == (pair != set.pairs.end() && pair->second >= 2)) continue;
    // Matched whole: a repository's name may hold a NUL itself.
    for (const zibapi::OwnerSession& s : now) {
      if (ofPair(key, s)) set.labels.insert_or_assign(s.ID, labelOf(set, s));
    }
  }
  set.hosts = set.hostCount.size() > 1;
  return set.labels.size() == now.size();
}

}  // namespace

sessionLabelSet sessionLabels(const std::vector<zibapi::OwnerSession>& sessions) {
  sessionLabelSet out;
  for (const zibapi::OwnerSession& s : sessions) {
    out.pairs[pairKey(s)]++;
    out.hostCount[s.Host]++;
  }
  out.hosts = out.hostCount.size() > 1;
  for (const zibapi::OwnerSession& s : sessions) out.labels.insert_or_assign(s.ID, labelOf(out, s));
  return out;
}

sessionRefs sortSessions(const std::vector<zibapi::OwnerSession>& sessions) {
  // The lower-cased repositories once, not once per comparison.
  std::vector<std::string> repos;
  repos.reserve(sessions.size());
  for (const zibapi::OwnerSession& s : sessions) repos.push_back(base::ToLowerASCII(s.Repo));
  std::vector<size_t> order(sessions.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return sessionBefore(repos[x], sessions[x], repos[y], sessions[y]);
  });
  sessionRefs out;
  out.reserve(order.size());
  for (size_t i : order) out.push_back(&sessions[i]);
  return out;
}

namespace {

// m.sorted again from the parts it was left in.
void mergeParts(sessionsMade& m) {
  if (!m.sortedInParts) return;
  m.sorted.clear();
  m.sorted.reserve(m.current.size() + m.earlier.size());
  std::ranges::merge(m.current, m.earlier, std::back_inserter(m.sorted), groupBefore);
  m.sortedInParts = false;
}

}  // namespace

std::optional<listChanges> orderSessions(
    sessionsMade& m, const std::vector<zibapi::OwnerSession>& now,
    std::shared_ptr<const appstate::SessionRevisionList> revisions, bool sorted) {
  static const std::vector<zibapi::OwnerSession> none;
  const std::vector<zibapi::OwnerSession>& before = m.of ? *m.of : none;
  if (revisions && revisions->of.get() != &now) revisions = nullptr;
  if (sorted) mergeParts(m);
  const size_t ordered = m.sortedInParts ? m.current.size() + m.earlier.size() : m.sorted.size();
  // Matching by id needs the ids of the list before to be unique: every
  // one of them has a label then.
  std::optional<listChanges> changes;
  if (m.made > 0 && m.labels.labels.size() == before.size() && ordered == before.size()) {
    const size_t most = now.size() / 8 + 4;
    auto idOf = [](const zibapi::OwnerSession& s) { return std::string_view(s.ID); };
    if (revisions && m.revisions && m.revisions->of == m.of) {
      changes =
          numberedChangesOf(before, m.revisions->numbers, now, revisions->numbers, most, idOf,
                            sameForGroup, m.read, appstate::DifferAfter(*revisions, *m.revisions));
    } else {
      m.read += static_cast<int64_t>(before.size() + now.size());
      changes = listChangesOf(before, now, most, idOf, sameForGroup);
    }
  }
  m.revisions = std::move(revisions);
  if (changes && relabel(m.labels, before, now, *changes)) {
    m.placed += static_cast<int64_t>(changes->placed.size());
    if (!sorted) {
      m.sorted.clear();
      m.sortedInParts = true;
      return changes;
    }
    m.moved += static_cast<int64_t>(m.sorted.size());
    moveRefs(m.sorted, before, now, *changes);
    for (size_t i : changes->placed) placeRef(m.sorted, &now[i], groupBefore, m.compared);
    return changes;
  }
  m.sortedInParts = false;
  m.sorted = sortSessions(now);
  m.labels = sessionLabels(now);
  m.sorts++;
  return std::nullopt;
}

std::pair<sessionRefs, sessionRefs> App::splitSessions(
    const std::vector<zibapi::OwnerSession>& sessions) {
  return foldSessions(sortSessions(sessions));
}

std::pair<sessionRefs, sessionRefs> App::foldSessions(const sessionRefs& sorted) {
  sessionRefs current;
  sessionRefs earlier;
  for (const zibapi::OwnerSession* s : sorted) {
    (foldsEarlier(*s, sel, openedHere) ? earlier : current).push_back(s);
  }
  return {std::move(current), std::move(earlier)};
}

void App::moveFolds(sessionsMade& m, const std::vector<zibapi::OwnerSession>& before,
                    const std::vector<zibapi::OwnerSession>& now, const listChanges& changes) {
  m.moved += static_cast<int64_t>(m.current.size() + m.earlier.size());
  moveRefs(m.current, before, now, changes);
  moveRefs(m.earlier, before, now, changes);
  auto place = [&](const zibapi::OwnerSession* s, bool folds) {
    placeRef(folds ? m.earlier : m.current, s, groupBefore, m.compared);
  };
  // A session kept for the order under a new number may have been seen.
  for (size_t i : changes.renumbered) {
    const zibapi::OwnerSession* s = &now[i];
    const bool folds = foldsEarlier(*s, sel, openedHere);
    sessionRefs& was = folds ? m.current : m.earlier;
    auto at = std::lower_bound(was.begin(), was.end(), s, groupBefore);
    if (at == was.end() || *at != s) continue;
    was.erase(at);
    place(s, folds);
  }
  for (size_t i : changes.placed) place(&now[i], foldsEarlier(now[i], sel, openedHere));
}

ui::Element stateDot(const ui::Context& ctx, std::string_view state) {
  const palette& p = colors(ctx);
  ui::Element d = ui::Box(ctx).Size(7, 7).Radius({4}).Shrink(0);
  if (state == "waiting") return d.Background(p.accent);
  if (state == "working") return d.Background(p.ink2);
  return d.Border(1.2f, p.ink3);
}

ui::Element repoHeading(const ui::Context& ctx, std::string_view repo) {
  const palette& p = colors(ctx);
  ui::Element band = ui::Row(ctx).FillWidth().Gap(6).AlignItems(ui::kAlignCenter);
  band.Padding({7, 12}).Background(p.card2).Unselectable();
  band.Children([&] {
    ui::Icon(ctx, &icons().folder).FontSize(13).TextColor(p.ink2);
    ui::Text(ctx, repo).FontSize(12.5f).Bold().SingleLine().TextColor(p.ink2);
  });
  return band;
}

ui::Element agentMark(const ui::Context& ctx, std::string_view agent, std::string_view name) {
  const palette& p = colors(ctx);
  if (agent == "claude" || agent == "codex") {
    return ui::Icon(ctx, agent == "claude" ? &icons().claude : &icons().codex)
        .FontSize(13)
        .TextColor(p.ink3)
        .Label(name)
        .Tooltip(name);
  }
  return ui::Text(ctx, name).FontSize(12).TextColor(p.ink3).SingleLine();
}

ui::Element App::statusTile(const ui::Context& ctx, std::string_view state, bool attention) {
  const palette& p = colors(ctx);
  Color glyph = attention ? p.onAccent : p.ink3;
  constexpr float kGlyph = 18;
  ui::Element tile;
  if (state == "working") {
    tile = ui::Box(ctx).Size(32, 32).Center().Children([&] {
      // The toolkit's spinner is 1.25 times its font size; the still one
      // takes the font size itself.
      spinner(ctx).FontSize(front ? kGlyph / 1.25f : kGlyph).TextColor(glyph);
    });
  } else {
    const ui::SVG* icon = &icons().check;
    if (state == "error") {
      icon = &icons().stop;
    } else if (state == "unknown") {
      icon = &icons().question;
    } else if (state == "waiting") {
      icon = &icons().hand;
    }
    // The still glyph is the tile itself.
    tile = iconTile(ctx, *icon, 32, kGlyph, 1).TextColor(glyph);
  }
  tile.Radius({6}).Border(1, attention ? p.accent : p.line).Unselectable();
  if (attention) tile.Background(p.accent);
  return tile;
}

const sessionRowWords& App::sessionRowWordsOf(const zibapi::OwnerSession& session, bool hosts,
                                              const appstate::Snapshot& snap) {
  sessionRowsMade& m = sessionRowsCache;
  const base::TimePoint t = now();
  auto make = [&](sessionRowWords& w) {
    w.session = &session;
    w.hosts = hosts;
    w.key = "session:" + session.ID;
    w.agent = agentName(session.Agent);
    w.tip = w.agent + " · " + sessionState(session.State);
    w.title = sessionTitle(session);
    w.chip = sessionChip(session);
    w.attention = sessionAttention(session);
    w.owner = {.Kind = "session", .Session = session.ID};
    wordSessionTime(w, t);
    m.made++;
  };
  // A record outside the snapshot's list has no revision to key on: its
  // words serve this row only.
  if (!inListStorage(snap.OwnerSessions, session)) {
    make(m.loose);
    redrawAt(m.loose.whenTurn);
    return m.loose;
  }
  std::string locale = orvo::i18n::Locale();
  if (m.locale != locale) {
    m.rows.clear();
    m.of = nullptr;
    m.before = nullptr;
    m.locale = std::move(locale);
  }
  if (m.of != snap.OwnerSessions) {
    // Words the list before took over stay to be compared with the new
    // list; those still pointing further back go with their list.
    std::erase_if(m.rows,
                  [&](const auto& row) { return !inListStorage(m.of, *row.second.session); });
    m.before = std::move(m.of);
    m.of = snap.OwnerSessions;
  }
  // A record of the number the words were made from is not read: it is the
  // same.
  const appstate::SessionRevisionList* revisions = snap.SessionRevisions.get();
  const uint64_t number = revisions && revisions->of == snap.OwnerSessions
                              ? revisions->numbers[static_cast<size_t>(&session - m.of->data())]
                              : 0;
  auto at = m.rows.find(session.ID);
  if (at == m.rows.end()) at = m.rows.try_emplace(session.ID).first;
  sessionRowWords& w = at->second;
  bool kept = w.session == &session;
  if (!kept && w.session != nullptr && !inListStorage(m.of, *w.session)) {
    kept = number != 0 && w.number == number;
    if (!kept) {
      m.read++;
      kept = sameForRow(*w.session, session);
    }
  }
  if (!kept || w.hosts != hosts) {
    make(w);
  } else {
    w.session = &session;
    if (t < w.whenAt || t >= w.whenUntil) {
      wordSessionTime(w, t);
      m.timed++;
    }
  }
  w.number = number;
  redrawAt(w.whenTurn);
  return w;
}

void App::ownerSessionRow(const ui::Context& ctx, bool waiting, const sessionLabelSet& labels,
                          const zibapi::OwnerSession& session, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  if (waiting) {
    const zibapi::DispatchOwner owner{.Kind = "session", .Session = session.ID};
    ui::Element row = navRow(ctx, "waiting-session:" + session.ID);
    row.Children([&] {
      ui::Column(ctx).Grow(1).Gap(3).Children([&] {
        ui::Text(ctx,
                 locales::SessionsAgentWaiting(agentName(session.Agent), labels.of(session.ID)))
            .FontSize(14)
            .TextColor(p.ink)
            .SingleLine();
        std::string about = session.Tool;
        std::string_view summary = base::TrimSpace(session.Summary);
        if (!about.empty() && !summary.empty()) about += " · ";
        about += summary;
        if (!about.empty()) {
          ui::Text(ctx, about).FontSize(12.5f).TextColor(p.ink2).SingleLine();
        }
        dispatchCount(ctx, owner, snap);
        ui::Text(ctx, sessionTimeText(*this, labels.hosts, session)).FontSize(12).TextColor(p.ink3);
      });
    });
    if (row.Clicked()) selectOwnerSession(session);
    return;
  }
  // The words come from the group's own state, made when the session
  // changed; a frame only puts them into elements.
  const sessionRowWords& words = sessionRowWordsOf(session, labels.hosts, snap);
  const bool attention = words.attention;
  ui::Element row = navRow(ctx, words.key);
  row.Tooltip(words.tip);
  navRowParts(row, ui::kAlignStart).Children([&] {
    statusTile(ctx, session.State, attention);
    ui::Column(ctx).Grow(1).Gap(4).Children([&] {
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, words.title).FontSize(14).Bold().TextColor(p.ink).SingleLine().Grow(1);
        ui::Text(ctx, words.when).FontSize(12).TextColor(p.ink3).SingleLine();
      });
      if (std::string_view summary = base::TrimSpace(session.Summary); !summary.empty()) {
        ui::Element line = ui::Text(ctx, summary).TextColor(p.ink2).SingleLine();
        if (session.State == "waiting" && session.Tool == "Bash") {
          line.Font("monospace").FontSize(12);
        } else {
          line.FontSize(12.5f);
        }
      }
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
        stateChip(ctx, words.chip, attention);
        agentMark(ctx, session.Agent, words.agent);
        dispatchCount(ctx, words.owner, snap);
      });
    });
  });
  if (row.Clicked()) selectOwnerSession(session);
}

const sessionsMade& App::sessionSplitFor(const appstate::Snapshot& snap) {
  static const std::vector<zibapi::OwnerSession> none;
  sessionsMade& m = sessionSplit;
  if (m.made > 0 && m.of == snap.OwnerSessions && m.sel == sel && m.opened == openedHere.size()) {
    return m;
  }
  const std::vector<zibapi::OwnerSession>& sessions =
      snap.OwnerSessions ? *snap.OwnerSessions : none;
  const std::shared_ptr<const std::vector<zibapi::OwnerSession>> was = m.of;
  // Only between two numbered lists does a session kept for the order come
  // marked when it may fold otherwise; matched by fields, every one may.
  const bool numbered = m.revisions && m.revisions->of == was && snap.SessionRevisions &&
                        snap.SessionRevisions->of == snap.OwnerSessions;
  const bool moveParts = numbered && m.sel == sel && m.opened == openedHere.size();
  std::optional<listChanges> changes;
  const bool newList = m.made == 0 || was != snap.OwnerSessions;
  if (newList) changes = orderSessions(m, sessions, snap.SessionRevisions, !moveParts);
  if (changes && moveParts) {
    moveFolds(m, was ? *was : none, sessions, *changes);
  } else {
    mergeParts(m);
    std::tie(m.current, m.earlier) = foldSessions(m.sorted);
  }
  if (newList) {
    m.from = was;
    m.changes = std::move(changes);
  }
  m.of = snap.OwnerSessions;
  m.sel = sel;
  m.opened = openedHere.size();
  m.made++;
  return m;
}

const std::vector<navItem>& App::sessionRowsOf(const sessionsMade& split) {
  static const std::vector<zibapi::OwnerSession> none;
  sessionItemsMade& c = sessionItemsCache;
  if (c.split == split.made && c.of == split.of && c.earlierOpen == earlierOpen) return c.rows;
  const std::vector<zibapi::OwnerSession>& now = split.of ? *split.of : none;
  // The rows before are read where their sessions moved to in now: the
  // same list, or the split's changes from the one they point into.
  const bool same = c.of != nullptr && c.of == split.of;
  const listChanges* changes =
      c.of != nullptr && split.from == c.of && split.changes ? &*split.changes : nullptr;
  const std::vector<navItem>& before = c.rows;
  const size_t usable = same || changes != nullptr ? before.size() : 0;
  auto moved = [&](const zibapi::OwnerSession* s) {
    return same ? s : keptRef(s, *c.of, now, *changes);
  };
  std::vector<navItem>& rows = c.spare;
  rows.clear();
  // Walks the rows before of one part (k to end) beside its sessions now:
  // a session whose row comes next there, following the session it
  // followed, takes its repository heading as it was, the repositories
  // compared being the same; only the others read their sessions.
  auto add = [&](const sessionRefs& refs, bool earlier, size_t k, size_t end) {
    const zibapi::OwnerSession* previous = nullptr;
    bool followed = true;  // the last row added is the one before k there
    bool headed = false;   // a heading stands above the row at k there
    for (const zibapi::OwnerSession* s : refs) {
      bool found = false;
      for (; k < end; k++) {
        const navItem& item = before[k];
        if (item.kind == navItemKind::kRepo) {
          headed = true;
          continue;
        }
        const zibapi::OwnerSession* was = moved(item.session);
        if (was == s) {
          found = true;
          break;
        }
        // A session still in this part comes later: s came before it.
        if (was != nullptr && foldsEarlier(*was, sel, openedHere) == earlier) break;
        followed = false;
        headed = false;
      }
      bool heading = headed;
      if (!found || !followed) {
        heading = previous == nullptr || previous->Repo != s->Repo;
        c.made++;
      }
      if (found) {
        k++;
        headed = false;
      }
      followed = found;
      // Written in place: a row made aside and moved in is read back whole
      // right after its fields were written one by one, which stalls on
      // every row of a long list.
      if (heading) {
        navItem& repo = rows.emplace_back();
        repo.kind = navItemKind::kRepo;
        repo.text = &s->Repo;
        repo.boxed = true;
        repo.rule = earlier || previous != nullptr;
      }
      navItem& row = rows.emplace_back();
      row.kind = navItemKind::kSession;
      row.session = s;
      row.boxed = true;
      row.rule = earlier && !heading;
      previous = s;
    }
  };
  const size_t fold = std::min(c.fold, usable);
  add(split.current, /*earlier=*/false, 0, fold);
  c.fold = rows.size();
  if (!split.earlier.empty()) {
    rows.push_back({.kind = navItemKind::kSessionsEarlier,
                    .count = static_cast<int>(split.earlier.size()),
                    .boxed = true,
                    .rule = !split.current.empty()});
    if (earlierOpen) add(split.earlier, /*earlier=*/true, std::min(fold + 1, usable), usable);
  }
  std::swap(c.rows, c.spare);
  c.of = split.of;
  c.split = split.made;
  c.earlierOpen = earlierOpen;
  return c.rows;
}

void App::sessionItems(std::vector<navItem>& items, const appstate::Snapshot& snap) {
  const int count = snap.OwnerSessions ? static_cast<int>(snap.OwnerSessions->size()) : 0;
  items.push_back({.kind = navItemKind::kSessionsHeading, .count = count});
  if (sessionsClosed) return;
  const size_t from = items.size();
  if (count == 0 && snap.SessionsError.empty())
    items.push_back({.kind = navItemKind::kSessionsNote, .boxed = true});
  if (!snap.SessionsError.empty()) {
    items.push_back({.kind = navItemKind::kSessionsError, .boxed = true});
  }
  const std::vector<navItem>& rows = sessionRowsOf(sessionSplitFor(snap));
  items.insert(items.end(), rows.begin(), rows.end());
  if (snap.Unreachable) {
    for (const std::string& host : *snap.Unreachable) {
      items.push_back({.kind = navItemKind::kUnreachable, .text = &host, .boxed = true});
    }
  }
  if (items.size() > from) {
    items[from].boxTop = true;
    items.back().boxBottom = true;
  }
}

void App::sessionItemBody(const ui::Context& ctx, const navItem& item,
                          const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  switch (item.kind) {
    case navItemKind::kSessionsHeading: {
      ui::Element heading = ui::ButtonBase(ctx);
      heading.Label(locales::SessionsTitle()).FillWidth().Padding({16, 8, 8, 8});
      heading.Children([&] {
        ui::Row(ctx).Grow(1).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Box(ctx).Size(22, 22).Radius({6}).Background(p.card2).Center().Children(
              [&] { ui::Icon(ctx, &icons().terminal).FontSize(13).TextColor(p.ink2); });
          ui::Text(ctx, locales::SessionsTitle()).Bold().FontSize(13.5f).TextColor(p.inkStrong);
          ui::Text(ctx, std::to_string(item.count)).FontSize(12.5f).TextColor(p.ink3);
          ui::Spacer(ctx);
          ui::Text(ctx, sessionsClosed ? "›" : "⌄").FontSize(13).TextColor(p.ink3);
        });
      });
      if (heading.Clicked()) sessionsClosed = !sessionsClosed;
      return;
    }
    case navItemKind::kSessionsNote:
      ui::Text(ctx, snap.SessionsLoaded ? locales::SessionsEmpty() : locales::SessionsLoading())
          .FontSize(13)
          .TextColor(p.ink2)
          .Padding({10, 12});
      return;
    case navItemKind::kSessionsError:
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Padding({8, 12}).Children([&] {
        ui::Text(ctx, locales::SessionsRefreshFailed(snap.SessionsError))
            .FontSize(12)
            .TextColor(p.danger)
            .Grow(1);
        if (quietButton(ctx, locales::SessionsRetry())
                .Label(locales::SessionsRetrySessions())
                .Clicked()) {
          run([this] { state->RefreshSessions(context()); });
        }
      });
      return;
    case navItemKind::kRepo:
      repoHeading(ctx, *item.text);
      return;
    case navItemKind::kSession:
      ownerSessionRow(ctx, false, sessionSplitFor(snap).labels, *item.session, snap);
      return;
    case navItemKind::kSessionsEarlier: {
      ui::Element fold = ui::ButtonBase(ctx);
      std::string text = locales::SessionsEarlier(static_cast<int64_t>(item.count));
      fold.Label(text).FillWidth().Padding({8, 12});
      fold.Children([&] {
        ui::Row(ctx).Grow(1).FillWidth().Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink3);
          ui::Spacer(ctx);
          ui::Text(ctx, earlierOpen ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
        });
      });
      if (fold.Clicked()) earlierOpen = !earlierOpen;
      return;
    }
    case navItemKind::kUnreachable:
      ui::Text(ctx, locales::SessionsUnreachable(*item.text))
          .FontSize(12)
          .TextColor(p.ink3)
          .Padding({8, 12});
      return;
    default:
      return;
  }
}

void App::sessionsGroup(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // The group alone (the column shows it at the foot of its own list): its
  // rows in a list of their own that fills the space it is given.
  const navMarksHold held = holdNavMarks();
  const navItemsMade& made = navItemsFor(/*tasks=*/false, sessionRows, snap);
  navItemsList(ctx, sessionsList, made, keptSnapshot(snap)).Grow(1);
}

void App::selectOwnerSession(const zibapi::OwnerSession& session) {
  const std::string key = "session:" + session.ID;
  needsReport = 0;
  openedHere[session.ID] = session.Since;
  if (sel != key) sessionImages.clear();
  taskTermErrID = 0;
  taskTermErr.clear();
  sel = key;
  selCard.clear();
  cardFocusKey.clear();
  arrowed = false;
  // The conversation opens at its newest message, also when the same
  // session is chosen again.
  sessionList = ui::ListState();
  sessionList.ScrollToEnd();
  state->CloseTaskView();
  if (!terminalHidden) state->ShowTerminal(session.ID, session.Terminal);
  run([this, session] { state->MarkSessionSeen(context(), session); });
  updateTray();
}

}  // namespace kuvo::mac
