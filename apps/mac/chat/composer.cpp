/*
 * Draws a message composer and decides when its draft may be sent. For each frame composerView
 * works out the attachments, the send gate and whether the composer is empty, then passes them to
 * the text area and the bottom bar. Enter and the send button share one send function, which adds
 * the frame's attachment ids, while quick replies call the composer's own callback without any.
 * The rules for the gate, the label and emptiness are plain functions that draw nothing.
 */
#include "apps/mac/chat/composer.h"

#include <limits>
#include <memory>
#include <utility>

#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/text/text_key.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

constexpr base::Duration kCopiedShown = std::chrono::milliseconds(1500);
// A margin of infinity is the toolkit's automatic margin.
constexpr float kAutoMargin = std::numeric_limits<float>::infinity();
// The anchors of the "Copied" hint: its bottom-right corner on the box's
// top-right corner.
constexpr ui::Anchor kTopRight = 2;
constexpr ui::Anchor kBottomRight = 8;

// Compares the whole set of modifiers, so Enter with Shift, or with Super and Shift together, does
// not send.
bool sendsOnEnter(platform::Modifiers mods) {
  return mods == platform::ModNone || mods == platform::ModSuper;
}

// The bottom bar: attach button and chips, the working line with the stop
// square, or the quick replies, the suggestion and the send button.
void composerBar(App& app, const ui::Context& ctx, const composer& c, const palette& p,
                 const std::shared_ptr<attachDraft>& d, bool gate, bool empty,
                 const std::function<void()>& sendDraft) {
  ui::Row(ctx)
      .FillWidth()
      .Gap(8)
      .AlignItems(ui::kAlignCenter)
      .Padding({8, 10, 8, 12})
      .Children([&] {
        ui::Row(ctx)
            .Wrap()
            .Gap(8)
            .AlignItems(ui::kAlignCenter)
            .Grow(1)
            .Shrink(1)
            .Basis(0)
            .Children([&] {
              if (d != nullptr) {
                ui::Element attachButton =
                    iconButton(ctx, icons().paperclip, locales::ComposerAttachFiles())
                        .Disabled(!c.enabled);
                if (attachButton.Clicked()) app.chooseFiles(d);
              }
              if (c.chips) c.chips();
            });
        if (c.working) {
          ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
            app.spinner(ctx);
            ui::Text(ctx, locales::ComposerWorking()).FontSize(12.5f).TextColor(p.ink2);
          });
          // While a turn is running, an empty composer shows the stop square in place of the send
          // button: the return leaves the bar before that button is drawn. Once something is typed
          // or attached, the send button is back.
          if (empty && c.stop) {
            ui::Element stop = ui::ButtonBase(ctx)
                                   .Size(32, 32)
                                   .Radius({6})
                                   .Background(p.accent)
                                   .Label(locales::ComposerInterrupt())
                                   .Tooltip(locales::ComposerInterruptTurn())
                                   .Disabled(!c.enabled || c.busy);
            stop.Children([&] {
              ui::Box(ctx).Size(10, 10).Radius({2}).Background(p.onAccent).Margin({kAutoMargin});
            });
            if (stop.Clicked()) c.stop();
            return;
          }
        }
        const bool offers = empty && !c.working;
        if (offers) {
          for (const quickReply& reply : c.asks) {
            ui::Element b = outlineButton(ctx, quickReplyLabel(reply.label, reply.text))
                                .Tooltip(locales::ComposerSendWords(reply.text))
                                .Disabled(!c.enabled || c.busy);
            // Sends the reply's text, which may differ from the label shown, and no attachments.
            // The offers appear only while the composer is empty, so no draft or file is passed
            // over.
            if (b.Clicked() && c.send) c.send(reply.text, {});
          }
        }
        if (offers && !c.suggest.empty()) {
          ui::Element b = outlineButton(ctx, locales::ComposerSuggested())
                              .Tooltip(locales::ComposerSendWords(c.suggest))
                              .Disabled(!c.enabled || c.busy);
          if (b.Clicked() && c.send) c.send(c.suggest, {});
        }
        if (primaryButton(ctx, sendLabel(c)).Disabled(!gate).Clicked()) sendDraft();
      });
}

}  // namespace

// The ids are filled in only once the attachments are ready. Until then, any is what tells that
// something is attached.
composerAttachments attachmentsOf(const attachDraft* d) {
  if (d == nullptr) return {};
  composerAttachments a{.ready = d->ready(), .any = !d->items.empty()};
  if (a.ready) a.ids = d->ids();
  return a;
}

// Attachments that are not ready close the gate even when there is text, so a message can't leave
// without its files. Attachments alone, with blank text, are enough to send.
bool sendGate(const composer& c, std::string_view text, const composerAttachments& a) {
  bool something = !base::TrimSpace(text).empty() || !a.ids.empty();
  return something && a.ready && c.enabled && !c.busy && !c.held;
}

// The order decides when several states hold: busy and working gives "sending", unless quiet is
// set, and then "queue" if the composer is not direct.
std::string sendLabel(const composer& c) {
  if (c.busy && !c.quiet) return locales::ComposerSending();
  if (c.working && !c.direct) return locales::ComposerQueue();
  return locales::ComposerSend();
}

// Not the opposite of sendGate: with a file that is not ready yet, the composer is neither empty
// nor ready to send.
bool composerEmpty(std::string_view text, const composerAttachments& a) {
  return base::TrimSpace(text).empty() && a.ids.empty() && !a.any;
}

// Goes by the text to be sent, which must match exactly; any other reply keeps the label it came
// with.
std::string quickReplyLabel(std::string_view label, std::string_view text) {
  if (text == "继续") return locales::ComposerContinue();
  if (text == "怎么样了") return locales::ComposerProgress();
  return std::string(label);
}

void App::copiedHint(const ui::Context& ctx, const palette& p) {
  if (copiedAt == base::TimePoint{}) return;
  base::Duration age = ctx.Now() - copiedAt;
  // A copiedAt later than this frame's time gives a negative age and shows no hint.
  if (age < base::Duration::zero() || age >= kCopiedShown) return;
  ui::Text(ctx, locales::CommonCopied())
      .FontSize(12)
      .TextColor(p.ink2)
      .Unselectable()
      .Attach(kTopRight, kBottomRight)
      .Bottom(6)
      .Right(4);
  // Asks for the time that is left, so the hint goes away on time without other activity: at an
  // age of 400 ms that is 1100 ms.
  ctx.After(kCopiedShown - age);
}

// Draws nothing without a draft text to edit. The attachment draft is null when the composer takes
// no files, and each use of it below checks for that.
void App::composerView(const ui::Context& ctx, const composer& c) {
  if (c.draft.text == nullptr) return;
  const palette& p = colors(ctx);
  std::shared_ptr<attachDraft> d = c.attach ? attachFor(c.draft.id) : nullptr;
  const composerAttachments a = attachmentsOf(d.get());
  const std::string trimmed(base::TrimSpace(*c.draft.text));
  const bool gate = sendGate(c, *c.draft.text, a);
  const bool empty = composerEmpty(*c.draft.text, a);
  // What Enter and the send button hand over: the ids of this frame.
  auto sendNow = [send = c.send, ids = a.ids](const std::string& text) {
    // Works on its own copies of the callback and the ids, so the key handler can still call it
    // after composerView has returned.
    if (send) send(text, ids);
  };

  ui::Context keyed = ctx;
  keyed.Key(c.draft.id);
  ui::Element box =
      ui::Column(keyed).FillWidth().Radius({8}).Background(p.card).Border(1, p.buttonLine);
  if (d != nullptr) {
    for (const std::string& path : box.DroppedFiles()) addPath(d, path);
  }
  box.Children([&] {
    copiedHint(ctx, p);
    if (d != nullptr) attachStrip(ctx, d);
    ui::Context areaKeyed = ctx;
    areaKeyed.Key(c.draft.id);
    ui::Element area = ui::TextArea(areaKeyed, c.draft.text)
                           .Placeholder(c.placeholder)
                           .Lines(c.minLines, c.maxLines)
                           .Background(Color{})
                           .Border(0, Color{})
                           .Padding({12, 14, 6, 14})
                           .FontSize(14)
                           .Disabled(!c.enabled);
    // A request for focus counts once: the flag is cleared as it is met, or the area would take
    // the focus back on every frame.
    if (c.focus != nullptr && *c.focus) {
      *c.focus = false;
      area.Focus();
    } else if (c.autoFocus && !arrowed) {
      area.AutoFocus();
    }
    if (d != nullptr) {
      // A paste that carries text is left to the text area; pasted is tried only when the text is
      // empty.
      area.OnPaste([this, d](std::string_view text) { return text.empty() && pasted(d); });
    }
    std::shared_ptr<composerCompletion> completion = composerGhost(ctx, area, c);
    area.OnTextKey([c, a, completion, sendNow](const ui::TextKey& key) {
      if ((key.Key == platform::KeyTab || key.Key == platform::KeyArrowRight) &&
          key.Mods == platform::ModNone) {
        // With nothing to take, false leaves Tab and Right to their usual work in the text area.
        if (completion == nullptr) return false;
        std::optional<std::string> taken = acceptCompletion(*completion, key.Text());
        if (!taken) return false;
        key.SetText(*taken);
        return true;
      }
      if (key.Key != platform::KeyEnter || !sendsOnEnter(key.Mods)) return false;
      std::string& draft = *c.draft.text;
      // The key's text is written to the draft first, and the gate is worked out again from it,
      // because the text may have changed since the frame was drawn. With the gate closed Enter is
      // still taken, so it adds no line break.
      draft = key.Text();
      if (!sendGate(c, draft, a)) return true;
      const std::string before = draft;
      // Sends a trimmed copy, since the callback may change the draft, for instance by clearing
      // it. The text area is set again only if that happened.
      sendNow(std::string(base::TrimSpace(draft)));
      if (draft != before) key.SetText(draft);
      return true;
    });

    ui::Box(ctx).Height(1).Margin({0, 12}).Background(p.line);
    composerBar(*this, ctx, c, p, d, gate, empty, [&] { sendNow(trimmed); });
  });
}

}  // namespace kuvo::mac
