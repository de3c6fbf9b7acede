/*
 * Turns transcript messages, typed text and terminal lines into the groups and strings that get
 * shown. Apart from one shared animation nothing is kept between calls: callers pass the full
 * input each time and get fresh values back. withQuote writes marked lines into a message and
 * splitQuote reads them out again, so a change to the quote format must go into both.
 */
#include "apps/mac/chat/conversation.h"

#include <algorithm>
#include <chrono>

#include "apps/mac/locales/messages.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::mac {
namespace {

// Gives at least one line, even for empty text, and a final line feed adds an empty last one:
// "a\n" becomes "a" and "". The views point into text, which must outlive them.
std::vector<std::string_view> conversationLines(std::string_view text) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      out.push_back(text);
      return out;
    }
    out.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
}

std::string_view trimTrailing(std::string_view s, std::string_view chars) {
  size_t end = s.find_last_not_of(chars);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

int64_t messageMillis(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Replies the time stamp skips over to find what follows an agent reply.
bool asideRole(std::string_view role) {
  return role == kRoleCommand || role == kRoleNote || role == kRoleThinking;
}

}  // namespace

std::vector<conversationBlock> conversationBlocks(
    const std::vector<zibapi::SessionMessage>& messages) {
  std::vector<conversationBlock> blocks;
  for (size_t i = 0; i < messages.size();) {
    conversationBlock b{.role = messages[i].Role};
    b.messages.push_back(messages[i++]);
    if (b.role == kRoleCommand || b.role == kRoleThinking) {
      while (i < messages.size() && messages[i].Role == b.role) b.messages.push_back(messages[i++]);
    }
    blocks.push_back(std::move(b));
  }
  // Stamps need a second pass because they depend on later blocks. In agent, command, note, agent,
  // owner, the first reply skips the command and the note, meets another agent reply and gets no
  // stamp; the second meets the owner and gets one.
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].role != "agent") continue;
    size_t next = i + 1;
    while (next < blocks.size() && asideRole(blocks[next].role)) ++next;
    blocks[i].stamp = next == blocks.size() || blocks[next].role == kRoleOwner;
  }
  return blocks;
}

std::vector<pendingSend> stillPending(const std::vector<pendingSend>& pending,
                                      const std::vector<zibapi::SessionMessage>& messages,
                                      base::TimePoint now) {
  std::vector<pendingSend> kept;
  for (const pendingSend& p : pending) {
    // The lower bound keeps an older message with the same text from hiding a repeated send.
    int64_t earliest = messageMillis(p.at) - 60'000;
    bool shown =
        std::any_of(messages.begin(), messages.end(), [&](const zibapi::SessionMessage& m) {
          return m.Role == kRoleOwner && m.At >= earliest && base::TrimSpace(m.Text) == p.text;
        });
    if (shown) continue;
    // A send that was not accepted does not expire by age; an accepted one is still kept at
    // exactly 120 s.
    if (p.sent && now - p.at > kPendingSendKept) continue;
    kept.push_back(p);
  }
  return kept;
}

std::string withQuote(std::string_view quote, std::string_view message) {
  std::string q(base::TrimSpace(quote));
  if (q.empty()) return std::string(message);
  if (base::RuneCount(q) > kQuoteMaxRunes) {
    // Cutting at a rune's byte offset keeps multi-byte characters whole; with the "…" the quote is
    // then 601 runes long.
    q.resize(base::ByteOffsetOfRune(q, kQuoteMaxRunes));
    q += "…";
  }
  std::string out;
  for (std::string_view line : conversationLines(q)) {
    if (!out.empty()) out += '\n';
    // The trim turns a blank quoted line into a bare ">": "a\n\nb" with message "ok" gives ">
    // a\n>\n> b\n\nok". The view points into a temporary that ends with this statement, so it has
    // to be appended here.
    out += trimTrailing("> " + std::string(line), " ");
  }
  out += "\n\n";
  out += message;
  return out;
}

std::pair<std::string, std::string> splitQuote(std::string_view text) {
  if (!text.starts_with('>')) return {"", std::string(text)};
  std::vector<std::string_view> lines = conversationLines(text);
  std::string quote;
  size_t i = 0;
  for (; i < lines.size() && lines[i].starts_with('>'); ++i) {
    std::string_view line = lines[i].substr(1);
    // Only one space belongs to the mark; further ones are the quote's own indentation.
    if (line.starts_with(' ')) line.remove_prefix(1);
    if (i > 0) quote += '\n';
    quote += line;
  }
  std::string rest;
  for (size_t j = i; j < lines.size(); ++j) {
    if (j > i) rest += '\n';
    rest += lines[j];
  }
  return {std::move(quote), std::string(base::TrimSpace(rest))};
}

std::string joinTexts(const std::vector<zibapi::SessionMessage>& messages, std::string_view prefix,
                      std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) out += separator;
    out += prefix;
    out += messages[i].Text;
  }
  return out;
}

std::string terminalText(const std::vector<std::string>& lines) {
  std::vector<std::string_view> kept;
  for (const std::string& line : lines) kept.push_back(trimTrailing(line, " \t"));
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out += kept[i];
  }
  return out;
}

std::string activityLine(const std::vector<std::string>& lines) {
  static constexpr std::u32string_view kSpinners = U"✳✶✻✽✢·*";
  size_t from = lines.size() > 12 ? lines.size() - 12 : 0;
  // Goes from the bottom up so that the newest line wins: of 20 lines it looks at indexes 19 down
  // to 8.
  for (size_t i = lines.size(); i-- > from;) {
    std::string_view line = base::TrimSpace(lines[i]);
    if (line.empty()) continue;
    base::DecodedRune first = base::DecodeRune(line);
    // Both signs are required, so a list item that merely starts with "*" is passed over. "✻
    // Thinking… (3s)" gives "Thinking… (3s)".
    if (kSpinners.find(first.rune) != std::u32string_view::npos &&
        line.find("…") != std::string_view::npos) {
      return std::string(base::TrimSpace(line.substr(first.width)));
    }
    if (line.size() > 10 && line.starts_with("• Working")) {
      return std::string(line.substr(std::string_view("• ").size()));
    }
  }
  return "";
}

std::string conversationNote(std::string_view reason, bool sessionDone) {
  if (reason == "no-transcript") {
    return sessionDone ? locales::ConversationNotFound() : locales::ConversationNotRecorded();
  }
  if (reason == "unreadable") return locales::ConversationUnreadable();
  if (reason == "local-only") return locales::ConversationLocalOnly();
  return locales::ConversationLoadFailed(reason);
}

const orvo::ui::Animation& followSpring() {
  static const orvo::ui::Animation spring{.Spring = {.Duration = std::chrono::milliseconds(500)}};
  return spring;
}

}  // namespace kuvo::mac
