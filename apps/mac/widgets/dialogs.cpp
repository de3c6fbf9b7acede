/*
 * Draws the application's modal dialogs and carries a yes-or-no question from a waiting thread to
 * the UI and its answer back. dialogAsk, dialogConfirm and askText lead to dialogQuestion, which
 * stores the question in asking through uiUpdate and blocks on a slot. questionModal draws what is
 * stored on each frame, and the first click or dismissal empties asking and fills the slot, which
 * wakes the asker. asking and askingOpen are set and cleared together, and one question at most is
 * held.
 */
#include "apps/mac/widgets/dialogs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/widgets.h"
#include "base/queue.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/window/window.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Rounds to the nearest step, halves upward, and clamps to the range of a byte: 0.5 gives 127.5,
// hence 128, and 0.468 gives 119.
uint8_t alphaOf(double fraction) {
  return static_cast<uint8_t>(std::clamp(std::floor(fraction * 255 + 0.5), 0.0, 255.0));
}

}  // namespace

// A dark palette needs a denser shadow to show, so strength is multiplied by 2.6 and capped at 1:
// 0.18 becomes 0.468, and 0.5 becomes 1.3, hence fully opaque. In a light palette the ink's own
// alpha is scaled, so a translucent ink stays fainter.
Color shadowColor(const palette& p, double strength) {
  if (p.dark) return ui::RGBA(0, 0, 0, alphaOf(std::min(1.0, 2.6 * strength)));
  Color c = p.inkStrong;
  c.A = alphaOf(c.A / 255.0 * strength);
  return c;
}

ui::Element dangerButton(const ui::Context& ctx, std::string_view label) {
  const palette& p = colors(ctx);
  ui::Element b = ui::Button(ctx, "");
  b.Label(label).FontSize(13.5f).Padding({6, 14}).Radius({6}).Border(0, Color{});
  b.TextColor(p.onAccent);
  // The button is created with an empty caption and draws its own text here, which fixes the
  // colour on the danger fill; Label above still names it.
  b.Children([&] { ui::Text(ctx, label).TextColor(p.onAccent); });
  Color toward = p.dark ? ui::RGBA(255, 255, 255, 255) : ui::RGBA(0, 0, 0, 255);
  Color fill = p.danger;
  // Pressed is tested before hovered because a button under the pointer is usually both, and the
  // stronger mix must win.
  if (!b.IsDisabled() && b.Pressed()) {
    fill = p.danger.Mix(toward, 0.2f);
  } else if (!b.IsDisabled() && b.Hovered()) {
    fill = p.danger.Mix(toward, 0.1f);
  }
  return b.Background(fill);
}

ui::Element themedDialog(const ui::Context& ctx, bool* open,
                         const std::function<void(ui::Element)>& content) {
  const palette& p = colors(ctx);
  // The 28 is a percentage: with an opaque ink it gives alpha 71 of 255.
  Color shade = p.dark ? ui::RGBA(0, 0, 0, 140) : at(p.inkStrong, 28);
  return ui::DialogBase(ctx, open, [&](ui::Element backdrop, ui::Element dialog) {
    backdrop.Background(shade);
    dialog.Padding({20})
        .Gap(12)
        .Radius({8})
        .Background(p.card)
        .Border(1, p.buttonLine)
        .Shadow(0, 14, 40, 0, shadowColor(p, 0.18))
        .MaxWidthPercent(94)
        .MaxHeightPercent(94);
    if (content) content(dialog);
  });
}

// Blocks the calling thread until the answer arrives, so it must not be called on the UI thread,
// which has to draw the dialog. Without a main window it returns false and asks nothing. An answer
// function already in q is replaced.
bool App::dialogQuestion(question q) {
  if (!mainWindow()) return false;
  // The slot is shared with the answer function because that may outlive this call when the wait
  // ends with the context.
  auto answers = std::make_shared<base::Slot<bool>>();
  q.answer = [answers](bool yes) { answers->Put(yes); };
  uiUpdate([this, q = std::move(q)]() mutable {
    if (asking) {
      q.answer(false);
      return;
    }
    asking = std::move(q);
    askingOpen = true;
  });
  stateChanged();
  // The application's context ends only when the App does; a question still
  // open then is answered no.
  return answers->Take(context()).value_or(false);
}

bool App::dialogAsk(const std::string& title, const std::string& message, const std::string& detail,
                    const std::string& yes) {
  return dialogQuestion(
      {.title = title, .message = message, .detail = detail, .yes = yes, .returnYes = false});
}

bool App::dialogConfirm(const std::string& title, const std::string& message,
                        const std::string& detail, const std::string& yes) {
  return dialogQuestion(
      {.title = title, .message = message, .detail = detail, .yes = yes, .returnYes = true});
}

// With a window the wording function itself is handed on and runs again on each frame; without one
// it runs once, and the ask callback, if set, decides.
bool App::askText(std::function<question()> text) {
  if (mainWindow()) return dialogQuestion({.text = std::move(text)});
  question q = text();
  return ask ? ask(q.title, q.message, q.detail, q.yes) : false;
}

void App::questionModal(const ui::Context& ctx) {
  if (!asking) return;
  // Works on a copy, so the new wording never touches the stored question; answer and returnYes
  // still come from the stored one.
  question shown = *asking;
  if (shown.text) {
    question worded = shown.text();
    shown.title = std::move(worded.title);
    shown.message = std::move(worded.message);
    shown.detail = std::move(worded.detail);
    shown.yes = std::move(worded.yes);
  }
  const palette& p = colors(ctx);
  bool yes = false, no = false;
  themedDialog(ctx, &askingOpen, [&](ui::Element dialog) {
    dialog.Label(shown.title).Children([&] {
      ui::Column(ctx).Width(380).Gap(8).Children([&] {
        ui::Text(ctx, shown.message).FontSize(15).Bold().TextColor(p.inkStrong).LineHeight(1.35f);
        if (!shown.detail.empty()) {
          ui::Text(ctx, shown.detail).FontSize(13).TextColor(p.ink2).LineHeight(1.45f);
        }
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Margin({12, 0, 0, 0}).Children([&] {
          ui::Element cancel = outlineButton(ctx, locales::CommonCancel());
          ui::Element confirm = dangerButton(ctx, shown.yes);
          (shown.returnYes ? confirm : cancel).AutoFocus();
          no = cancel.Clicked();
          yes = confirm.Clicked();
        });
      });
    });
  });
  // Escape and the backdrop click neither button but clear askingOpen, so they pass this line with
  // yes false and count as a no.
  if (!yes && !no && askingOpen) return;
  // The answer is moved out first, since reset destroys the question that holds it, and called
  // last, when the state is already free for another question.
  std::function<void(bool)> answer = std::move(asking->answer);
  asking.reset();
  askingOpen = false;
  if (answer) answer(yes);
}

}  // namespace kuvo::mac
