// The main chat: history pages, outgoing rows and their delivery, hand-offs
// and the attachment operations of the composer.

#include <algorithm>
#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/frame_payloads.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::appstate {
namespace {

// Events asked for per page, by LoadLatest and LoadOlder alike.
constexpr int64_t kHistoryPage = 50;

// A page's events oldest first. Event ids rise with time, so ordering by id
// gives the chat's order whichever way the engine lists the page. An id the
// page repeats is taken once: the copy an update replaces is the first, and
// the other would stay behind as a second row of the message.
std::vector<zibapi::Event> oldestFirst(std::optional<std::vector<zibapi::Event>> page) {
  std::vector<zibapi::Event> events = page ? std::move(*page) : std::vector<zibapi::Event>{};
  // The sort has to be stable for unique to keep the page's own first copy: 9, 7a, 7b, 5 becomes
  // 5, 7a, 7b, 9 and then 5, 7a, 9.
  std::ranges::stable_sort(events, {}, &zibapi::Event::ID);
  const auto repeated = std::ranges::unique(events, {}, &zibapi::Event::ID);
  events.erase(repeated.begin(), repeated.end());
  return events;
}

// Words for the upload failures a user can act on: an unreadable file, a full disk (507) and too
// many unused attachments (429). Anything else gets the general description.
std::string describeUpload(const base::Error& err) {
  if (base::Is(err, zibapi::ErrInvalidRequest()))
    return locales::Text(locales::Message("actionFileUnreadable"));
  if (const zibapi::Error* engine = base::As<zibapi::Error>(err)) {
    if (engine->Status == 507) return locales::Text(locales::Message("actionDiskFull"));
    if (engine->Status == 429) return locales::Text(locales::Message("actionUnusedAttachments"));
  }
  return Describe(kDescribe, err);
}

// Passes a success through and wraps a failure in an UploadError whose text is ready to show,
// handing the original error on with it.
base::Result<zibapi::Attachment> uploaded(base::Result<zibapi::Attachment> attachment) {
  if (attachment) return attachment;
  std::string text = describeUpload(attachment.error());
  return base::Fail(base::Error::WithPayload(UploadError{.Text = text}, text, attachment.error()));
}

}  // namespace

// True when no answer came at all or the engine answered 503. Any other status means that it was
// reached and refused.
bool Unreachable(const base::Error& err) {
  if (base::As<zibapi::TransportError>(err) != nullptr) return true;
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  return engine != nullptr && engine->Status == 503;
}

void State::noteHistoryError(const base::Context& ctx, const base::Error& err) {
  // A cancelled load is no failure worth showing, so the earlier error text stays as it is.
  if (ctx.Done()) return;
  {
    std::lock_guard lock(mu_);
    chatArea_.historyError = KeepError(kDescribe, err);
  }
  changed();
}

void State::ensureHistory(const base::Context& ctx) { EnsureHistory(ctx); }

// Needs mu_ held by the caller, who also calls changed() once the lock is released. An unknown id
// leaves the rows as they were.
void State::dropEchoedLocked(const std::string& clientID) {
  std::vector<Outgoing> rows;
  rows.reserve(chatArea_.outgoing.size());
  for (const Outgoing& row : chatArea_.outgoing) {
    if (row.ClientID != clientID) rows.push_back(row);
  }
  chatArea_.outgoing = std::move(rows);
}

// historyLoaded is set only by a load that succeeded, so after a failure the next call tries
// again.
void State::EnsureHistory(const base::Context& ctx) {
  {
    std::lock_guard lock(mu_);
    if (chatArea_.historyLoaded) return;
  }
  LoadLatest(ctx);
}

void State::LoadLatest(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  size_t heldBefore = 0;
  uint64_t rebuilds = 0;
  {
    std::lock_guard lock(mu_);
    // The length and the rebuild count are taken under one lock; together they tell later which
    // events were appended during the read.
    heldBefore = chatArea_.events.List()->size();
    rebuilds = chatArea_.events.Rebuilds();
  }
  base::Result<zibapi::HistoryPage> page = api->History(ctx, 0, kHistoryPage);
  if (!page) {
    noteHistoryError(ctx, page.error());
    return;
  }
  std::vector<zibapi::Event> events = oldestFirst(std::move(page->Events));
  // Worked out while events still holds the page alone. With a page starting at 51, an Oldest of 1
  // means there is more to fetch and an Oldest of 51 means there isn't.
  const bool older = !events.empty() && page->Oldest < events.front().ID;
  {
    std::lock_guard lock(mu_);
    // A page read before Unpair must not bring the forgotten link's
    // conversation back.
    if (!askedCurrentLocked(api.get())) return;
    // An event the stream brought while the page was on its way, numbered
    // above the page, was made after the engine wrote it: the stream brings
    // it once, so it stays behind the page. The events loaded before the
    // read are the page's to replace.
    int64_t newest = std::max(page->Watermark, events.empty() ? 0 : events.back().ID);
    // A fixed copy, because newest rises in the loop. If 14 and then 13 were pushed after a page
    // up to 12, comparing with newest would drop 13.
    const int64_t paged = newest;
    const std::shared_ptr<const EventList>& held = chatArea_.events.List();
    // A Replace or Prepend in the meantime makes heldBefore meaningless as a position, so nothing
    // is carried over then.
    if (chatArea_.events.Rebuilds() == rebuilds) {
      for (size_t i = heldBefore; i < held->size(); ++i) {
        const zibapi::Event& pushed = (*held)[i];
        // The page has this one already. With a page up to 12 and 12 and 13 pushed during the
        // read, only 13 is added and the watermark becomes 13.
        if (pushed.ID <= paged) continue;
        events.push_back(pushed);
        newest = std::max(newest, pushed.ID);
      }
    }
    chatArea_.events.Replace(std::move(events));
    // The find index works on the same list, so it is given the new one under the same lock as the
    // replacement.
    findArea_.index->SetEvents(chatArea_.events.List());
    chatArea_.oldest = page->Oldest;
    chatArea_.watermark = newest;
    chatArea_.hasOlder = older;
    chatArea_.historyLoaded = true;
    chatArea_.historyError.clear();
  }
  changed();
}

// Fetches the page before the first loaded event. Returns quietly when there is nothing older,
// nothing loaded or no client; the watermark is not touched, since older events can't raise it.
void State::LoadOlder(const base::Context& ctx) {
  std::shared_ptr<API> api;
  int64_t cursor = 0;
  {
    std::lock_guard lock(mu_);
    if (!chatArea_.hasOlder || chatArea_.events.List()->empty() || linkArea_.api == nullptr) return;
    // Client and cursor are read under one lock, so the cursor belongs to the conversation this
    // client is asked about.
    api = linkArea_.api;
    cursor = chatArea_.events.List()->front().ID;
  }
  base::Result<zibapi::HistoryPage> page = api->History(ctx, cursor, kHistoryPage);
  if (!page) {
    noteHistoryError(ctx, page.error());
    return;
  }
  std::vector<zibapi::Event> taken = oldestFirst(std::move(page->Events));
  // Keeps the page strictly before the cursor, so an overlap can't put an event in front a second
  // time.
  std::erase_if(taken, [cursor](const zibapi::Event& event) { return event.ID >= cursor; });
  {
    std::lock_guard lock(mu_);
    if (!askedCurrentLocked(api.get())) return;  // the forgotten link's older events
    // Events pushed while the page was read stay behind it, and so does an
    // earlier one pushed before its page was read: it is held already.
    std::erase_if(taken,
                  [this](const zibapi::Event& event) { return chatArea_.events.Holds(event.ID); });
    // Judged on what is left after both filters: with 1 to 50 taken and Oldest at 1, this was the
    // last page.
    const bool older = !taken.empty() && page->Oldest < taken.front().ID;
    // Counted before the move empties taken; the find index needs to know how many events went in
    // front.
    const size_t count = taken.size();
    chatArea_.events.Prepend(std::move(taken));
    findArea_.index->EventsPrepended(chatArea_.events.List(), count);
    chatArea_.oldest = page->Oldest;
    chatArea_.hasOlder = older;
    chatArea_.historyError.clear();
  }
  changed();
}

// Blank text is fine as long as there is an attachment. The length counts the text untrimmed, and
// both content checks come before the connection check, so an invalid message is reported as such
// even offline.
base::Result<void> State::CheckMessage(std::string_view text,
                                       std::span<const std::string> attachments) const {
  if (base::TrimSpace(text).empty() && attachments.empty()) {
    return base::Fail(detail::Refusal("actionMessageInvalid"));
  }
  if (base::RuneCount(text) > detail::kMessageLimit)
    return base::Fail(detail::Refusal("actionMessageInvalid"));
  if (currentAPI() == nullptr) return base::Fail(detail::NotConnected());
  return base::Ok();
}

// Returns the row's client id even when delivery fails: that failure shows on the row, where Retry
// can pick it up. An error here means no row was added.
base::Result<std::string> State::Send(const base::Context& ctx, std::string text,
                                      std::vector<std::string> attachments) {
  if (base::Result<void> check = CheckMessage(text, attachments); !check)
    return base::Fail(check.error());
  // Fetched again because the client may have gone since CheckMessage looked.
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  base::Result<std::string> clientID = zibapi::NewClientID();
  if (!clientID) return clientID;
  // text and attachments are copied into the row, not moved, because deliver still needs them
  // below.
  Outgoing row{
      .ClientID = *clientID,
      .Text = text,
      .Attachments = attachments,
      .At = nowMillis(),
      .Sending = true,
      .Held = rotating(),
  };
  {
    std::lock_guard lock(mu_);
    std::vector<Outgoing> rows = chatArea_.outgoing;
    rows.push_back(std::move(row));
    chatArea_.outgoing = std::move(rows);
  }
  // The row is shown before the request starts, so the message appears at once as sending.
  changed();
  deliver(ctx, api, *clientID, text, attachments);
  return clientID;
}

// Sends the message and writes the outcome to its row. The mutex is free during the request, so
// the row may be gone by then, discarded for instance; in that case the outcome is dropped.
void State::deliver(const base::Context& ctx, const std::shared_ptr<API>& api,
                    const std::string& clientID, const std::string& text,
                    const std::vector<std::string>& attachments) {
  base::Result<std::string> sent = api->SendMessage(ctx, clientID, text, attachments);
  {
    std::lock_guard lock(mu_);
    std::vector<Outgoing> rows = chatArea_.outgoing;
    for (Outgoing& row : rows) {
      if (row.ClientID != clientID) continue;
      row.Sending = false;
      row.Failed = !sent;
      row.Error = sent ? std::string() : KeepError(kDescribe, sent.error());
    }
    chatArea_.outgoing = std::move(rows);
  }
  changed();
}

// Sends the row again under its old client id, so it stays the same row and the same message to
// the engine. Without a client or a matching row nothing happens.
void State::Retry(const base::Context& ctx, const std::string& clientID) {
  std::shared_ptr<API> api;
  std::string text;
  std::vector<std::string> attachments;
  {
    std::lock_guard lock(mu_);
    if (linkArea_.api == nullptr) return;
    auto found = std::ranges::find(chatArea_.outgoing, clientID, &Outgoing::ClientID);
    if (found == chatArea_.outgoing.end()) return;
    api = linkArea_.api;
    // Copied out because the row may be removed as soon as the lock is released, while deliver
    // still needs its content.
    text = found->Text;
    attachments = found->Attachments;
    std::vector<Outgoing> rows = chatArea_.outgoing;
    for (Outgoing& row : rows) {
      if (row.ClientID != clientID) continue;
      row.Sending = true;
      row.Failed = false;
      row.Error.clear();
    }
    chatArea_.outgoing = std::move(rows);
  }
  changed();
  deliver(ctx, api, clientID, text, attachments);
}

// Removes the row only. A request under way isn't cancelled; when it ends, deliver finds no row to
// update.
void State::Discard(const std::string& clientID) {
  {
    std::lock_guard lock(mu_);
    dropEchoedLocked(clientID);
  }
  changed();
}

// Unlike Send, this adds no outgoing row, so the caller has to show a failure itself.
base::Result<void> State::Handoff(const base::Context& ctx, int64_t task, std::string_view ref,
                                  std::string_view text) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  base::Result<std::string> clientID = zibapi::NewClientID();
  if (!clientID) return base::Fail(clientID.error());
  base::Result<std::string> sent = api->SendHandoff(ctx, *clientID, text, task, ref);
  if (!sent) return base::Fail(sent.error());
  return base::Ok();
}

base::Result<zibapi::Attachment> State::UploadFile(const base::Context& ctx, std::string_view path,
                                                   std::string_view name) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  return uploaded(api->UploadFile(ctx, path, name));
}

base::Result<zibapi::Attachment> State::UploadBytes(const base::Context& ctx, std::string_view name,
                                                    std::string_view bytes) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  return uploaded(api->UploadBytes(ctx, name, bytes));
}

// Errors go back as the client gave them; only uploads get the wording of describeUpload.
base::Result<std::string> State::DownloadAttachment(const base::Context& ctx, std::string_view id) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  return api->DownloadAttachment(ctx, id);
}

base::Result<std::string> State::SessionImage(const base::Context& ctx, std::string_view session,
                                              std::string_view name, int index) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  return api->SessionImage(ctx, session, name, index);
}

// Takes the stream's starting point from its first frame. One that can't be decoded is noted and
// leaves the boundary as it was, but still counts as a connection.
void State::helloFrame(const base::Context& ctx, std::string_view data) {
  if (base::Result<int64_t> watermark = detail::DecodeHelloWatermark(data)) {
    std::lock_guard lock(mu_);
    // Checked under the lock, so a cancelled stream changes nothing; the return also skips
    // setConnection below.
    if (ctx.Done()) return;
    chatArea_.chatBoundary = *watermark;
    chatArea_.chatReady = true;
    // An event at or below the boundary never notifies: the marks of those
    // notified would otherwise stay for the whole run, one per reply.
    std::map<int64_t, bool>& notified = chatArea_.chatNotified;
    // upper_bound makes the boundary itself go too: with a watermark of 40 and marks at 38, 40 and
    // 41, only 41 stays.
    notified.erase(notified.begin(), notified.upper_bound(*watermark));
  } else {
    noteUndecodable("hello", watermark.error());
  }
  setConnection(ctx, Connection::Online, "");
}

void State::progressFrame(const base::Context& ctx, std::string_view data) {
  base::Result<Progress> progress = detail::DecodeProgress(data);
  if (!progress) {
    noteUndecodable("progress", progress.error());
    return;
  }
  {
    std::lock_guard lock(mu_);
    // A frame of a cancelled stream must not overwrite what a newer one has set.
    if (ctx.Done()) return;
    chatArea_.progress = std::move(*progress);
  }
  changed();
}

void State::sessionFrame(const base::Context& ctx, std::string_view data) {
  base::Result<detail::SessionFrame> session = detail::DecodeSessionFrame(data);
  if (!session) {
    noteUndecodable("session", session.error());
    return;
  }
  bool wasRotating = false;
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    // Read before the next line overwrites it; the change from rotating to ready can't be seen
    // otherwise.
    wasRotating = chatArea_.session.Rotating;
    chatArea_.session.Rotating = session->State == "rotating";
    chatArea_.session.Reason = session->Reason;
  }
  changed();
  // Only the end of a rotation refreshes the seats; a ready frame that follows another ready frame
  // doesn't.
  if (wasRotating && session->State == "ready") {
    // ctx is captured by copy because the reference passed in may be gone by the time the task
    // runs.
    spawn("seats after rotation", [this, ctx] { RefreshSeats(ctx); });
  }
}

}  // namespace kuvo::appstate
