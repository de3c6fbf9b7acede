#pragma once

// Quick replies: a report of an agent or of the engine may end with the
// answers its writer expects, written in Chinese as 回「…」或「…」. Up to four
// such answers become buttons under the report; a click sends one as the
// user's message. A composer also offers two fixed quick asks.
//
//   replyButtons(ctx, report, replyOffer{.send = sendIt, .busy = sending});
//
// The answers are found again on every frame; the patterns are compiled
// once (patterns.h) and matched over UTF-8, the word tables compared byte for
// byte, character categories taken from ICU.
//
// Thread contract: replyChoices, replyLead, replyEnd and quickAsks are pure,
// any thread; replyButtons runs on the UI thread inside a build pass.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui {
class Context;
}  // namespace orvo::ui

namespace kuvo::mac {

// How quick-reply buttons send: send takes the answer; busy while a message
// of the receiver is being sent.
struct replyOffer {
  std::function<void(const std::string&)> send;
  bool busy = false;
};

// A composer's fixed reply: the button's label and the text it sends.
struct quickReply {
  std::string label;
  std::string text;
};

// The answers a text invites, in order, without repeats, at most 4.
std::vector<std::string> replyChoices(std::string_view text);

struct replyLeadKind {
  bool lead = false;
  bool labeled = false;  // ends with a bold colon
};
// Whether the text before "回" invites a reply.
replyLeadKind replyLead(std::string_view lead);
// Whether the text after the answers ends the sentence.
bool replyEnd(std::string_view rest);

// The answer's first 24 characters and "…" when it is longer.
std::string replyLabel(std::string_view answer);

// One outline button per answer; nothing without an offer or answers.
void replyButtons(const orvo::ui::Context& ctx, std::string_view text,
                  const std::optional<replyOffer>& offer);

// "Continue" and "How’s it going?", in this order.
std::vector<quickReply> quickAsks();

}  // namespace kuvo::mac
