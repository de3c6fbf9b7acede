#pragma once

// The one message box of the application. Every page that writes to an agent
// (the main chat, a task, the new-task form, an agent session, the setup
// pane) fills a `composer` record each frame and hands it to
// App::composerView, which draws the box, decides whether sending is allowed
// and calls the record's send with the trimmed text and the uploaded
// attachment ids:
//
//   composerView(ctx, composer{.draft = {&chatDraft, "chat"},
//                              .placeholder = locales::ChatProgressMessage(),
//                              .minLines = 2, .maxLines = 8, .autoFocus = true,
//                              .enabled = true, .attach = true,
//                              .send = [this](const std::string& text,
//                                             const std::vector<std::string>& ids) {
//                                chatSend(text, ids);
//                              }});
//
// The composer owns no text: the draft string belongs to the page. What
// outlives a frame (the text area's caret and undo, the attachment draft) is
// kept under the draft's identity, a name the page owns ("chat", "new",
// "task:12", "session:<id>"), never under the string's address, which a later
// draft could reuse. Pages that share a draft (the new-task form and the
// setup pane) pass the same identity and share all of it.
//
// Thread contract: the record and the functions here are UI-thread values;
// sendGate, sendLabel, composerEmpty and quickReplyLabel are pure.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/chat/quick_replies.h"

namespace kuvo::mac {

class attachDraft;

// A page's draft: the text the page owns and keeps at a stable address for
// as long as App lives, and the identity its attachments are kept under. A
// null text means no draft.
struct draftRef {
  std::string* text = nullptr;
  std::string id;
};

// The settings of one composer, filled by its page every frame. The
// functions run on the UI thread; absent ones are skipped. send is also kept
// by the text area until Enter arrives, after the build that set it, so it
// must not capture the view's locals by reference.
struct composer {
  draftRef draft;
  std::string placeholder;
  int minLines = 0;
  int maxLines = 0;
  bool autoFocus = false;       // focus the text area when it first appears
  bool* focus = nullptr;        // a one-shot focus request the composer clears; null: none
  std::function<void()> chips;  // the page's chips in the bottom bar
  bool working = false;         // the agent behind the composer is working
  bool direct = false;          // while working, the message goes in directly ("Send", not "Queue")
  std::function<void()> stop;   // interrupts the agent's turn
  bool busy = false;            // a send is in flight: sending is blocked
  bool quiet = false;           // while busy, the normal label instead of "Sending…"
  bool enabled = false;
  bool held = false;             // the send gate stays closed (the setup pane)
  bool isPrivate = false;        // `private`: the draft never goes to the suggestion service
  std::string suggest;           // a suggested reply; empty: none
  std::vector<quickReply> asks;  // offered while the draft is empty
  bool attach = false;           // the composer takes attachments
  std::function<void(const std::string& text, const std::vector<std::string>& ids)> send;
};

// What a composer's attachments allow this frame.
struct composerAttachments {
  bool ready = true;             // at most 20 items, every one uploaded
  std::vector<std::string> ids;  // the items' ids in order; empty unless ready
  bool any = false;              // the draft holds items, uploaded or not
};

// The readiness of d; a composer without attachments (null) is ready with no ids.
composerAttachments attachmentsOf(const attachDraft* d);
// Whether text (the draft, untrimmed) may be sent now: something to send,
// the attachments ready, enabled, and neither busy nor held. The send button
// and Enter use the same gate.
bool sendGate(const composer& c, std::string_view text, const composerAttachments& a);
// "Send", "Queue" while working unless direct, "Sending…" while busy unless
// quiet (before "Queue").
std::string sendLabel(const composer& c);
// No text beyond white space, no ids and no items at all (uploading and
// failed items count as content).
bool composerEmpty(std::string_view text, const composerAttachments& a);
// The label of a quick reply: "Continue" for the text "继续", "How’s it
// going?" for "怎么样了" (the standard quick replies as the source catalog
// words them), otherwise label.
std::string quickReplyLabel(std::string_view label, std::string_view text);

}  // namespace kuvo::mac
