/*
 * Draws the queue bar above a composer and carries out its buttons. queueBar takes the items from
 * its caller on each build and hands them to queueRow, whose clicks start sendQueuedNow or
 * withdrawQueued. Both ask the engine on a background task and come back through uiUpdate to
 * change the state of App. That state is queueNote, the last failure to show, and withdrawing,
 * which blocks a second withdrawal while one is under way.
 */
#include "apps/mac/chat/send_queue.h"

#include <utility>

#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// The user's own queued messages; anything else was queued by the engine.
constexpr std::string_view kOwner = "owner";
// The label of a message the engine queued: the product's own name, never
// translated.
constexpr std::string_view kEngineLabel = "Kuvo";

// Reduces the state to one of four words. The paused flag wins over the waiting word, and a word
// not known here, or none, counts as the end of the turn.
std::string queueWait(bool paused, std::string_view waiting) {
  if (paused) return "paused";
  if (waiting == "step" || waiting == "paused" || waiting == "waking") return std::string(waiting);
  return "turn";
}

// Attachments may be absent, which counts as zero; two of them and one file give 3.
size_t attachmentCount(const zibapi::QueueItem& item) {
  return (item.Attachments ? item.Attachments->size() : 0) + item.Files.size();
}

}  // namespace

queueHead queueWords(bool paused, std::string_view waiting,
                     const std::vector<zibapi::QueueItem>& items, bool taskPage) {
  const auto n = static_cast<int64_t>(items.size());
  const std::string wait = queueWait(paused, waiting);
  if (wait == "step") return {locales::QueueCount(n), locales::QueueNextStep()};
  if (wait == "paused") return {locales::QueuePausedCount(n), locales::QueueUnsent()};
  if (wait == "waking") {
    return {locales::QueueSendingCount(n),
            taskPage ? locales::QueueWaking() : locales::QueueWakingMain()};
  }
  return {locales::QueueCount(n), locales::QueueAfterTurn()};
}

// White space is not written when met but remembered in gap, and becomes one space ahead of the
// next visible character. Space at the end is therefore never written, and at the start gap stays
// false because out is still empty: "  two\n\n\tlines  " gives "two lines".
std::string oneLine(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const base::RuneAt& at : base::Runes(text)) {
    if (base::IsSpace(at.rune)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out.append(text.substr(at.offset, static_cast<size_t>(at.width)));
  }
  return out;
}

void App::queueBar(const ui::Context& ctx, bool paused, std::string_view waiting,
                   const std::vector<zibapi::QueueItem>& items, const draftRef& draft,
                   bool taskPage) {
  // An empty queue hides the note too, since the note is drawn inside the bar.
  if (items.empty()) return;
  const palette& p = colors(ctx);
  const queueHead head = queueWords(paused, waiting, items, taskPage);
  ui::Column(ctx)
      .FillWidth()
      .Gap(2)
      .Padding({6, 8, 6, 12})
      .Radius({8})
      .Background(p.card2)
      .Border(1, p.line)
      .Children([&] {
        ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).PaddingY(2).Children([&] {
          ui::Element count = ui::Text(ctx, head.count).FontSize(12).TextColor(p.ink2);
          if (paused) count.Tooltip(locales::QueuePausedHint());
          ui::Text(ctx, head.when).FontSize(12).TextColor(p.ink3).SingleLine();
        });
        for (const zibapi::QueueItem& item : items) queueRow(ctx, draft, item);
        if (!queueNote.empty()) {
          // A note may be a deferred text, which displayText turns into words when it is drawn.
          ui::Text(ctx, displayText(queueNote)).FontSize(12).TextColor(p.danger).PaddingY(2);
        }
      });
}

void App::queueRow(const ui::Context& ctx, const draftRef& draft, const zibapi::QueueItem& item) {
  const palette& p = colors(ctx);
  const bool own = item.From == kOwner;
  // The message's ID tells the row apart, not its place in the list, which shifts when an earlier
  // message leaves. The key goes on a copy because ctx is const.
  ui::Context keyed = ctx;
  keyed.Key(item.ID);
  ui::Row(keyed).FillWidth().Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
    if (!own) {
      ui::Text(ctx, kEngineLabel)
          .FontSize(11)
          .TextColor(p.ink3)
          .Padding({0, 6})
          .Radius({5})
          .Border(1, p.line);
    }
    ui::Text(ctx, oneLine(item.Text)).FontSize(13).TextColor(p.ink).SingleLine().Grow(1);
    if (size_t n = attachmentCount(item); n > 0) {
      ui::Text(ctx, locales::QueueAttachments(static_cast<int64_t>(n)))
          .FontSize(12)
          .TextColor(p.ink3);
    }
    // Messages queued by the engine get no buttons.
    if (!own) return;
    if (quietButton(ctx, locales::QueueSendNow()).Tooltip(locales::QueueSendHint()).Clicked()) {
      sendQueuedNow(item.ID);
    }
    if (quietButton(ctx, locales::QueueEdit())
            .Tooltip(locales::QueueEditHint())
            .Disabled(withdrawing)
            .Clicked()) {
      withdrawQueued(item.ID, draft);
    }
    if (quietButton(ctx, locales::QueueDelete())
            .Tooltip(locales::QueueDeleteHint())
            .Disabled(withdrawing)
            .Clicked()) {
      // An empty draftRef has no text to write into, which makes this a withdrawal without a way
      // back to the composer.
      withdrawQueued(item.ID, draftRef{});
    }
  });
}

void App::sendQueuedNow(int64_t item) {
  queueNote.clear();
  run([this, item] {
    base::Result<void> sent = state->SendNow(context(), item);
    if (sent) return;
    // queueNote belongs to the UI thread, so the failure is handed over instead of written here.
    uiUpdate([this, note = sent.error().Message()] { queueNote = note; });
  });
}

// Takes a message out of the queue. With a draft, its text and attachments go into the composer;
// without one they are dropped. The string behind draft.text must outlive the request, because the
// pointer is copied into the task and written through when the answer comes.
void App::withdrawQueued(int64_t item, const draftRef& draft) {
  queueNote.clear();
  if (draft.text != nullptr) {
    const bool blank = base::TrimSpace(*draft.text).empty();
    // Blank text is not enough: attachments alone also count as a composer in use. The check comes
    // before the engine is asked, so a refusal leaves the message queued.
    if (!blank || !attachFor(draft.id)->items.empty()) {
      queueNote = deferredText("queueClearFirst");
      return;
    }
  }
  // Set before the task starts, so that the next frame already draws Edit and Delete disabled.
  withdrawing = true;
  run([this, item, draft] {
    base::Result<zibapi::Withdrawn> taken = state->Withdraw(context(), item);
    uiUpdate([this, draft, taken = std::move(taken)] {
      // Cleared ahead of the returns below; otherwise a failure or a delete would leave the
      // buttons disabled.
      withdrawing = false;
      if (!taken) {
        queueNote = taken.error().Message();
        return;
      }
      if (draft.text == nullptr) return;
      restore(attachFor(draft.id), taken->Attachments.value_or(std::vector<std::string>{}),
              taken->Files);
      std::string& text = *draft.text;
      // The composer was empty when asked, but the user may have typed during the wait. Such text
      // is kept and the message follows after an empty line; blank text is replaced.
      text = base::TrimSpace(text).empty() ? taken->Text : text + "\n\n" + taken->Text;
    });
  });
}

}  // namespace kuvo::mac
