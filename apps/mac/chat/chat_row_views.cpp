// How every row of the main chat is drawn: day separators, the user's
// messages (recorded or on their way), one-line notes, the assistant's
// messages with quick replies and pictures, card rows and task report
// blocks.

#include "apps/mac/chat/chat_row_views.h"

#include <cctype>

#include "apps/mac/chat/chat_footer.h"
#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Turns one chat row into interface elements, choosing the drawing by the row's kind. A list entry
// comes in through chatEntryView, which settles the space around it and passes it to chatRowView,
// or straight to taskItem for one item of a task block. chatRowView then leads to ownerRow,
// systemLine, cardRow or zibRow, and cardRow picks between a full card, a jump row and a plain
// line by what the snapshot still holds as pending. The free functions build the texts for these
// rows. Clicks are handled in the same pass that draws the buttons, and what they change on the
// App, such as previewOpen, is read when the row is next drawn.
constexpr std::string_view kAssistantPrefix = "Kuvo ";

// With no space asked for, the row comes back untouched, so callers that leave space at its
// default set no margin at all.
ui::Element spaced(ui::Element row, chatSpace space) {
  if (space.above == 0 && space.below == 0) return row;
  return row.Margin({space.above, 0, space.below, 0});
}

// Whether text starts with "#<id>" not followed by another digit.
bool startsWithTask(std::string_view text, int64_t taskID) {
  // The digit check after the number keeps a shorter id from matching a longer one: for task 12,
  // "#12 Done" and a bare "#12" match, but in "#123 Done" the next character is 3, so it does not.
  std::string number = "#" + std::to_string(taskID);
  if (!text.starts_with(number)) return false;
  // The cast matters because std::isdigit is undefined for negative values, which a plain char can
  // hold for the bytes of non-ASCII text. The size test comes first so that text[number.size()] is
  // read only when it exists.
  return text.size() == number.size() ||
         !std::isdigit(static_cast<unsigned char>(text[number.size()]));
}

// The order of the tests is the order of precedence: a failed send says so even when Held or
// Sending is also set. A send with none of the flags, or one still in its quiet moment, gets an
// empty status, which ownerRow takes as a reason to leave out the head row.
std::string pendingStatus(const appstate::Outgoing& out, bool quiet) {
  if (out.Failed) return locales::ChatSendFailed(out.Error);
  if (out.Held) return locales::ChatHeld();
  if (out.Sending && !quiet) return locales::ChatSending();
  return "";
}

}  // namespace

std::vector<std::string> chatTags(const zibapi::Event& event) {
  if (event.Outlet == "discord-dm") return {locales::ChatDiscordDM()};
  if (event.Outlet == "discord-home") return {locales::ChatHomeChannel()};
  return {};
}

std::string withTask(std::string_view text, int64_t taskID) {
  if (startsWithTask(text, taskID)) return std::string(text);
  return "#" + std::to_string(taskID) + " " + std::string(text);
}

// cardLine says what is wanted and settledLine what it is about. When the two differ, both are
// shown: task 12 with the summary "Deploy" gives "#12 Deploy · needs your approval". When they are
// equal, repeating the line would add nothing, so it reads "#12 needs your approval".
std::string waitingLine(int64_t taskID, const zibapi::Event& event) {
  std::string line = cardLine(event);
  // A view into line, so line has to stay alive and unchanged until the result is built.
  std::string_view shortened = line;
  if (shortened.starts_with(kAssistantPrefix)) shortened.remove_prefix(kAssistantPrefix.size());
  std::string settled = settledLine(event);
  if (settled != line) return withTask(settled, taskID) + " · " + std::string(shortened);
  return "#" + std::to_string(taskID) + " " + std::string(shortened);
}

std::string cardKind(const zibapi::Event& event) {
  std::string who = "Kuvo";
  if (event.Approval && event.Approval->Task) who = "#" + std::to_string(*event.Approval->Task);
  if (event.Type == "approval") return locales::ChatApproval(who);
  // Question is tested before Kind is read, so a question event that carries no details falls
  // through to the plain question text.
  if (event.Type == "question" && event.Question && event.Question->Kind == "plan")
    return locales::ChatPlan(who);
  return locales::ChatQuestion(who);
}

std::string taskNumbers(const std::vector<int64_t>& ids) {
  std::string out;
  for (int64_t id : ids) out += (out.empty() ? "#" : " #") + std::to_string(id);
  return out;
}

std::string taskLineText(const chatRow& item) {
  // The size test comes first because tasks[0] exists only if there is an item. A report on
  // several tasks keeps its label whole, since taskNumbers lists more than the one number that
  // could be cut.
  if (item.tasks.size() != 1 || !startsWithTask(item.label, item.tasks[0])) return item.label;
  std::string_view rest = item.label;
  // The 1 is for the "#": for task 12 three characters go, and "#12 Done" becomes "Done" after
  // trimming. A label that is nothing but "#12" would end up empty, so it is returned as it was.
  rest.remove_prefix(1 + std::to_string(item.tasks[0]).size());
  rest = base::TrimSpace(rest);
  return rest.empty() ? item.label : std::string(rest);
}

void App::chatRowView(const ui::Context& ctx, const std::optional<replyOffer>& offer,
                      const chatRow& row, const appstate::Snapshot& snap, chatSpace space) {
  const palette& p = colors(ctx);
  bool highlighted = focusEventID != 0 && row.event->ID == focusEventID;
  switch (row.kind) {
    case chatDay:
      ui::Row(ctx).FillWidth().Justify(ui::kAlignCenter).Padding({8, 0, 0, 0}).Children([&] {
        ui::Text(ctx, row.label).FontSize(12).TextColor(p.ink2);
      });
      return;
    case chatOwner: {
      // The highlight travels as a changed colour in a copy of the palette: ownerBubble takes its
      // border from line, so it needs no flag of its own, and the shared palette stays as it is.
      palette bubble = p;
      if (highlighted) bubble.line = p.accent;
      const zibapi::Event& e = *row.event;
      ownerRow(ctx, "chat/" + std::to_string(e.ID), chatTags(e),
               withAttachments(e.Text, 0, e.Files, {}), clockText(e.CreatedAt), "", e.Attachments,
               bubble, space);
      return;
    }
    case chatSystem:
      systemLine(ctx, row.label, clockText(row.event->CreatedAt));
      return;
    case chatCard:
      cardRow(ctx, row.label, *row.event, snap);
      return;
    case chatSending: {
      const appstate::Outgoing& out = row.out;
      // The "out-" prefix keeps the text block key of a pending send apart from those of recorded
      // messages, which are "chat/" and the event's number.
      std::string key = "out-" + out.ClientID;
      bool quiet = quietly(ctx, "chat:" + out.ClientID);
      // Only the number of attachments is passed on, as a line of the text, and the attachment
      // list stays empty, so no pictures are drawn for a message still on its way. The space is
      // left at its default because chatEntryView has already padded a column around this kind.
      ownerRow(ctx, "chat/" + key, {},
               withAttachments(out.Text, 0, {}, {static_cast<int64_t>(out.Attachments.size())}),
               clockText(out.At), pendingStatus(out, quiet), {}, p);
      // Retry and Delete belong to a failed send alone; both find the message by its ClientID.
      if (!out.Failed) return;
      ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
        if (quietButton(ctx, locales::CommonRetry()).Clicked()) retryChat(out.ClientID);
        if (quietButton(ctx, locales::ChatDelete()).Clicked()) state->Discard(out.ClientID);
      });
      return;
    }
    // Draws the whole block at once for a caller that hands over the full row. chatEntryView does
    // not come here for blocks, as it draws their items one at a time.
    case chatTasks:
      ui::Column(ctx).FillWidth().Children([&] {
        for (size_t i = 0; i < row.items.size(); i++) taskItem(ctx, row.items, i);
      });
      return;
    // Both kinds leave the switch and share zibRow below; the cases above return by themselves.
    case chatZib:
    case chatTaskReply:
      break;
  }
  zibRow(ctx, offer, *row.event, highlighted, space);
}

// The text is cut to a single line of at most 600, and an empty clock draws nothing, so no gap is
// left beside the text.
void App::systemLine(const ui::Context& ctx, const std::string& text, const std::string& clock) {
  const palette& p = colors(ctx);
  ui::Row(ctx)
      .FillWidth()
      .Gap(6)
      .AlignItems(ui::kAlignCenter)
      .Justify(ui::kAlignCenter)
      .PaddingY(4)
      .Children([&] {
        ui::Text(ctx, text).FontSize(12.5f).TextColor(p.ink2).SingleLine().MaxWidth(600);
        if (!clock.empty()) clockLine(ctx, clock, p.ink3);
      });
}

void App::zibRow(const ui::Context& ctx, const std::optional<replyOffer>& offer,
                 const zibapi::Event& event, bool highlighted, chatSpace space) {
  const palette& p = colors(ctx);
  std::string key = "reply/" + std::to_string(event.ID);
  // An answer is folded when it has an excerpt and nobody has opened it. previewWhole is asked
  // rather than previewOpen indexed, because indexing a map would add an entry for each answer
  // drawn.
  bool collapsed = !event.Excerpt.empty() && !previewWhole(key);
  const base::VersionedText& shown = collapsed ? event.Excerpt : event.Text;
  ringed(spaced(ui::Column(ctx).FillWidth().Gap(4), space), highlighted, p).Children([&] {
    const std::string clock = clockText(event.CreatedAt);
    const bool notice = event.Type == "notice";
    // Most answers head with their time alone, which needs no row of its
    // own; it keeps to its words' width at the start as in one.
    if (event.Took <= 0 && !notice) {
      clockLine(ctx, clock, p.ink2).AlignSelf(ui::kAlignStart);
    } else {
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
        clockLine(ctx, clock, p.ink2);
        // Took counts milliseconds: 90500 reads as 1 minute 30 seconds. Zero or less means there
        // is no duration to show, and a notice without one still gets this row for its label.
        if (event.Took > 0) {
          ui::Text(ctx, locales::ChatTook(m1Duration(event.Took, /*precise=*/true)))
              .FontSize(11.5f)
              .TextColor(p.ink3)
              .SingleLine();
        }
        if (notice) ui::Text(ctx, locales::ChatNotice()).FontSize(12).TextColor(p.ink2);
      });
    }
    if (!shown.empty()) {
      textBlock(ctx, "chat/" + std::to_string(event.ID), wideColumn, shown,
                [&] { markdownView(ctx, shown, /*shareSelection=*/true); });
    }
    if (!event.Excerpt.empty()) {
      ui::Row(ctx).Children([&] {
        std::string label = collapsed ? locales::ChatShowAll() : locales::ChatShowLess();
        // Storing collapsed flips the state: a folded answer stores true and opens, an open one
        // stores false and folds. The text above was already chosen in this pass, so the change
        // shows at the next drawing.
        if (quietButton(ctx, label).Clicked()) previewOpen[key] = collapsed;
      });
    }
    // The buttons are made from the full text even while the excerpt is shown, so folding an
    // answer does not change which replies it offers.
    replyButtons(ctx, event.Text, offer);
    attachmentImages(ctx, event.Attachments);
  });
}

// Shared by recorded and pending messages: the first pass tags and attachments with an empty
// status, the second a status with neither tags nor attachments. The palette is a parameter, not
// looked up here, so that chatOwner can hand in its highlighted copy.
void App::ownerRow(const ui::Context& ctx, const std::string& key,
                   const std::vector<std::string>& tags, const std::string& text,
                   const std::string& clock, const std::string& status,
                   const std::vector<zibapi::Attachment>& attachments, const palette& p,
                   chatSpace space) {
  // One column at the end of the row's width: each part keeps to the
  // bubble's width (ownerBubble) and lies against the end on its own.
  spaced(ui::Column(ctx).FillWidth().Gap(3).AlignItems(ui::kAlignEnd), space).Children([&] {
    // The time alone, as most messages head, needs no row of its own.
    if (tags.empty() && status.empty()) {
      if (!clock.empty()) clockLine(ctx, clock, p.ink2);
    } else {
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).MaxWidth(kOwnerBubbleWidth).Children([&] {
        for (const std::string& t : tags) tag(ctx, t);
        if (!clock.empty()) clockLine(ctx, clock, p.ink2);
        if (!status.empty()) ui::Text(ctx, status).FontSize(11.5f).TextColor(p.ink2);
      });
    }
    ownerBubble(ctx, key, text, attachments, p);
  });
}

// Draws one of three shapes: pictures and words in one frame, words alone in a bubble, or pictures
// alone without a frame. With neither, nothing is drawn.
void App::ownerBubble(const ui::Context& ctx, const std::string& key, const std::string& text,
                      const std::vector<zibapi::Attachment>& attachments, const palette& p) {
  std::vector<zibapi::Attachment> images;
  for (const zibapi::Attachment& a : attachments) {
    // Attachments of the kind "file" and those without an ID are left out before the shape is
    // chosen, so a message whose attachments are all files is drawn as plain words.
    if (a.Kind != "file" && !a.ID.empty()) images.push_back(a);
  }
  auto words = [&] { ui::Text(ctx, text).FontSize(14).TextColor(p.ink).LineHeight(1.4f); };
  if (!images.empty() && !text.empty()) {
    ui::Column(ctx)
        .Padding({4})
        .MaxWidth(kOwnerBubbleWidth)
        .Radius({8})
        .Background(p.sand)
        .Border(1, p.line)
        .Children([&] {
          attachmentImages(ctx, images);
          textBlock(
              ctx, key,
              [](const ui::Context& c) {
                // The words are held to 240, the width of a wide single picture, so that a long
                // caption wraps beneath the picture instead of stretching the frame towards
                // kOwnerBubbleWidth.
                return ui::Column(c).Padding({6, 8, 4, 8}).MaxWidth(240);
              },
              text, words);
        });
    return;
  }
  if (!text.empty()) {
    textBlock(
        ctx, key,
        [&](const ui::Context& c) {
          return ui::Column(c)
              .Padding({8, 12})
              .MaxWidth(kOwnerBubbleWidth)
              .Radius({8})
              .Background(p.sand)
              .Border(1, p.line);
        },
        text, words);
    return;
  }
  if (!images.empty()) attachmentImages(ctx, images);
}

// A card that still waits is found in snap.Pending by its event's ID. If it belongs to a task, the
// row only leads there, otherwise the full card is drawn. With no match the card counts as settled
// and shrinks to one line.
void App::cardRow(const ui::Context& ctx, const std::string& outcome, const zibapi::Event& event,
                  const appstate::Snapshot& snap) {
  for (const appstate::Card& card : snap.Pending) {
    if (card.Item.EventID != event.ID) continue;
    if (card.Item.Approval && card.Item.Approval->Task) {
      // The task is read from the pending card, not from the event, whose own approval may carry
      // no task.
      int64_t task = *card.Item.Approval->Task;
      return taskJumpRow(ctx, waitingLine(task, event), clockText(event.CreatedAt), task);
    }
    return cardView(ctx, /*showHead=*/true, card, snap);
  }
  std::string text = settledLine(event);
  // When settledLine has nothing beyond the general card line, the kind is named instead, as in
  // "Approval for Kuvo". With a summary the line stays specific, as in "Run the tests · Approved".
  if (text == cardLine(event)) text = cardKind(event);
  std::string said = outcome;
  if (said.empty() && event.Type == "question") said = locales::ChatWaiting();
  if (!said.empty()) text += " · " + said;
  systemLine(ctx, text, clockText(event.CreatedAt));
}

void App::taskJumpRow(const ui::Context& ctx, const std::string& line, const std::string& clock,
                      int64_t taskID) {
  const palette& p = colors(ctx);
  ui::Element button = ui::ButtonBase(ctx)
                           .FillWidth()
                           .Padding({3, 10})
                           .Radius({6})
                           .Border(1, p.accentLine)
                           .Background(p.accentSoft)
                           .Tooltip(locales::ChatOpenTask());
  button.Children([&] {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Grow(1).Children([&] {
      // The line takes up the free width, which pushes the clock and the open label to the far end
      // and cuts a long line rather than wrapping it.
      ui::Text(ctx, line).FontSize(13).TextColor(p.ink).SingleLine().Grow(1);
      clockLine(ctx, clock, p.ink3);
      ui::Text(ctx, locales::ChatOpen()).FontSize(12).TextColor(p.ink2);
    });
  });
  if (button.Clicked()) selectTask(taskID);
}

// Draws item i of a block by itself, so a list can draw just the items it needs. The item looks at
// its place in the whole run to know which part of the frame is its own, and an index past the end
// draws nothing.
void App::taskItem(const ui::Context& ctx, const std::vector<chatRow>& items, size_t i) {
  if (i >= items.size()) return;
  chatMade.itemsDrawn++;
  const palette& p = colors(ctx);
  const chatRow& item = items[i];
  const bool first = i == 0;
  const bool last = i + 1 == items.size();
  // The block's frame in pieces that meet where the items do: one bordered
  // box drawn whole would cost every item of a long run of reports.
  const float top = first ? 8 : 0;
  const float bottom = last ? 8 : 0;
  ui::Column(ctx)
      .FillWidth()
      .Radius({top, top, bottom, bottom})
      .BorderWidth({first ? 1.0f : 0.0f, 1, last ? 1.0f : 0.0f, 1})
      .BorderColor(p.line)
      .Background(p.card)
      .Children([&] {
        ui::Element button =
            ui::ButtonBase(ctx).FillWidth().Padding({6, 12}).Tooltip(locales::ChatOpenTask());
        // Each later item draws the line that parts it from the one above, so no line doubles the
        // frame's own top border.
        if (!first) button.BorderWidth({1, 0, 0, 0}).BorderColor(p.line);
        button.Children([&] {
          ui::Row(ctx).Gap(10).AlignItems(ui::kAlignStart).Grow(1).Children([&] {
            ui::Text(ctx, taskNumbers(item.tasks))
                .Font("monospace")
                .FontSize(12)
                .TextColor(p.accent)
                .Padding({1, 0, 0, 0});
            ui::Text(ctx, taskLineText(item)).FontSize(13).TextColor(p.ink).Grow(1);
            ui::Text(ctx, clockText(item.event->CreatedAt))
                .Font("monospace")
                .FontSize(11)
                .TextColor(p.ink3)
                .Padding({2, 0, 0, 0});
          });
        });
        // An item can stand for several tasks, and a click opens the first of them. Without tasks
        // the click does nothing, and tasks[0] is not read.
        if (button.Clicked() && !item.tasks.empty()) selectTask(item.tasks[0]);
      });
}

void App::chatEntryView(const ui::Context& ctx, const std::optional<replyOffer>& offer,
                        const chatRow& row, size_t item, const appstate::Snapshot& snap) {
  // The list leaves no gap of its own: each entry keeps half the space
  // between rows above and below it, but the items of one block touch.
  constexpr float kHalfGap = kChatRowGap / 2;
  const bool block = row.kind == chatTasks;
  // Half of the gap of 10 is 5, so two neighbouring entries stand 5 + 5 apart. In a block of three
  // items the spaces above and below are 5 and 0, then 0 and 0, then 0 and 5. For other kinds item
  // has no effect.
  const float above = block && item > 0 ? 0 : kHalfGap;
  const float below = block && item + 1 < row.items.size() ? 0 : kHalfGap;
  // The user's messages and the answers, most of the entries, keep it as the
  // margins of their own column rather than inside one more.
  if (!block && (row.kind == chatOwner || row.kind == chatZib || row.kind == chatTaskReply)) {
    return chatRowView(ctx, offer, row, snap, {above, below});
  }
  ui::Column(ctx).FillWidth().Padding({above, 0, below, 0}).Children([&] {
    if (block) return taskItem(ctx, row.items, item);
    // Called without a space, since the padding of this column already holds it; passing it on as
    // well would count it twice.
    chatRowView(ctx, offer, row, snap);
  });
}

}  // namespace kuvo::mac
