// The watched terminal: its screen and messages readers, their pacing, and
// the actions on the terminal (typing, interrupting, switching, closing and
// answering an agent's choice prompt).

#include <algorithm>
#include <chrono>
#include <functional>
#include <tuple>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

// A finished session nobody acted on for this long is read less often.
constexpr base::Duration kLeftAlone = 30s;
// The two slowdowns multiply in pace: a finished, left-alone session read in the background waits
// 5 * 3 = 15 times the interval.
constexpr int kFinishedSlowdown = 5;
constexpr int kBackgroundSlowdown = 3;
// How often Decide looks for the prompt to be gone before typing a message.
constexpr int kPromptLooks = 11;

// Decides whether a new message list needs a redraw, so a field left out here could change without
// the screen following.
bool sameMessage(const zibapi::SessionMessage& a, const zibapi::SessionMessage& b) {
  return a.Seq == b.Seq && a.At == b.At && a.Role == b.Role && a.Text == b.Text && a.Ref == b.Ref &&
         a.Images == b.Images;
}

// Returns 0 when the error did not come as an engine reply, which matches none of the statuses the
// callers test for.
int engineStatus(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  return engine == nullptr ? 0 : engine->Status;
}

std::string inWords(std::string_view key) { return locales::Text(locales::Message(key)); }

// Both the ID and the terminal must match, so a session that moved to another terminal is not
// found under its old handle. The pointer leads into list, so use it only while that list is held,
// here under mu_.
const zibapi::OwnerSession* listedWith(const std::vector<zibapi::OwnerSession>& list,
                                       std::string_view id, std::string_view handle) {
  for (const zibapi::OwnerSession& session : list) {
    if (session.ID == id && session.Terminal == handle) return &session;
  }
  return nullptr;
}

}  // namespace

// Call with mu_ held. Cancelling stops the readers' waits, and the new generation makes a reader
// or action already past its cancel check discard its result instead of writing it into the next
// view. Messages is set to an empty list and not null, because readMessages dereferences it.
void State::dropTerminalLocked() {
  if (sessionsArea_.terminalCancel) std::exchange(sessionsArea_.terminalCancel, nullptr)();
  ++sessionsArea_.terminalGeneration;
  sessionsArea_.terminal = TerminalView{};
  sessionsArea_.terminal.Messages = std::make_shared<const std::vector<zibapi::SessionMessage>>();
}

void State::ShowTerminal(std::string_view session, std::string_view handle) {
  base::Context ctx;
  uint64_t generation = 0;
  {
    std::lock_guard lock(mu_);
    TerminalView& view = sessionsArea_.terminal;
    // Showing the same pair again keeps the running readers and what they have loaded.
    if (view.ID == session && view.Handle == handle) return;
    // The view is reset by assignment into the same object, so the reference above stays good.
    dropTerminalLocked();
    view.ID = std::string(session);
    view.Handle = std::string(handle);
    // An empty session only clears the view: the old readers are stopped and none are started.
    if (session.empty()) return;
    base::CancelFunc cancel;
    std::tie(ctx, cancel) =
        base::WithCancel(linkArea_.hasBase ? linkArea_.base : base::Background());
    sessionsArea_.terminalCancel = std::move(cancel);
    generation = sessionsArea_.terminalGeneration;
  }
  // The readers outlive this call, so they get their own copies of the strings and not the views
  // passed in.
  spawn("session messages",
        [this, ctx, generation, id = std::string(session)] { readMessages(ctx, generation, id); });
  // A session without a terminal still has its messages read; there is just no screen to follow.
  if (handle.empty()) return;
  spawn("terminal screen",
        [this, ctx, generation, id = std::string(session), h = std::string(handle)] {
          screenReader(ctx, h, generation, id, deps_.TerminalInterval);
        });
}

void State::screenReader(const base::Context& ctx, std::string handle, uint64_t generation,
                         std::string session, base::Duration interval) {
  for (;;) {
    if (ctx.Done()) return;
    // Taken before the read, so a nudge that comes while the read is running still belongs to the
    // wait that follows it.
    const base::Context nudge = nudged();
    base::Result<std::vector<std::string>> lines = deps_.Orca->Read(ctx, handle);
    bool unchanged = false;
    {
      std::lock_guard lock(mu_);
      // Checked under the same lock as the store, so ShowTerminal cannot change the terminal
      // between the two.
      if (ctx.Done() || generation != sessionsArea_.terminalGeneration) return;
      TerminalView& view = sessionsArea_.terminal;
      std::vector<std::string> read = lines ? std::move(*lines) : std::vector<std::string>{};
      // Compared before the view is overwritten. A failed read counts as no lines plus
      // Unavailable, so repeated failures redraw once, and the loop goes on until the terminal
      // answers again.
      unchanged = view.Unavailable == !lines.has_value() && view.Lines == read;
      view.Lines = std::move(read);
      view.Unavailable = !lines.has_value();
    }
    if (!unchanged) changed();
    if (!pace(ctx, session, interval, nudge)) return;
  }
}

// Loops until the context ends, the terminal changes, the API is gone or the engine answers 403 or
// 404. The etag of the last reply lets the engine say that nothing changed, and then the view is
// left alone.
void State::readMessages(const base::Context& ctx, uint64_t generation, std::string session) {
  std::string etag;
  uint64_t lastEpoch = 0;
  bool first = true;
  for (;;) {
    std::shared_ptr<API> api = currentAPI();
    if (api == nullptr) return;
    const base::Context nudge = nudged();
    // Sampled before the request. If the stream reconnects during it, say from 4 to 5, lastEpoch
    // becomes 4 and the next pass sees 5, so that pass sends no etag.
    uint64_t epoch = 0;
    {
      std::lock_guard lock(mu_);
      epoch = streamArea_.streamEpoch;
    }
    // After the event stream reconnected the engine may have restarted, so
    // the first read then is a full one.
    const std::string sent = !first && epoch == lastEpoch ? etag : "";
    base::Result<zibapi::SessionMessages> reply = api->SessionMessages(ctx, session, sent);
    if (ctx.Done()) return;
    bool notify = false;
    bool stop = false;
    {
      std::lock_guard lock(mu_);
      if (generation != sessionsArea_.terminalGeneration) return;
      TerminalView& view = sessionsArea_.terminal;
      if (!reply || !reply->NotModified) {
        const bool wasLoaded = view.MessagesLoaded;
        const std::string before = view.MessagesUnavailable;
        // Holds on to the old list, so it can still be compared after view.Messages points to the
        // new one.
        const auto beforeMessages = view.Messages;
        view.MessagesLoaded = true;
        if (reply) {
          view.Messages = std::make_shared<const std::vector<zibapi::SessionMessage>>(
              reply->Messages.value_or(std::vector<zibapi::SessionMessage>{}));
          view.MessagesUnavailable = reply->Unavailable;
        } else {
          const int status = engineStatus(reply.error());
          view.MessagesUnavailable =
              status == 403 ? "local-only" : Describe(kDescribe, reply.error());
          // Messages are not asked for again after these two statuses. Other failures keep the
          // loop going, and the last messages stay in the view beside the error.
          stop = status == 403 || status == 404;
        }
        // The first answer redraws even when it is an empty list, since MessagesLoaded has
        // changed.
        notify = !wasLoaded || before != view.MessagesUnavailable ||
                 !std::ranges::equal(*beforeMessages, *view.Messages, sameMessage);
      }
    }
    if (notify) changed();
    if (stop) return;
    if (!pace(ctx, session, deps_.MessagesInterval, nudge)) return;
    // A failed read drops the etag, so the next one asks for the full list.
    etag = reply ? reply->ETag : "";
    lastEpoch = epoch;
    first = false;
  }
}

// Waits between two reads of a watched session. Returns false only when ctx has ended; a nudge
// cuts the wait short and still returns true, so the reader reads again at once.
bool State::pace(const base::Context& ctx, const std::string& session, base::Duration interval,
                 const base::Context& nudge) {
  base::Duration wait = interval;
  {
    std::lock_guard lock(mu_);
    for (const zibapi::OwnerSession& listed : *sessionsArea_.ownerSessions) {
      if (listed.ID != session) continue;
      // Any recent action on the terminal keeps a finished session at the normal pace. With an
      // interval of 2 s, one left alone for 30 s is read every 10 s.
      if (listed.State == "done" && deps_.Clock->Now() - sessionsArea_.actedAt >= kLeftAlone)
        wait *= kFinishedSlowdown;
      break;
    }
    // Applies to sessions in every state, on top of the slowdown above: those 10 s become 30 s.
    if (sessionsArea_.back) wait *= kBackgroundSlowdown;
  }
  // A context of its own lets the nudge end this wait without ending the reader's ctx.
  auto [waitCtx, cancel] = base::WithCancel(ctx);
  std::function<bool()> unwatch = nudge.AfterDone(cancel);
  (void)deps_.Clock->Sleep(waitCtx, wait);  // a nudge ends the wait as time does
  // The watch is taken off before cancel, a local of this call, goes away.
  unwatch();
  cancel();
  return !ctx.Done();
}

base::Result<void> State::CloseTerminal(const base::Context& ctx, std::string_view session,
                                        std::string_view handle) {
  int64_t since = 0;
  {
    std::lock_guard lock(mu_);
    // The empty handle is ruled out first, as it would match a listed session that has no
    // terminal.
    const zibapi::OwnerSession* listed =
        handle.empty() ? nullptr : listedWith(*sessionsArea_.ownerSessions, session, handle);
    if (listed == nullptr) return base::Fail(base::Error::New("session not listed"));
    // Copied out under the lock, because the list may be replaced while the close is under way.
    since = listed->Since;
  }
  base::Result<void> closed = deps_.Orca->Close(ctx, handle);
  if (!closed) {
    {
      std::lock_guard lock(mu_);
      // The watched terminal may have changed during the close, and another session must not show
      // this error.
      if (sessionsArea_.terminal.ID == session)
        sessionsArea_.terminal.Error = inWords("sessionsOrcaCloseFailed");
    }
    changed();
    return closed;
  }
  {
    std::lock_guard lock(mu_);
    // The stored list is shared, so a copy is changed and put in its place; a snapshot that holds
    // the old list is not altered.
    auto list = std::make_shared<std::vector<zibapi::OwnerSession>>(*sessionsArea_.ownerSessions);
    std::erase_if(*list, [&](const zibapi::OwnerSession& s) { return s.ID == session; });
    storeOwnerSessionsLocked(std::move(list));
    sessionsArea_.closedSessions[std::string(session)] = since;
  }
  changed();
  return base::Ok();
}

bool State::TerminalAction(const base::Context& ctx, std::string_view session,
                           std::string_view handle, std::string_view text, bool interrupt,
                           bool switchTo) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(mu_);
    TerminalView& view = sessionsArea_.terminal;
    // Acts only on the terminal now watched, one action at a time. A refusal here returns false
    // without touching Error or redrawing.
    if (view.ID != session || view.Handle != handle || view.Busy) return false;
    // Switching to a terminal types nothing into it, so it needs neither a listed session nor a
    // screen free of prompts.
    if (!switchTo) {
      const zibapi::OwnerSession* listed =
          listedWith(*sessionsArea_.ownerSessions, session, handle);
      // A choice prompt is answered with Decide: typed text could pick one
      // of its options.
      if (listed == nullptr ||
          (listed->State == "waiting" && orcacli::ParsePrompt(view.Lines).has_value()))
        return false;
    }
    generation = sessionsArea_.terminalGeneration;
    view.Busy = true;
    view.Error.clear();
  }
  changed();
  // switchTo wins over interrupt, and text is used only when both are false. mu_ is not held
  // during the call, so the readers go on.
  base::Result<void> done = switchTo    ? deps_.Orca->Switch(ctx, handle)
                            : interrupt ? deps_.Orca->Interrupt(ctx, handle)
                                        : deps_.Orca->Send(ctx, handle, text);
  {
    std::lock_guard lock(mu_);
    // After a change of terminal, Busy and Error belong to the new view and are left alone. The
    // caller still gets the real outcome.
    if (generation == sessionsArea_.terminalGeneration) {
      sessionsArea_.terminal.Busy = false;
      if (!done) sessionsArea_.terminal.Error = inWords("sessionsOrcaUnreachable");
      actedLocked();
    }
  }
  changed();
  return done.has_value();
}

// Takes the same Busy mark as TerminalAction, so typing and answering exclude each other. The work
// is done by decide without mu_ held. Only Failed puts an error on view; Stale is left to the
// caller through the result.
DecisionResult State::Decide(const base::Context& ctx, Decision decision, std::string_view key,
                             std::string_view optionText, std::string_view message,
                             const zibapi::OwnerSession& session) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(mu_);
    TerminalView& view = sessionsArea_.terminal;
    if (view.ID != session.ID || view.Handle != session.Terminal || session.Terminal.empty() ||
        view.Busy)
      return DecisionResult::Failed;
    generation = sessionsArea_.terminalGeneration;
    view.Busy = true;
    view.Error.clear();
  }
  changed();
  const DecisionResult result = decide(ctx, decision, key, optionText, message, session);
  {
    std::lock_guard lock(mu_);
    if (generation == sessionsArea_.terminalGeneration) {
      sessionsArea_.terminal.Busy = false;
      if (result == DecisionResult::Failed)
        sessionsArea_.terminal.Error = inWords("sessionsOrcaUnreachable");
      actedLocked();
    }
  }
  changed();
  return result;
}

// Stale means the prompt the user saw is no longer there to answer; Failed means something could
// not be reached or finished. Everything is checked against the engine and the screen anew before
// a key is pressed, because the answer would otherwise go to whatever the terminal shows by then.
DecisionResult State::decide(const base::Context& ctx, Decision decision, std::string_view key,
                             std::string_view optionText, std::string_view message,
                             const zibapi::OwnerSession& seen) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return DecisionResult::Failed;
  base::Result<zibapi::OwnerSession> fresh = api->Session(ctx, seen.ID);
  if (!fresh) {
    return engineStatus(fresh.error()) == 404 ? DecisionResult::Stale : DecisionResult::Failed;
  }
  // Since ties the answer to one spell of waiting: a session that went on and is waiting again
  // with another Since is not answered by an old click.
  if (fresh->State != "waiting" || fresh->Since != seen.Since || fresh->Terminal != seen.Terminal)
    return DecisionResult::Stale;
  const std::string& handle = seen.Terminal;
  // Read directly and not taken from the view, whose lines can be a whole wait old.
  base::Result<std::vector<std::string>> screen = deps_.Orca->Read(ctx, handle);
  if (!screen) return DecisionResult::Failed;
  std::optional<orcacli::Prompt> prompt = orcacli::ParsePrompt(*screen);
  if (!prompt) return DecisionResult::Stale;
  const bool pressKey = decision == Decision::Approve || decision == Decision::AlwaysAllow;
  // The key is checked together with its option's text, so a prompt that gives the same key to
  // another option is not answered.
  if (pressKey && !prompt->Has(key, optionText)) return DecisionResult::Stale;
  // Decisions other than the two approvals are carried out as an interrupt, and key and optionText
  // are then not used.
  base::Result<void> pressed =
      pressKey ? deps_.Orca->Key(ctx, handle, key) : deps_.Orca->Interrupt(ctx, handle);
  if (!pressed) return DecisionResult::Failed;
  if (decision != Decision::RejectWithMessage) return DecisionResult::Done;
  // The message waits until the prompt has gone, since typed text could pick an option. The first
  // look is immediate, so 11 looks have 10 waits between them: with a poll of 100 ms, about one
  // second plus the reads.
  for (int look = 0; look < kPromptLooks; ++look) {
    if (look > 0 && deps_.Clock->Sleep(ctx, deps_.PromptPoll)) return DecisionResult::Failed;
    base::Result<std::vector<std::string>> now = deps_.Orca->Read(ctx, handle);
    // A failed read does not show that the prompt is gone, so it only uses up one look.
    if (now && !orcacli::ParsePrompt(*now).has_value()) {
      return deps_.Orca->Send(ctx, handle, message) ? DecisionResult::Done : DecisionResult::Failed;
    }
  }
  // The prompt was still there at the last look or could not be read. The interrupt has been sent
  // by now, but the message has not.
  return DecisionResult::Failed;
}

}  // namespace kuvo::appstate
