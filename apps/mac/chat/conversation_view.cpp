// The transcript of an agent session drawn as a conversation: one list row
// per block and per send the transcript does not show yet, followed to its
// end, with search hits ringed and scrolled into the middle.

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "apps/mac/chat/session_files.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/page_menus.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Unrounded clock ticks, used only to build keys, so that sends close together keep separate rows
// and separate quiet spells.
int64_t sendNanos(base::TimePoint t) { return t.time_since_epoch().count(); }

// Milliseconds since the epoch, the unit of At in the transcript, so that a pending send and a
// shown message go through the same clockText(). The cast drops the fraction.
int64_t sendMillis(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Names a row by its role and first message, as in "command:2000:2". A run that grows at its end
// keeps its key, and so stays the same row. The block must hold at least one message.
std::string blockRowKey(const conversationBlock& b) {
  const zibapi::SessionMessage& first = b.messages.front();
  return fmt::format("{}:{}:{}", b.role, first.At, first.Seq);
}

// The key of a command run in commandsOpen, as in "2000:2". It has no role in it, unlike the row
// key.
std::string commandRunKey(const conversationBlock& b) {
  const zibapi::SessionMessage& first = b.messages.front();
  return fmt::format("{}:{}", first.At, first.Seq);
}

// Thinking runs share the commandsOpen map with command runs; the prefix keeps the two kinds of
// key apart.
std::string thinkingRunKey(const conversationBlock& b) {
  const zibapi::SessionMessage& first = b.messages.front();
  return fmt::format("thinking:{}:{}", first.At, first.Seq);
}

// The one-line toggle of a folded run: glyph and text in ink3.
bool runToggle(const ui::Context& ctx, const std::string& label, const std::string& text,
               const ui::SVG* icon, bool open) {
  // Reports the click and leaves the fold state to the caller. The open flag only picks the arrow,
  // and a null icon leaves the glyph out.
  const palette& p = colors(ctx);
  ui::Element b = ui::ButtonBase(ctx).AlignSelf(ui::kAlignStart).Label(label);
  b.Children([&] {
    ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).TextColor(p.ink3).Children([&] {
      if (icon != nullptr) ui::Icon(ctx, icon).FontSize(12).TextColor(p.ink3);
      ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink3);
      ui::Text(ctx, open ? "⌄" : "›").FontSize(12.5f).TextColor(p.ink3);
    });
  });
  return b.Clicked();
}

}  // namespace

// Shows at most three lines of the quote; the string itself is not shortened here.
ui::Element quoteView(const ui::Context& ctx, std::string_view text, const palette& p) {
  return ui::Text(ctx, text)
      .FontSize(12.5f)
      .TextColor(p.ink2)
      .LineHeight(1.35f)
      .MaxLines(3)
      .Padding({6, 10})
      .Radius({6})
      .Background(p.card)
      .Border(1, p.line);
}

std::vector<pendingSend> App::pendingSends(const std::string& sessionID,
                                           const std::vector<zibapi::SessionMessage>& messages) {
  // Looks the session up without creating an entry, so drawing a session that has no sends leaves
  // the map as it was.
  auto it = sessionPending.find(sessionID);
  if (it == sessionPending.end()) return {};
  // The shortened list replaces the stored one, so a send dropped here is gone for later frames
  // too. The session's key stays, perhaps with an empty list.
  it->second = stillPending(it->second, messages, now());
  // A sent message the session never showed is let go after a while.
  for (const pendingSend& p : it->second) {
    // Asks for a frame one tick past the limit, because a send is still kept at the limit itself.
    // Without it, an idle window would go on showing the bubble until something else caused a
    // redraw. Sends not yet accepted have no such end.
    if (p.sent) redrawAt(p.at + kPendingSendKept + base::Duration(1));
  }
  return it->second;
}

ui::Element App::sessionConversation(const ui::Context& ctx, const std::string& sessionID,
                                     const std::vector<zibapi::SessionMessage>& messages) {
  // Rows may be built late, during layout, so the builder owns what it reads.
  struct rows {
    // Row numbers run through the blocks first and then the pending sends, and keys follows the
    // same order. With 3 blocks and 2 sends, row 4 is the second send. A hit of -1 matches no row.
    std::vector<conversationBlock> blocks;
    std::vector<pendingSend> pending;
    std::vector<std::string> keys;
    int hit = -1;
  };
  // Shared by the key function and the row builder, so it lives as long as either of them, beyond
  // the end of this call.
  auto r = std::make_shared<rows>();
  r->blocks = conversationBlocks(messages);
  r->pending = pendingSends(sessionID, messages);
  for (const conversationBlock& b : r->blocks) r->keys.push_back(blockRowKey(b));
  for (const pendingSend& s : r->pending)
    r->keys.push_back(fmt::format("sending:{}", sendNanos(s.at)));

  // Has the same form as the selection and the search spot, "session:" and then the id.
  std::string place = "session:" + sessionID;
  for (size_t i = 0; i < r->blocks.size(); ++i) {
    const conversationBlock& b = r->blocks[i];
    for (const zibapi::SessionMessage& m : b.messages) {
      auto scroll = [this, &b, i] {
        // A folded run draws only its toggle, so it is opened first; otherwise the list would
        // scroll to a row that does not show the text found.
        if (b.role == kRoleCommand) commandsOpen[commandRunKey(b)] = true;
        sessionList.ScrollTo(static_cast<int>(i), ui::kAlignCenter);
      };
      // Every message of a run is checked, but the ring goes round the row of the whole block. If
      // several messages match, the last one sets the row.
      if (findRings(place, m.At, "", static_cast<int>(m.Seq), scroll)) r->hit = static_cast<int>(i);
    }
  }

  // Falls back to the bare index for a row outside the keys, which keeps the lookup within the
  // vector.
  sessionList.Key = [r](int i) -> ui::Key {
    return i >= 0 && static_cast<size_t>(i) < r->keys.size() ? ui::Key(r->keys[i]) : ui::Key(i);
  };
  sessionList.FollowEnd = true;
  sessionList.FollowAnimation = &followSpring();
  int count = static_cast<int>(r->blocks.size() + r->pending.size());
  return ui::List(ctx, &sessionList, count, {[this, r, sessionID](const ui::ListRow& row) {
                    const ui::Context& c = *row.Context;
                    const palette& p = colors(c);
                    ui::Element line = ui::Column(c)
                                           .FillWidth()
                                           .MaxWidth(760)
                                           .AlignSelf(ui::kAlignCenter)
                                           .Padding({9, 0});
                    ringed(line, row.Index == r->hit, p);
                    line.Children([&] {
                      // The subtraction below is unsigned and is right only because the first
                      // branch has already taken all rows smaller than the number of blocks.
                      size_t i = static_cast<size_t>(row.Index);
                      if (i < r->blocks.size()) {
                        conversationBlockView(c, sessionID, r->blocks[i]);
                      } else if (i - r->blocks.size() < r->pending.size()) {
                        pendingBubble(c, r->pending[i - r->blocks.size()]);
                      }
                    });
                  }})
      .Padding({0, 16, 0, 4});
}

// Draws one block according to its role. Notes, owner messages and replies use only the first
// message of the block; command and thinking blocks go through all of theirs.
void App::conversationBlockView(const ui::Context& ctx, const std::string& sessionID,
                                const conversationBlock& block) {
  const palette& p = colors(ctx);
  const zibapi::SessionMessage& first = block.messages.front();
  if (block.role == kRoleNote) {
    textBlock(
        ctx, fmt::format("{}/{}:{}", sessionID, first.At, first.Seq), wideColumn, first.Text,
        [&] { ui::Text(ctx, first.Text).FontSize(12.5f).TextColor(p.ink3).LineHeight(1.4f); });
    return;
  }
  if (block.role == kRoleOwner) {
    // Attachments are split off before the quote, so neither the file references nor the quoted
    // lines end up in body, which is also the text that the menu replies to and copies.
    auto [text, files] = splitAttached(sessionFiles, first.Text);
    auto [quote, body] = splitQuote(text);
    messageBlock(ctx, sessionID, first, body, [&] {
      sessionBubble(ctx, clockText(first.At), "", quote, body, [&] {
        attachedFiles(ctx, files);
        // Images comes from the transcript, so a zero or negative count, or a message without a
        // Ref, draws no tiles.
        if (!first.Ref.empty() && first.Images > 0) {
          pastedImages(ctx, sessionID, first, first.Images);
        }
      });
    });
    return;
  }
  if (block.role == kRoleCommand || block.role == kRoleThinking) {
    bool commands = block.role == kRoleCommand;
    std::string key = commands ? commandRunKey(block) : thinkingRunKey(block);
    // A run without an entry counts as folded, and looking it up does not add one.
    auto found = commandsOpen.find(key);
    bool open = found != commandsOpen.end() && found->second;
    auto n = static_cast<int64_t>(block.messages.size());
    bool flip = commands ? runToggle(ctx, locales::ConversationCommands(n),
                                     locales::ConversationRanCommands(n), &icons().terminal, open)
                         : runToggle(ctx, locales::ConversationThinking(),
                                     locales::ConversationThinking(), nullptr, open);
    // Stored for the next frame; this one is finished with the old state, so toggle and content
    // agree with each other.
    if (flip) commandsOpen[key] = !open;
    if (!open) return;
    if (commands) {
      // The joined text repeats the drawn lines, "$ " included, so a change to one form needs the
      // same change in the other.
      textBlock(
          ctx, sessionID + "/commands:" + key,
          [&](const ui::Context& c) {
            return ui::Column(c)
                .FillWidth()
                .Gap(4)
                .Margin({6, 0, 0, 0})
                .Padding({8, 12})
                .Radius({8})
                .Background(p.card);
          },
          joinTexts(block.messages, "$ ", "\n"),
          [&] {
            for (const zibapi::SessionMessage& m : block.messages) {
              monoText(ctx, "$ " + m.Text.str(), 12).TextColor(p.ink2);
            }
          });
    } else {
      // The key already starts with "thinking:", which keeps it apart from the "commands:" key
      // above.
      textBlock(
          ctx, sessionID + "/" + key,
          [&](const ui::Context& c) {
            return ui::Column(c)
                .FillWidth()
                .Gap(8)
                .Margin({6, 0, 0, 0})
                .Padding({2, 0, 2, 12})
                .BorderWidth({0, 0, 0, 2})
                .BorderColor(p.line);
          },
          joinTexts(block.messages, "", "\n\n"),
          [&] {
            for (const zibapi::SessionMessage& m : block.messages) {
              ui::Text(ctx, m.Text).FontSize(13).TextColor(p.ink2).LineHeight(1.45f);
            }
          });
    }
    return;
  }
  // Reached by agent messages and by every role without a branch above. The time is unselectable,
  // so that selecting the reply does not pick it up.
  messageBlock(ctx, sessionID, first, first.Text, [&] {
    markdownView(ctx, first.Text, true);
    if (block.stamp) monoText(ctx, clockText(first.At), 11).TextColor(p.ink3).Unselectable();
  });
}

// Wraps a message in a selectable column with a menu for replying and copying. The reply text is
// passed separately because it can differ from what is drawn: an owner message hands over its body
// without quote or attachments.
void App::messageBlock(const ui::Context& ctx, const std::string& sessionID,
                       const zibapi::SessionMessage& message, const std::string& replyText,
                       const std::function<void()>& content) {
  std::string key = fmt::format("{}/{}:{}", sessionID, message.At, message.Seq);
  // The key is set on a copy, so it applies to this column and not to whatever else is built with
  // ctx.
  ui::Context keyed = ctx;
  keyed.Key(key);
  ui::Element block = ui::Column(keyed).Gap(4).FillWidth().Selectable();
  menuOn(ctx, block, [&](kuvoMenu& m) {
    if (m.Item(locales::ConversationReply()).Chosen()) {
      // Replaces any earlier quote for the session. The text is trimmed, so "  the answer \n" is
      // stored as "the answer" and a blank message as an empty quote.
      sessionQuote[sessionID] = std::string(base::TrimSpace(replyText));
    }
    m.Separator();
    copyItem(ctx, m, block, replyText);
  });
  block.Children(content);
  // Runs after the content has been built, and takes the same key and block as the column above.
  copySettled(ctx, key, block);
}

// Shared by shown and pending owner messages. An empty clock, status, quote or body is left out,
// and extra adds its content between the quote and the body.
void App::sessionBubble(const ui::Context& ctx, const std::string& clock, const std::string& status,
                        const std::string& quote, const std::string& body,
                        const std::function<void()>& extra) {
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
    ui::Column(ctx).Gap(3).MaxWidth(520).AlignItems(ui::kAlignEnd).Children([&] {
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Unselectable().Children([&] {
        if (!clock.empty()) monoText(ctx, clock, 11).TextColor(p.ink2);
        if (!status.empty()) ui::Text(ctx, status).FontSize(11.5f).TextColor(p.ink2);
      });
      ui::Column(ctx)
          .Gap(8)
          .Padding({8, 12})
          .Radius({8})
          .Background(p.sand)
          .Border(1, p.line)
          .Children([&] {
            if (!quote.empty()) quoteView(ctx, quote, p);
            ui::Row(ctx).Wrap().Gap(8).Children(extra);
            if (!body.empty()) ui::Text(ctx, body).FontSize(14).TextColor(p.ink).LineHeight(1.4f);
          });
    });
  });
}

void App::pendingBubble(const ui::Context& ctx, const pendingSend& send) {
  std::string status;
  // An accepted send says so at once. One still on its way shows no status during its quiet spell,
  // so a quick send does not flash a "sending" text. The spell is keyed by the send's own time, so
  // each send has its own.
  if (send.sent) {
    status = locales::ConversationSent();
  } else if (!quietly(ctx, fmt::format("session:{}", sendNanos(send.at)))) {
    status = locales::ConversationSending();
  }
  // The same two splits, in the same order, as for a shown owner message, so the bubble keeps its
  // quote, body and files when the transcript takes over.
  auto [text, files] = splitAttached(sessionFiles, send.text);
  auto [quote, body] = splitQuote(text);
  sessionBubble(ctx, clockText(sendMillis(send.at)), status, quote, body,
                [&] { attachedFiles(ctx, files); });
}

}  // namespace kuvo::mac
