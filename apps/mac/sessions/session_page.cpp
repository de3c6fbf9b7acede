// The agent session page: the title block with the Orca buttons, the
// session's conversation or a live copy of its terminal screen, the last
// reply, the prompt area with Claude Code's approval buttons, the composer
// whose text is typed into the terminal, and the hand-off line. Every action
// runs on a background task through the state model, which drives Orca; the
// page keeps the busy flags, pending sends, drafts and decision notes.

#include "apps/mac/sessions/session_page.h"

#include <algorithm>
#include <utility>

#include "apps/mac/chat/conversation.h"
#include "apps/mac/chat/session_files.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// A summary of this many runes or more is labelled as cut: 119 gets the plain label, 120 the
// truncated one.
constexpr size_t kSummaryShown = 120;
constexpr size_t kCloseNameChars = 40;

// A missing list reads as an empty one, so callers need no null check. The reference points into
// the view's own list or the shared empty one, and must not be kept longer than the view.
const std::vector<zibapi::SessionMessage>& messagesOf(const appstate::TerminalView& term) {
  static const std::vector<zibapi::SessionMessage> none;
  return term.Messages ? *term.Messages : none;
}

// The numbers are those the buttons and the composer pass to ownerDecision: 0 approve, 1 allow
// always, 2 reject, and 3, which lands in the default, reject with a message. The result is a
// deferred text, which is turned into words through displayText when the note is drawn.
std::string decisionWord(int decision) {
  switch (decision) {
    case 0:
      return deferredText("sessionsApproved");
    case 1:
      return deferredText("sessionsAlwaysAllowed");
    case 2:
      return deferredText("sessionsRejected");
    default:
      return deferredText("sessionsRejectedMessage");
  }
}

}  // namespace

// Works out what the reply area may offer from the screen lines, the session and the note of an
// earlier decision. A note counts while its "since" equals the session's, so it lapses by itself
// once the session's Since changes. The result points into "notes" and must not outlive that
// entry.
sessionPromptState sessionPromptOf(const appstate::TerminalView& term,
                                   const zibapi::OwnerSession& session,
                                   const std::map<std::string, sessionNote>& notes) {
  sessionPromptState s;
  // The screen reader leaves no lines until its first read.
  s.readable = term.ID == session.ID && !term.Unavailable && !term.Lines.empty();
  // An unreadable screen leaves the prompt empty, which is why callers check "readable" before
  // they take a missing prompt to mean that it was answered.
  if (s.readable) s.prompt = orcacli::ParsePrompt(term.Lines);
  if (auto found = notes.find(session.ID);
      found != notes.end() && found->second.since == session.Since) {
    s.note = &found->second;
  }
  // Each condition is needed. A note means the choice was already made, and the two named tools
  // are left out, so the reply area points to Orca for them instead of offering approve and
  // reject.
  s.buttons = session.State == "waiting" && session.Agent == "claude" && s.prompt &&
              s.note == nullptr && session.Tool != "AskUserQuestion" &&
              session.Tool != "ExitPlanMode";
  return s;
}

std::string lastReplyLabel(std::string_view summary) {
  return base::RuneCount(summary) < kSummaryShown ? locales::SessionsLastReply()
                                                  : locales::SessionsLastReplyTruncated();
}

// Finds the session behind a "session:<id>" selection and remembers the answer, so that repeated
// calls with the same list and selection don't scan again. The pointer leads into the snapshot's
// list and is valid while that list lives.
const zibapi::OwnerSession* App::selectedSession(const appstate::Snapshot& snap) {
  constexpr std::string_view kSession = "session:";
  if (!sel.starts_with(kSession) || !snap.OwnerSessions) return nullptr;
  // One list by its owner and address: the watch keeps the owner from being
  // taken by another list even after the list itself went, so an address
  // used again is not taken for the list it was.
  const bool sameList = !sessionShown.of.owner_before(snap.OwnerSessions) &&
                        !snap.OwnerSessions.owner_before(sessionShown.of) &&
                        sessionShown.list == snap.OwnerSessions.get();
  // A failed search is remembered too, so a selection whose session is gone returns null here
  // without another scan.
  if (sameList && sessionShown.sel == sel) return sessionShown.found;
  // Compared in place: thousands of sessions make no string each.
  const std::string_view id = std::string_view(sel).substr(kSession.size());
  const zibapi::OwnerSession* found = nullptr;
  for (const zibapi::OwnerSession& s : *snap.OwnerSessions) {
    if (s.ID == id) {
      found = &s;
      break;
    }
  }
  sessionShown.of = snap.OwnerSessions;
  sessionShown.list = snap.OwnerSessions.get();
  sessionShown.sel = sel;
  sessionShown.found = found;
  // Counts real scans; calls answered from the remembered result don't reach it.
  sessionShown.looked++;
  return found;
}

void App::ownerSessionPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const zibapi::OwnerSession* found = selectedSession(snap);
  if (found == nullptr) {
    // Empty names replace the session shown before, so the state model isn't left with a terminal
    // this pane no longer displays.
    state->ShowTerminal("", "");
    ui::Text(ctx, locales::SessionsUnavailable()).FontSize(13).TextColor(p.ink2).Padding({24});
    return;
  }
  const zibapi::OwnerSession& session = *found;
  if (!terminalHidden) state->ShowTerminal(session.ID, session.Terminal);
  static const appstate::TerminalView noTerminal;
  // Just after the selection changes, the snapshot may still hold another session's terminal. An
  // empty view stands in until the IDs agree, and it is static so that the reference stays valid.
  const appstate::TerminalView& term = snap.Terminal.ID == session.ID ? snap.Terminal : noTerminal;
  const bool hasHandle = !session.Terminal.empty();
  const bool hasMessages = !messagesOf(term).empty();
  // The conversation is the default once there are messages, because a new showTerminal entry
  // starts as false. A stored choice of the terminal is ignored when the session has no handle, as
  // there would be no screen to show.
  const bool conversation = hasMessages && !(showTerminal[session.ID] && hasHandle);
  ui::Column(ctx).Grow(1).FillWidth().FillHeight().Padding({24, 28}).Gap(14).Children([&] {
    sessionHeader(ctx, conversation, hasMessages, term, session, snap);
    if (conversation) {
      sessionConversation(ctx, session.ID, messagesOf(term)).Grow(1).FillWidth();
      ui::Column(ctx).FillWidth().Gap(8).Children([&] {
        std::string& quote = sessionQuote[session.ID];
        if (!quote.empty() && hasHandle) {
          ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
            ui::Text(ctx, locales::SessionsReplying()).FontSize(12).TextColor(p.ink3);
            quoteView(ctx, quote, p).MaxLines(1).Grow(1);
            if (quietButton(ctx, "×")
                    .Label(locales::SessionsCancelReply())
                    .Tooltip(locales::SessionsCancelReply())
                    .Clicked()) {
              // This destroys the entry that "quote" refers to, so nothing after it may read
              // "quote".
              sessionQuote.erase(session.ID);
            }
          });
        }
        // The line is read from the terminal's screen, and just while the session works, so
        // leftover text on a finished screen isn't shown as activity.
        const std::string activity =
            session.State == "working" ? activityLine(term.Lines) : std::string();
        if (!activity.empty()) {
          ui::Row(ctx)
              .FillWidth()
              .Height(20)
              .Gap(8)
              .AlignItems(ui::kAlignCenter)
              .Padding({0, 4})
              .Children([&] {
                spinner(ctx);
                ui::Text(ctx, activity).FontSize(12.5f).TextColor(p.ink3).SingleLine();
              });
        } else if (hasHandle) {
          // Keeps the page from jumping when the activity line comes and goes.
          ui::Box(ctx).FillWidth().Height(20);
        }
        if (!hasHandle) {
          ui::Text(ctx, session.State == "done" ? locales::SessionsUnlinkedDone()
                                                : locales::SessionsUnlinked())
              .FontSize(12.5f)
              .TextColor(p.ink3);
        }
      });
    } else {
      sessionTerminalView(ctx, term, session);
    }
    // Without a handle there is nothing to type into, so the whole reply area is left out.
    if (hasHandle) sessionReplyArea(ctx, term, session);
    dispatchStatus(ctx, zibapi::DispatchOwner{.Kind = "session", .Session = session.ID}, snap,
                   &session);
  });
}

void App::sessionHeader(const ui::Context& ctx, bool conversation, bool hasMessages,
                        const appstate::TerminalView& term, const zibapi::OwnerSession& session,
                        const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  std::string detail = agentName(session.Agent) + " · " + sessionState(session.State) + " · " +
                       relative(session.Since);
  // Without a title the repository takes its place and is dropped from the subtitle, so it isn't
  // shown twice. Titled "Fix login" in "app", the page has "Fix login" above "app · agent · state
  // · time".
  std::string title = session.Title.empty() ? session.Repo : session.Title;
  std::string subtitle = session.Title.empty() ? detail : session.Repo + " · " + detail;
  if (snap.OwnerSessions && sessionSplitFor(snap).labels.hosts) {
    subtitle += " · " + session.Host;
  }
  ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Column(ctx).Grow(1).Gap(4).Children([&] {
      ui::Text(ctx, title).FontSize(20).Bold().TextColor(p.ink).SingleLine();
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        stateDot(ctx, session.State);
        ui::Text(ctx, subtitle).FontSize(13).TextColor(p.ink2).SingleLine();
      });
    });
    // The buttons below all concern the terminal, so a session without one gets none of them.
    if (session.Terminal.empty()) return;
    if (hasMessages) {
      if (outlineButton(
              ctx, conversation ? locales::SessionsTerminal() : locales::SessionsConversation())
              .Clicked()) {
        // Stores the opposite of the present view: while the conversation is shown this is true,
        // and the next pass draws the terminal.
        showTerminal[session.ID] = conversation;
      }
    }
    if (outlineButton(ctx, locales::SessionsOpenOrca()).Disabled(term.Busy).Clicked()) {
      // With empty text and bringForward set this isn't a send, so it leaves the draft and the
      // pending list alone.
      ownerTerminalAction("", "", false, true, nullptr, session);
    }
    if (outlineButton(ctx, locales::SessionsClose())
            .Label(locales::SessionsCloseTerminal())
            .Disabled(term.Busy)
            .Clicked()) {
      closeSessionTerminal(session);
    }
  });
}

void App::sessionTerminalView(const ui::Context& ctx, const appstate::TerminalView& term,
                              const zibapi::OwnerSession& session) {
  const palette& p = colors(ctx);
  const bool done = session.State == "done";
  ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
    ui::Column(ctx).FillWidth().Gap(12).Children([&] {
      // The reason is shown once loading has ended with no messages, not while they are still on
      // their way.
      if (term.MessagesLoaded && messagesOf(term).empty() && !term.MessagesUnavailable.empty()) {
        ui::Text(ctx, conversationNote(term.MessagesUnavailable, done))
            .FontSize(12.5f)
            .TextColor(p.ink3);
      }
      if (!session.Summary.empty()) {
        ui::Column(ctx)
            .FillWidth()
            .Gap(6)
            .Padding({12, 14})
            .Radius({8})
            .Background(p.card)
            .Children([&] {
              ui::Text(ctx, lastReplyLabel(session.Summary)).FontSize(12).TextColor(p.ink3);
              // The suffix keeps this block's key apart from that of the terminal block, which
              // uses the same session ID.
              textBlock(ctx, session.ID + "/summary", wideColumn, session.Summary,
                        [&] { ui::Text(ctx, session.Summary).TextColor(p.ink2).LineHeight(1.4f); });
            });
      }
      if (session.Terminal.empty()) {
        // A finished session gets no explanation for its missing terminal, while one still open
        // does.
        if (!done) {
          ui::Text(ctx, locales::SessionsUnlinkedDetail())
              .FontSize(13)
              .TextColor(p.ink2)
              .LineHeight(1.4f);
        }
        return;
      }
      const bool shown = !term.Lines.empty() && !term.Unavailable;
      const std::string screen =
          shown ? terminalText(term.Lines) : locales::SessionsTerminalUnavailable();
      ui::Column(ctx).FillWidth().Radius({8}).Background(p.card).Children([&] {
        textBlock(ctx, session.ID + "/terminal", wideColumn, screen, [&] {
          // Lines are not wrapped, since that would break the terminal's columns; wide ones scroll
          // sideways instead.
          ui::ScrollHorizontal(ctx).FillWidth().Children([&] {
            ui::Text(ctx, screen)
                .Font("monospace")
                .FontSize(12)
                .NoWrap()
                .Padding({14})
                .TextColor(p.ink)
                .LineHeight(1.35f);
          });
        });
      });
    });
  });
}

// Shows at most one status for a waiting session, then the composer. The order of the tests
// matters: a note goes first, then a prompt that has left the screen, then the buttons, and the
// pointer to Orca takes whatever remains, such as an unreadable screen.
void App::sessionReplyArea(const ui::Context& ctx, const appstate::TerminalView& term,
                           const zibapi::OwnerSession& session) {
  const palette& p = colors(ctx);
  const sessionPromptState s = sessionPromptOf(term, session, sessionNotes);
  const bool waiting = session.State == "waiting";
  if (waiting && s.note != nullptr) {
    ui::Text(ctx, displayText(s.note->text)).FontSize(13).TextColor(p.ink2);
  } else if (waiting && s.readable && !s.prompt) {
    ui::Text(ctx, locales::SessionsHandled()).FontSize(13).TextColor(p.ink2);
  } else if (s.buttons) {
    sessionApproval(ctx, *s.prompt, term, session);
  } else if (waiting) {
    ui::Text(ctx, locales::SessionsApprovalOrca()).FontSize(13).TextColor(p.ink2);
  }
  if (!term.Error.empty()) ui::Text(ctx, term.Error).FontSize(13).TextColor(p.danger);

  const std::string draftID = "session:" + session.ID;
  std::shared_ptr<attachDraft> files = attachFor(draftID);
  files->local = sessionFiles;
  // Two sources count as busy: an action this page started and has not finished, and the terminal
  // view's own flag.
  const bool busy = sessionBusy[session.ID] || term.Busy;
  // The callbacks below capture this copy by value, so they don't depend on the snapshot's list
  // still being there when they run.
  const zibapi::OwnerSession shown = session;
  // While the session waits without buttons, the composer is open just when the screen can be read
  // and shows no prompt, so a message isn't typed into an open question. With buttons it stays
  // open, because its text becomes the reason for a rejection; files can't be attached then, as
  // that path ignores them.
  composer c{
      .draft = {&sessionDrafts[session.ID], draftID},
      .placeholder = s.buttons ? locales::SessionsRejectHint()
                               : locales::SessionsMessage(agentName(session.Agent)),
      .minLines = 2,
      .maxLines = 6,
      .chips = [&ctx, host = session.Host] { fixedChip(ctx, nullptr, "Orca · " + host, false); },
      .working = session.State == "working",
      .direct = true,
      .stop = [this, shown] { ownerTerminalAction("", "", true, false, nullptr, shown); },
      .busy = busy,
      .enabled = s.buttons || !(waiting && (!s.readable || s.prompt)),
      .attach = !s.buttons && !sessionFiles.empty(),
  };
  if (s.buttons) {
    c.send = [this, shown](const std::string& text, const std::vector<std::string>&) {
      // Decision 3 carries the composer's text as its message and names no key or option.
      ownerDecision(3, "", "", text, shown);
    };
  } else {
    c.send = [this, shown](const std::string& text, const std::vector<std::string>& paths) {
      sendSessionReply(shown, text, paths);
    };
  }
  composerView(ctx, c);
}

void App::sessionApproval(const ui::Context& ctx, const orcacli::Prompt& prompt,
                          const appstate::TerminalView& term, const zibapi::OwnerSession& session) {
  const bool busy = sessionBusy[session.ID] || term.Busy;
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    // Approve and "always allow" appear when the parsed prompt has such an option, and they pass
    // that option's key and text on. Reject needs neither and is offered every time.
    if (const orcacli::Option* yes = prompt.Approve()) {
      if (primaryButton(ctx, locales::SessionsApprove()).Disabled(busy).Clicked()) {
        ownerDecision(0, yes->Key, yes->Text, "", session);
      }
    }
    if (const orcacli::Option* always = prompt.Always()) {
      if (outlineButton(ctx, locales::SessionsAlwaysAllow())
              .Tooltip(always->Text)
              .Disabled(busy)
              .Clicked()) {
        ownerDecision(1, always->Key, always->Text, "", session);
      }
    }
    if (outlineButton(ctx, locales::SessionsReject()).Disabled(busy).Clicked()) {
      ownerDecision(2, "", "", "", session);
    }
  });
}

// Builds two forms of the reply: the full one, with quote and file paths, goes to the terminal,
// while the bare text is what gets compared with the draft and restored on failure. In the call
// below the full form is the parameter "text" and the bare one is "typed".
void App::sendSessionReply(const zibapi::OwnerSession& session, const std::string& text,
                           const std::vector<std::string>& paths) {
  std::shared_ptr<attachDraft> files = attachFor("session:" + session.ID);
  // The files leave the draft now and are held here until the result is known. They are shared
  // because std::function needs a callback that can be copied.
  auto taken = std::make_shared<std::vector<attachItem>>(files->take(paths));
  const std::string quote = sessionQuote[session.ID];
  const std::string typed = withAttached(withQuote(quote, text), paths);
  // Held weakly so that the callback doesn't keep the draft alive; if it is gone, no files are put
  // back.
  std::weak_ptr<attachDraft> held = files;
  ownerTerminalAction(
      typed, text, false, false,
      [this, id = session.ID, quote, held, taken](bool sent) {
        if (sent) {
          // The quote is removed if it is still the one that was sent. Another one picked during
          // the send stays.
          if (auto q = sessionQuote.find(id); q != sessionQuote.end() && q->second == quote) {
            sessionQuote.erase(q);
          }
          return;
        }
        if (std::shared_ptr<attachDraft> d = held.lock()) d->putBack(std::move(*taken));
      },
      session);
}

// Runs one terminal action on a background task and settles it on the UI side. A send is listed as
// pending at once and its draft cleared, then either marked as sent or taken back. "done" is
// called for sends, not for interrupting or bringing Orca forward.
void App::ownerTerminalAction(const std::string& text, const std::string& typed, bool interrupt,
                              bool bringForward, std::function<void(bool)> done,
                              const zibapi::OwnerSession& session) {
  // The flag is shared with ownerDecision, so a session has one action or decision under way at a
  // time, and a second call returns without effect.
  bool& busy = sessionBusy[session.ID];
  if (busy) return;
  busy = true;
  const bool isSend = !text.empty() && !interrupt && !bringForward;
  const base::TimePoint at = now();
  if (isSend) {
    sessionPending[session.ID].push_back(pendingSend{.text = text, .at = at});
    // The draft is cleared if it still matches what was sent, ignoring outer whitespace: a draft
    // of " hi " matches "hi". Text changed since then is kept.
    if (auto draft = sessionDrafts.find(session.ID);
        draft != sessionDrafts.end() && base::TrimSpace(draft->second) == typed) {
      draft->second.clear();
    }
  }
  // Everything is captured by value, since the session reference may no longer be valid when the
  // task runs.
  run([this, text, typed, interrupt, bringForward, done = std::move(done), isSend, at,
       id = session.ID, handle = session.Terminal] {
    const bool ok = state->TerminalAction(context(), id, handle, text, interrupt, bringForward);
    uiUpdate([this, ok, text, typed, done, isSend, at, id] {
      // Comes before the early return, so that interrupting and bringing Orca forward release the
      // flag too.
      sessionBusy.erase(id);
      if (!isSend) return;
      std::vector<pendingSend>& pending = sessionPending[id];
      // Searched afresh because the list may have changed during the action. Time and text
      // together identify the entry, so an equal text sent at another time isn't mistaken for it.
      auto found = std::find_if(pending.begin(), pending.end(),
                                [&](const pendingSend& p) { return p.at == at && p.text == text; });
      if (found == pending.end()) return;
      // "found" is still used after this call, so "done" must not add or remove pending sends of
      // this session.
      if (done) done(ok);
      if (ok) {
        found->sent = true;
        return;
      }
      pending.erase(found);
      // The text returns to the composer if nothing new was written there. It is the bare text,
      // without quote or paths, which the caller restores itself.
      if (auto draft = sessionDrafts.find(id);
          draft != sessionDrafts.end() && base::TrimSpace(draft->second).empty()) {
        draft->second = typed;
      }
    });
  });
}

// Sends the answer to a prompt and leaves a note when it went through or came too late. The number
// is cast straight to appstate::Decision, so the values used here, in decisionWord and in that
// enum have to agree.
void App::ownerDecision(int decision, const std::string& key, const std::string& option,
                        const std::string& message, const zibapi::OwnerSession& session) {
  bool& busy = sessionBusy[session.ID];
  if (busy) return;
  busy = true;
  run([this, decision, key, option, message, session] {
    const appstate::DecisionResult result = state->Decide(
        context(), static_cast<appstate::Decision>(decision), key, option, message, session);
    // "since" is the value from the moment of the click, which ties the note to that wait and not
    // to a later one.
    uiUpdate([this, decision, message, result, id = session.ID, since = session.Since] {
      sessionBusy.erase(id);
      if (result == appstate::DecisionResult::Done) {
        // The note also hides the approval buttons, through sessionPromptOf. Results other than
        // Done and Stale store none, so the buttons can be used again.
        sessionNotes[id] = sessionNote{
            .since = since,
            .text = deferredText("sessionsDecisionNote", {{"decision", decisionWord(decision)}})};
        // Just a rejection with a message took its text from the composer, so the other decisions
        // leave the draft alone.
        if (auto draft = sessionDrafts.find(id); decision == 3 && draft != sessionDrafts.end() &&
                                                 base::TrimSpace(draft->second) == message) {
          draft->second.clear();
        }
      } else if (result == appstate::DecisionResult::Stale) {
        sessionNotes[id] = sessionNote{.since = since, .text = deferredText("sessionsHandled")};
      }
    });
  });
}

void App::closeSessionTerminal(const zibapi::OwnerSession& session) {
  const std::string name = session.Title.empty() ? session.Repo : session.Title;
  // The question is asked inside the background task, because ask hands back the answer as its
  // return value and the task goes on from there.
  run([this, session, name] {
    const bool yes =
        ask(locales::SessionsCloseTitle(),
            locales::SessionsCloseQuestion(firstChars(name, kCloseNameChars)),
            locales::SessionsCloseDetail(agentName(session.Agent)), locales::SessionsCloseYes());
    if (!yes) return;
    // If closing fails, the page and the selection stay as they are.
    if (!state->CloseTerminal(context(), session.ID, session.Terminal)) return;
    uiUpdate([this, id = session.ID] {
      // The owner may have moved to another page in the meantime, so the selection is changed if
      // it is still this session.
      if (sel == "session:" + id) selectNew();
      stateChanged();
    });
  });
}

}  // namespace kuvo::mac
