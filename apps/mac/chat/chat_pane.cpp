// The main chat's page: the header bar, the virtualised list of rows and the
// footer, and the actions that send, resend and load history. Every engine
// call runs as a background task; results come back through the state
// model's change hook.

#include <algorithm>
#include <chrono>
#include <memory>

#include "apps/mac/chat/chat_row_views.h"
#include "apps/mac/chat/chat_rows.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/widgets.h"
#include "base/time_layout.h"
#include "base/unicode_space.h"
#include "orvo/i18n/catalog.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/motion/motion.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

int64_t chatUnixMs(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// What the chat list's rows are drawn from, shared with its row builder.
struct chatBuilt {
  appstate::Snapshot snap;
  std::shared_ptr<const chatRowList> rows;
  size_t boundary = 0;
  std::optional<replyOffer> offer;
  std::shared_ptr<const std::vector<galleryPic>> pics;
};

bool sameOutgoing(const std::vector<appstate::Outgoing>& a,
                  const std::vector<appstate::Outgoing>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const appstate::Outgoing& x, const appstate::Outgoing& y) {
                      return x.ClientID == y.ClientID && x.Text == y.Text &&
                             x.Attachments == y.Attachments && x.At == y.At &&
                             x.Sending == y.Sending && x.Failed == y.Failed && x.Error == y.Error &&
                             x.Held == y.Held;
                    });
}

ui::Key listKey(const chatKey& key) {
  if (const int64_t* id = std::get_if<int64_t>(&key)) return ui::Key(*id);
  return ui::Key(std::get<std::string>(key));
}

// An item of a block is keyed as a block that starts with it would be, so
// that the first item keeps its place when the items after it come and go.
ui::Key entryKey(const chatRowList& rows, size_t e) {
  const chatEntry at = rows.entryAt(e);
  const chatRow& row = rows[at.row];
  if (row.kind == chatTasks && at.item < row.items.size())
    return ui::Key("tasks/" + std::get<std::string>(row.items[at.item].key));
  return listKey(row.key);
}

}  // namespace

void addPictures(std::vector<galleryPic>& pics, const std::vector<zibapi::Attachment>& attachments,
                 int boxX, int boxY) {
  std::vector<const zibapi::Attachment*> images;
  for (const zibapi::Attachment& a : attachments) {
    if (a.Kind != "file" && !a.ID.empty()) images.push_back(&a);
  }
  if (boxY == 0) boxY = images.size() == 1 ? kSingleShortSide : kSeveralShortSide;
  for (const zibapi::Attachment* a : images) {
    pics.push_back({.attachment = *a, .boxX = boxX, .boxY = boxY});
  }
}

void addGallery(std::vector<galleryPic>& pics, const chatRow& row) {
  if (row.kind == chatZib || row.kind == chatOwner) addPictures(pics, row.event->Attachments);
}

std::vector<galleryPic> chatGallery(const std::vector<chatRow>& rows) {
  std::vector<galleryPic> pics;
  for (const chatRow& row : rows) addGallery(pics, row);
  return pics;
}

std::vector<chatRow> App::chatRows(const appstate::Snapshot& snap, chatRowsIndex* index) {
  const base::TimePoint at = now();
  std::vector<chatRow> rows = chatRowsAt(snap, at, index);
  // "Today" and "Yesterday" move on at midnight.
  if (std::ranges::any_of(rows, [](const chatRow& row) { return row.kind == chatDay; })) {
    redrawAt(nextLocalDay(at));
  }
  return rows;
}

std::vector<appstate::Card> App::unlistedChatCards(const appstate::Snapshot& snap) {
  return unlistedCards(snap, chatRowsFor(snap).carded);
}

namespace {

// New events at the end of the history take rows after the others
// (appendEventRows), and rewritten messages that keep their rows take the
// new events where they stand; false, with nothing changed, when an added
// event changes rows before it otherwise.
bool appendRows(chatRowsMade& m, const appstate::Snapshot& snap, base::TimePoint at,
                const std::vector<size_t>& changed, bool& dayAdded) {
  const std::shared_ptr<const appstate::EventList>& now = snap.Events;
  const size_t before = m.events->size();
  // The rows are this memo's own and are read on the UI thread only; a
  // list builder of the last frame that still holds them reads the newer
  // rows, as this frame's does.
  size_t kept = m.index.eventRows;
  if (now->size() > before) {
    // The rows a new report takes its tasks from may go: report rows, which
    // stood among the kept ones, hold no pictures and are not the user's.
    std::vector<uint32_t> removed;
    if (!appendEventRows(*m.rows, m.index, snap, before, at, removed)) return false;
    const auto gone =
        static_cast<size_t>(std::ranges::lower_bound(removed, m.boundary) - removed.begin());
    const size_t earlier = m.boundary <= kept ? m.boundary - gone : 0;
    kept -= removed.size();
    std::vector<galleryPic> added;
    for (size_t r = kept; r < m.index.eventRows; r++) {
      const chatRow& row = (*m.rows)[r];
      addGallery(added, row);
      dayAdded = dayAdded || row.kind == chatDay;
    }
    for (size_t i = before; i < now->size(); i++) {
      if (chatCardEvent((*now)[i])) m.carded.insert((*now)[i].ID);
    }
    if (!added.empty()) {
      auto pics = std::make_shared<std::vector<galleryPic>>(*m.pics);
      pics->insert(pics->end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
      m.pics = std::move(pics);
    }
    m.boundary = replyBoundary(*m.rows, kept, earlier);
  }
  for (size_t i : changed) (*m.rows)[m.index.rowOf[i]].event = now->Shared(i);
  return true;
}

// Any other rewrite, a withdrawal and a report that takes its tasks from
// rows it cannot simply take out have the rows around what they change made
// again (remakeEventRows); the card events, the pictures and the reply
// boundary follow those rows alone.
bool remakeRows(chatRowsMade& m, const appstate::Snapshot& snap, base::TimePoint at,
                const std::vector<size_t>& changed, bool& dayAdded) {
  const appstate::EventList& earlier = *m.events;
  const appstate::EventList& now = *snap.Events;
  chatRowsRemade remade;
  if (!remakeEventRows(*m.rows, m.index, snap, earlier, changed, at, remade)) return false;
  // Ids rise along the list (remakeEventRows), so an id names one event.
  for (size_t i : changed) {
    if (chatCardEvent(earlier[i])) m.carded.erase(earlier[i].ID);
  }
  for (size_t i : changed) {
    if (chatCardEvent(now[i])) m.carded.insert(now[i].ID);
  }
  for (size_t i = earlier.size(); i < now.size(); i++) {
    if (chatCardEvent(now[i])) m.carded.insert(now[i].ID);
  }
  if (remade.goneTail != remade.addedTail) {
    auto pics = std::make_shared<std::vector<galleryPic>>(*m.pics);
    pics->resize(pics->size() - remade.goneTail.size());
    pics->insert(pics->end(), remade.addedTail.begin(), remade.addedTail.end());
    m.pics = std::move(pics);
  }
  // Rows of the user's after all those made again only moved.
  if (m.boundary > remade.lastEnd) {
    m.boundary = static_cast<size_t>(static_cast<std::ptrdiff_t>(m.boundary) + remade.moved);
  } else {
    m.boundary = replyBoundary(*m.rows, 0, 0);
  }
  dayAdded = dayAdded || remade.dayRows;
  return true;
}

// A streamed answer rewrites one event of a long history many times a
// second, and new events come at its end: the rows are updated where they
// stand and nothing else is made again. The walk that finds the changes
// passes over what the two versions of the list share.
bool updateRows(chatRowsMade& m, const appstate::Snapshot& snap, base::TimePoint at,
                bool& dayAdded) {
  constexpr size_t kMostRewritten = 8;
  constexpr size_t kMostAdded = 64;
  const std::shared_ptr<const appstate::EventList>& now = snap.Events;
  if (!m.events || !now || m.index.rowOf.size() != m.events->size()) return false;
  if (now->size() > m.events->size() + kMostAdded) return false;
  std::vector<size_t> changed;
  if (!now->ChangedSince(*m.events, kMostRewritten, changed)) return false;
  const bool messagesOnly = std::ranges::all_of(changed, [&](size_t i) {
    return m.index.rowOf.alone(i) && keepsItsRow((*m.events)[i], (*now)[i]);
  });
  if (!(messagesOnly && appendRows(m, snap, at, changed, dayAdded)) &&
      !remakeRows(m, snap, at, changed, dayAdded))
    return false;
  m.events = now;
  m.updated++;
  return true;
}

}  // namespace

const chatRowsMade& App::chatRowsFor(const appstate::Snapshot& snap) {
  const base::TimePoint at = now();
  const base::LocalTime today = base::LocalTimeOf(at);
  const std::tuple<int, int, int> day{today.year, today.month, today.day};
  std::string locale = orvo::i18n::Locale();
  chatRowsMade& m = chatMade;
  // The task list is new whenever any task changes (a report streaming in
  // changes it many times a second); the rows read only the titles some
  // reports were worded from, and the state model keeps its map of titles
  // while none changes.
  if (m.rows && m.tasks != snap.Tasks) {
    bool same = snap.TaskTitles != nullptr && m.taskTitles == snap.TaskTitles;
    if (!same) {
      m.titleChecks++;
      same = sameTitles(m.index.titles, snap);
    }
    if (same) {
      m.tasks = snap.Tasks;
      m.taskTitles = snap.TaskTitles;
    }
  }
  const bool sameRest = m.rows && m.tasks == snap.Tasks && m.day == day && m.locale == locale &&
                        sameOutgoing(m.outgoing, snap.Outgoing);
  if (sameRest && m.events == snap.Events) return m;
  if (bool dayAdded = false; sameRest && updateRows(m, snap, at, dayAdded)) {
    // "Today" and "Yesterday" move on at midnight.
    if (dayAdded) redrawAt(nextLocalDay(at));
    return m;
  }
  std::vector<chatRow> rows = chatRows(snap, &m.index);
  m.events = snap.Events;
  m.tasks = snap.Tasks;
  m.taskTitles = snap.TaskTitles;
  m.outgoing = snap.Outgoing;
  m.locale = std::move(locale);
  m.day = day;
  m.boundary = replyBoundary(rows);
  m.carded = snap.Events ? cardEvents(*snap.Events) : std::unordered_set<int64_t>{};
  m.pics = std::make_shared<const std::vector<galleryPic>>(chatGallery(rows));
  m.rows = std::make_shared<chatRowList>(std::move(rows));
  m.made++;
  return m;
}

void App::chatPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // The list builds rows it had not built yet while it lays out, after this
  // function (a taller window shows more of them), so the rows and what they
  // are drawn from live as long as the list holds its row builder.
  const chatRowsMade& made = chatRowsFor(snap);
  auto built = std::make_shared<chatBuilt>(
      chatBuilt{.snap = snap, .rows = made.rows, .boundary = made.boundary, .pics = made.pics});
  const chatRowList& rows = *built->rows;
  if (!snap.Progress.Running()) {
    built->offer = replyOffer{.send = [this](const std::string& text) { chatSend(text, {}); }};
  }

  static const ui::Animation kFollow{.Spring = {.Duration = std::chrono::milliseconds(500)}};
  chatList.Key = [rows = built->rows](int i) { return entryKey(*rows, static_cast<size_t>(i)); };
  chatList.FollowEnd = true;
  chatList.FollowAnimation = &kFollow;

  const palette& p = colors(ctx);
  ui::Column(ctx).Fill().Children([&] {
    chatBar(ctx, snap);
    if (rows.empty()) {
      // The note stands where the list would, centred in its space.
      ui::Column(ctx).Grow(1).FillWidth().Padding({14, 28, 14, 28}).Children([&] {
        ui::Text(ctx, snap.HistoryLoaded ? locales::ChatEmpty() : locales::ChatLoading())
            .FontSize(13.5f)
            .TextColor(p.ink2)
            .Margin({ui::Auto})
            .Padding({2});
      });
    } else {
      // A block of reports takes an entry for each of its items, and the
      // entries keep the space between rows themselves (chatEntryView).
      constexpr float kEnds = 14 - kChatRowGap / 2;
      ui::List(ctx, &chatList, static_cast<int>(rows.entries()),
               {[this, built](const ui::ListRow& r) {
                 const auto e = static_cast<size_t>(r.Index);
                 if (e >= built->rows->entries()) return;
                 const chatEntry at = built->rows->entryAt(e);
                 gallery = built->pics;
                 chatEntryView(*r.Context, at.row >= built->boundary ? built->offer : std::nullopt,
                               (*built->rows)[at.row], at.item, built->snap);
                 gallery.reset();
               }})
          .Grow(1)
          .MinHeightPercent(kPageListAtLeastPercent)
          .FillWidth()
          .Padding({kEnds, 28, kEnds, 28});
    }
    chatFooter(ctx, snap);
  });

  if (scrollCard != 0) {
    bool found = false;
    for (size_t i = 0; i < rows.size() && !found; i++) {
      if (rows[i].kind == chatDay || rows[i].event->ID != scrollCard) continue;
      chatList.ScrollTo(static_cast<int>(rows.firstEntry(i)), ui::kAlignCenter);
      found = true;
    }
    if (found || snap.HistoryLoaded) scrollCard = 0;
  }

  base::TimePoint at = now();
  if (focusEventID != 0 && focusUntil > at) {
    ctx.After(focusUntil - at + std::chrono::milliseconds(10));
  }
  if (snap.Progress.Running() && snap.Progress.StartedAt > 0) {
    ctx.After(elapsedTick(chatUnixMs(at) - snap.Progress.StartedAt));
  }
}

void App::chatBar(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Column(ctx)
      .FillWidth()
      .Padding({20, 28, 14, 28})
      .Gap(6)
      .BorderWidth({0, 0, 1, 0})
      .BorderColor(p.line)
      .Children([&] {
        ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).FillWidth().Children([&] {
          ui::Text(ctx, locales::ChatHistory()).FontSize(20).Bold().TextColor(p.inkStrong).Grow(1);
          if (!snap.HistoryError.empty()) {
            ui::Text(ctx, snap.HistoryError)
                .FontSize(12)
                .TextColor(p.danger)
                .MaxWidth(280)
                .SingleLine();
            if (quietButton(ctx, locales::ChatRetry()).Clicked()) loadHistory(false);
          } else if (snap.HasOlder) {
            if (quietButton(ctx, locales::ChatEarlier()).Clicked()) loadHistory(true);
          }
        });
        ui::Text(ctx, connectionWord(snap)).FontSize(12.5f).TextColor(p.ink2);
      });
}

void App::chatSend(const std::string& text, const std::vector<std::string>& ids) {
  if (base::Result<void> check = state->CheckMessage(text, ids); !check) {
    chatSendErr = check.error().Message();
    return;
  }
  chatSendErr.clear();
  sendChat(text, ids);
  sentFrom("chat", chatDraft, text, ids);
}

void App::sendChat(const std::string& text, const std::vector<std::string>& ids) {
  std::string trimmed(base::TrimSpace(text));
  if (trimmed.empty() && ids.empty()) return;
  run([this, trimmed, ids] {
    // A failed delivery shows on its pending row; a refusal made no row and
    // was already reported by the check.
    (void)state->Send(context(), trimmed, ids);
  });
}

void App::retryChat(const std::string& clientID) {
  run([this, clientID] { state->Retry(context(), clientID); });
}

void App::loadHistory(bool older) {
  run([this, older] {
    if (older) return state->LoadOlder(context());
    state->LoadLatest(context());
  });
}

}  // namespace kuvo::mac
