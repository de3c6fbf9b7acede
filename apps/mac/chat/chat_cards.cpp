/*
 * Draws the cards that ask the user for a decision, namely tool approvals, questions and plans,
 * and sends the replies to the state model. footerCards stacks them in a bounded scroll area,
 * cardView picks one of three bodies for each, and a click that decides ends in approve or answer,
 * which make the request in the background. What the user has typed, picked or opened lives
 * between frames in maps on App under the card's key, as the bodies are rebuilt on each draw. Once
 * a card has a status or is answered, a result line takes the place of its controls.
 */
#include "apps/mac/chat/chat_cards.h"

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// cutLines shortens a text when it holds at least this many newlines, the same count longPreview
// tests for, so a text that was cut also gets the button that shows the rest.
constexpr int kPreviewLines = 6;
constexpr size_t kPreviewRunes = 360;

// The first lines of text, ending in "…" when more follow.
std::string cutLines(std::string_view text, int lines) {
  // at moves to the character after each newline. With lines at 2, "a\nb\nc" takes it from 0 to 2
  // to 4, and the first 3 characters are kept, without the second newline. A text with fewer
  // newlines than lines comes back whole. lines must be at least 1, as at - 1 would wrap around at
  // 0.
  size_t at = 0;
  for (int i = 0; i < lines; i++) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return std::string(text);
    at++;
  }
  return std::string(text.substr(0, at - 1)) + "…";
}

void cardError(const ui::Context& ctx, const appstate::Card& card) {
  if (card.Error.empty()) return;
  ui::Text(ctx, card.Error).FontSize(12).TextColor(colors(ctx).danger);
}

}  // namespace

// The command of a Bash approval, line by line. ok says that the card is such an approval, not
// that a line is left: a Detail of blanks gives ok with no lines, and approvalBody then draws no
// preview either. For other cards ok is false and the preview is used.
approvalCommand approvalLines(const appstate::Card& card) {
  const std::optional<zibapi::Approval>& a = card.Item.Approval;
  if (!a || a->Tool != "Bash" || !a->Detail) return {};
  approvalCommand out{.ok = true};
  std::string_view rest = *a->Detail;
  while (true) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Only the right end is trimmed, carriage returns included, so the indentation of a command
    // survives. Blank lines are left out: "  ls \r\n\necho" gives "  ls" and "echo".
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    if (!base::TrimSpace(line).empty()) out.lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

// Either limit is enough. The second counts characters rather than bytes, so 200 characters of
// three bytes each stay under it although they fill 600 bytes.
bool longPreview(std::string_view text) {
  return std::count(text.begin(), text.end(), '\n') >= kPreviewLines ||
         base::RuneCount(text) > kPreviewRunes;
}

void resultLine(const ui::Context& ctx, const std::string& text) {
  const palette& p = colors(ctx);
  ui::Text(ctx, text)
      .FontSize(12.5f)
      .TextColor(p.ink2)
      .LineHeight(1.4f)
      .Padding({7, 10})
      .Radius({6})
      .Background(p.card2);
}

void App::footerCards(const ui::Context& ctx, const std::vector<appstate::Card>& cards,
                      const appstate::Snapshot& snap) {
  if (cards.empty()) return;
  // However many cards wait, the composer under them and some of the list
  // above stay in the window, beside the alert bars and the page's header.
  const float cap = ctx.Size().second / 3;
  // The cap is a maximum, so a short stack takes only the height it needs. In a window 900 high
  // the cards get at most 300 and scroll beyond that.
  ui::Scroll(ctx).FillWidth().MaxHeight(cap).Gap(8).Children([&] {
    for (const appstate::Card& card : cards) cardView(ctx, /*showHead=*/true, card, snap);
  });
}

void App::cardView(const ui::Context& ctx, bool showHead, const appstate::Card& card,
                   const appstate::Snapshot&) {
  const palette& p = colors(ctx);
  // A focusEventID of 0 means that no card is singled out; without the test, a card whose EventID
  // is 0 would be highlighted then.
  bool highlighted = focusEventID != 0 && card.Item.EventID == focusEventID;
  std::string key = card.Key();
  ui::Column(ctx)
      .FillWidth()
      .Gap(8)
      .Padding({14})
      .Radius({8})
      .Background(p.card)
      .Border(highlighted ? 1.5f : 1.0f, highlighted ? p.accent : p.line)
      .Children([&] {
        if (showHead) {
          ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).FillWidth().Children([&] {
            if (card.Item.Answered) {
              ui::Icon(ctx, &icons().check).FontSize(11).TextColor(p.ink2);
            }
            ui::Text(ctx, cardSource(card)).FontSize(12.5f).TextColor(p.ink2).SingleLine().Grow(1);
            ui::Text(ctx, clockText(card.Item.CreatedAt))
                .Font("monospace")
                .FontSize(11.5f)
                .TextColor(p.ink2);
          });
        }
        // The target decides before the question does. A card that is neither an approval nor a
        // plan falls through to questionBody, which also copes with a missing Question.
        if (card.Item.Target == "approval") return approvalBody(ctx, key, card);
        if (card.Item.Question && card.Item.Question->Kind == "plan")
          return planBody(ctx, key, card);
        questionBody(ctx, key, card);
      });
}

void App::approvalBody(const ui::Context& ctx, const std::string& key, const appstate::Card& card) {
  const palette& p = colors(ctx);
  zibapi::Approval a = card.Item.Approval.value_or(zibapi::Approval{});
  ui::Text(ctx, cardHeading(card)).FontSize(16).Bold().TextColor(p.inkStrong);
  if (std::string summary = cardSummary(card); !summary.empty()) {
    ui::Text(ctx, summary).FontSize(14).TextColor(p.ink).LineHeight(1.35f);
  }
  if (std::string_view why = base::TrimSpace(a.Why); !why.empty()) {
    ui::Text(ctx, why).FontSize(13).TextColor(p.ink2).LineHeight(1.4f);
  }
  if (approvalCommand command = approvalLines(card); command.ok) {
    for (const std::string& line : command.lines) {
      ui::Text(ctx, line).FontSize(14).TextColor(p.ink).LineHeight(1.35f).Selectable();
    }
  } else if (!a.Preview.empty()) {
    preview(ctx, a.Preview, key);
  }
  if (card.Item.ExpiresAt > 0) {
    // The same instant serves the text and the time of its next change, so the redraw fits the
    // words just drawn.
    const base::TimePoint at = now();
    ui::Text(ctx, expiryText(card.Item.ExpiresAt, at)).FontSize(11.5f).TextColor(p.ink3);
    redrawAt(expiryTextTurn(card.Item.ExpiresAt, at));
  }
  if (!card.Status.empty() || card.Item.Answered) {
    return resultLine(ctx, outcomeText(card.Status, card.StatusText, /*approval=*/true));
  }
  cardError(ctx, card);
  ui::Row(ctx).Gap(8).Padding({2, 0, 0, 0}).Children([&] {
    ui::Element reject = outlineButton(ctx, locales::CardsReject()).Disabled(card.Submitting);
    // Only the card whose key is cardFocusKey binds cardFocus. Here that is the Reject button; in
    // a question it is the first option, or the text field when there are no options, and in a
    // plan the text area.
    if (key == cardFocusKey) bindFirst(ctx, reject, cardFocus);
    // Reject sends nothing: it opens or closes the reason form, whose own button sends the
    // rejection.
    if (reject.Clicked()) rejectOpen[key] = !rejectOpen[key];
    if (primaryButton(ctx, locales::CardsApprove()).Disabled(card.Submitting).Clicked()) {
      approve(/*allow=*/true, "", card);
    }
  });
  if (!rejectOpen[key]) return;
  ui::Column(ctx).Gap(6).FillWidth().Children([&] {
    std::string& reason = rejectReason[key];
    leaveOnEscape(ctx, fieldInput(ctx, &reason, locales::CardsReasonHint()), reason);
    ui::Row(ctx).Gap(8).FillWidth().Justify(ui::kAlignEnd).Children([&] {
      if (quietButton(ctx, locales::CardsCancel()).Clicked()) rejectOpen[key] = false;
      if (outlineButton(ctx, locales::CardsRejectWithReason())
              .Disabled(card.Submitting)
              .Clicked()) {
        rejectOpen[key] = false;
        approve(/*allow=*/false, reason, card);
      }
    });
  });
}

void App::preview(const ui::Context& ctx, const std::string& text, const std::string& key) {
  const palette& p = colors(ctx);
  bool whole = previewWhole(key);
  ui::Text(ctx, whole ? text : cutLines(text, kPreviewLines))
      .Font("monospace")
      .FontSize(12)
      .TextColor(p.ink)
      .LineHeight(1.45f)
      .Selectable()
      .Padding({8, 10})
      .Radius({6})
      .Background(p.card2)
      .FillWidth();
  if (!longPreview(text)) return;
  if (quietButton(ctx, whole ? locales::ChatShowLess() : locales::ChatShowAll()).Clicked()) {
    // Stores the opposite of what was just drawn instead of flipping the stored value, because
    // previewWhole decides what is shown.
    previewOpen[key] = !whole;
  }
}

// There are three ways to reply. A click on a single-choice option sends at once, multiple choices
// gather in multiPick until Submit, and the text field sends its words and files without any
// picks.
void App::questionBody(const ui::Context& ctx, const std::string& key, const appstate::Card& card) {
  const palette& p = colors(ctx);
  zibapi::QuestionItem item =
      card.Item.Question ? card.Item.Question->Item : zibapi::QuestionItem{};
  ui::Text(ctx, cardHeading(card)).FontSize(16).Bold().TextColor(p.inkStrong);
  if (!card.Status.empty() || card.Item.Answered) {
    // The draft and files go only when the card is settled, not at the click, so they are still
    // there to send again after a failure.
    cardDraft.erase(key);
    cardFiles.erase(key);
    return resultLine(ctx, outcomeText(card.Status, card.StatusText, /*approval=*/false));
  }
  cardError(ctx, card);
  const std::vector<zibapi::QuestionOption> options =
      item.Options.value_or(std::vector<zibapi::QuestionOption>{});
  for (size_t i = 0; i < options.size(); i++) {
    const zibapi::QuestionOption& option = options[i];
    int64_t index = static_cast<int64_t>(i);
    // contains comes first, so drawing a card without picks adds no entry for it.
    bool picked = item.MultiSelect && multiPick.contains(key) && multiPick[key][index];
    ui::Element button =
        ui::ButtonBase(ctx).FillWidth().Padding({9, 12}).Radius({6}).Border(1, p.buttonLine);
    if (picked) button.Background(p.accentSoft);
    if (i == 0 && key == cardFocusKey) bindFirst(ctx, button, cardFocus);
    button.Children([&] {
      // An option may hold a word wider than the card (a path, a hash): at
      // no minimum width it is cut to the button rather than running past it.
      ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Grow(1).MinWidth(0).Children([&] {
        if (item.MultiSelect) {
          ui::Element box = ui::Box(ctx).Size(15, 15).Radius({4});
          if (picked) {
            box.Background(p.accent);
          } else {
            box.Border(1, p.buttonLine);
          }
        }
        ui::Column(ctx).Gap(2).Grow(1).MinWidth(0).Children([&] {
          ui::Text(ctx, option.Label).FontSize(14).TextColor(p.ink);
          if (!option.Description.empty()) {
            ui::Text(ctx, option.Description).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.35f);
          }
        });
      });
    });
    // The option buttons are not disabled while a reply is being sent, so a click in that time is
    // dropped here.
    if (!button.Clicked() || card.Submitting) continue;
    if (item.MultiSelect) {
      multiPick[key][index] = !multiPick[key][index];
    } else {
      answer(card.SubIndex(), {index}, "", std::nullopt, {}, card);
    }
  }
  if (item.MultiSelect) {
    // An option switched off stays in the map as false, so only those still on are collected:
    // picking 0 and 2 and then clicking 0 again leaves 2 alone.
    std::vector<int64_t> chosen;
    if (auto it = multiPick.find(key); it != multiPick.end()) {
      for (const auto& [index, on] : it->second) {
        if (on) chosen.push_back(index);
      }
    }
    if (primaryButton(ctx, locales::CardsSubmit())
            .Disabled(card.Submitting || chosen.empty())
            .Clicked()) {
      answer(card.SubIndex(), chosen, "", std::nullopt, {}, card);
    }
  }
  std::shared_ptr<attachDraft>& files = cardFiles[key];
  if (!files) files = std::make_shared<attachDraft>();
  attachStrip(ctx, files);
  std::string& text = cardDraft[key];
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignEnd).FillWidth().Children([&] {
    if (iconButton(ctx, icons().paperclip, locales::CardsAttach())
            .Disabled(card.Submitting)
            .Clicked()) {
      chooseFiles(files);
    }
    ui::Element field = fieldInput(ctx, &text, locales::CardsOtherAnswer()).Grow(1);
    // The handler copies the shared_ptr, so the draft outlives the erase of its cardFiles entry. A
    // paste that carries text returns false without calling pasted; one without text is offered to
    // the draft as a file.
    field.OnPaste(
        [this, files](std::string_view pastedText) { return pastedText.empty() && pasted(files); });
    if (options.empty() && key == cardFocusKey) bindFirst(ctx, field, cardFocus);
    leaveOnEscape(ctx, field, text);
    // Sending needs some text or a file, and files->ready() must hold: blanks with one ready file
    // pass, while text beside a file that is not ready waits.
    bool blocked = card.Submitting || !files->ready() ||
                   (base::TrimSpace(text).empty() && files->items.empty());
    if (primaryButton(ctx, locales::CardsSend()).Disabled(blocked).Clicked()) {
      answer(card.SubIndex(), {}, text, std::nullopt, files->ids(), card);
    }
  });
}

void App::planBody(const ui::Context& ctx, const std::string& key, const appstate::Card& card) {
  const base::VersionedText plan =
      card.Item.Question ? card.Item.Question->Item.Question : base::VersionedText();
  // Drawn before the test for a settled card, so the plan stays readable above its result line.
  markdownView(ctx, plan, /*shareSelection=*/false);
  if (!card.Status.empty() || card.Item.Answered) {
    cardDraft.erase(key);
    cardFiles.erase(key);
    return resultLine(ctx, outcomeText(card.Status, card.StatusText, /*approval=*/false));
  }
  cardError(ctx, card);
  std::shared_ptr<attachDraft>& files = cardFiles[key];
  if (!files) files = std::make_shared<attachDraft>();
  std::string& text = cardDraft[key];
  ui::Column(ctx).Gap(8).FillWidth().Children([&] {
    attachStrip(ctx, files);
    ui::Element area = fieldArea(ctx, &text, locales::CardsChangeHint(), 1, 4).FillWidth();
    area.OnPaste(
        [this, files](std::string_view pastedText) { return pastedText.empty() && pasted(files); });
    if (key == cardFocusKey) bindFirst(ctx, area, cardFocus);
    leaveOnEscape(ctx, area, text);
    ui::Row(ctx).Gap(8).Children([&] {
      if (iconButton(ctx, icons().paperclip, locales::CardsAttach())
              .Disabled(card.Submitting)
              .Clicked()) {
        chooseFiles(files);
      }
      bool blocked = card.Submitting || !files->ready() ||
                     (base::TrimSpace(text).empty() && files->items.empty());
      // Revise needs words or files to say what should change. Go is held back only by Submitting
      // and sends neither, even when the draft holds some.
      if (outlineButton(ctx, locales::CardsRevise()).Disabled(blocked).Clicked()) {
        answer(card.SubIndex(), {}, text, /*approve=*/false, files->ids(), card);
      }
      if (primaryButton(ctx, locales::CardsGo()).Disabled(card.Submitting).Clicked()) {
        answer(card.SubIndex(), {}, "", /*approve=*/true, {}, card);
      }
    });
  });
}

void App::approve(bool allow, const std::string& reason, const appstate::Card& card) {
  // The id is copied because the task may run after the card's snapshot is gone.
  std::string id = card.Item.ID;
  run([this, allow, reason, id] {
    // The outcome or the failure is kept on the card by the state model.
    if (allow) {
      (void)state->Approve(context(), id);
      return;
    }
    (void)state->Reject(context(), id, reason);
  });
}

// approve has three values: nullopt for a reply to a question, false for a plan to revise and true
// for a plan to carry out. The picks are sorted, so they go out in index order however they were
// gathered. Everything the task needs is copied out of card first.
void App::answer(int64_t index, std::vector<int64_t> selected, std::string text,
                 std::optional<bool> approve, std::vector<std::string> ids,
                 const appstate::Card& card) {
  std::sort(selected.begin(), selected.end());
  zibapi::QuestionAnswer reply{.Index = index,
                               .Selected = std::move(selected),
                               .Text = std::move(text),
                               .Approve = approve,
                               .Attachments = std::move(ids)};
  std::string id = card.Item.ID;
  int64_t cardIndex = card.SubIndex();
  run([this, id, cardIndex, reply] {
    (void)state->AnswerQuestion(context(), id, cardIndex, reply);
  });
}

}  // namespace kuvo::mac
