// Selectable message text: the copy and reply menus of text scopes and the
// copy of a selection once it has settled.

#include "apps/mac/chat/conversation_copy.h"

#include <fmt/format.h>

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/page_menus.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

// Start and End count runes, not bytes, and End is exclusive, so both are turned into byte offsets
// before the cut. "héllo" from 1 to 99 is clamped to runes 1 to 5, which are bytes 1 to 6, and
// gives "éllo".
std::string selectionText(const std::vector<orvo::ui::SelectedText>& texts) {
  std::string out;
  bool first = true;
  for (const orvo::ui::SelectedText& t : texts) {
    size_t runes = base::RuneCount(t.Text);
    size_t from = static_cast<size_t>(std::max(t.Start, 0));
    // A negative End has to become 0 before the cast, or it would wrap to a huge size_t and select
    // the whole rest of the text.
    size_t to = t.End < 0 ? 0 : std::min(static_cast<size_t>(t.End), runes);
    if (from >= to) continue;
    size_t a = base::ByteOffsetOfRune(t.Text, from);
    size_t b = base::ByteOffsetOfRune(t.Text, to);
    if (!first) out += '\n';
    first = false;
    out.append(t.Text, a, b - a);
  }
  return out;
}

std::string selectionSpan(const std::vector<orvo::ui::SelectedText>& texts) {
  std::string out;
  for (const orvo::ui::SelectedText& t : texts)
    out += fmt::format("{}:{}-{};", t.ID, t.Start, t.End);
  return out;
}

namespace {

// The key goes on before the element is made: keying a made element gives
// it a state of its own for a moment, made and dropped again on every frame.
orvo::ui::Element keyedBlock(const orvo::ui::Context& ctx, const std::string& key,
                             App::blockMaker make) {
  orvo::ui::Context keyed = ctx;
  keyed.Key(key);
  orvo::ui::Element element = make(keyed);
  element.Selectable();
  return element;
}

}  // namespace

orvo::ui::Element App::wideColumn(const orvo::ui::Context& ctx) {
  return orvo::ui::Column(ctx).FillWidth();
}

// The settle check runs as part of building the block, so a selection in it gets copied only while
// the block goes on being built.
orvo::ui::Element App::textBlock(const orvo::ui::Context& ctx, const std::string& key,
                                 blockMaker make, const std::string& text,
                                 base::FunctionRef<void()> content) {
  orvo::ui::Element element = keyedBlock(ctx, key, make);
  menuOn(ctx, element, [&](kuvoMenu& m) { copyItem(ctx, m, element, text); });
  element.Children(content);
  copySettled(ctx, key, element);
  return element;
}

orvo::ui::Element App::replyBlock(const orvo::ui::Context& ctx, const std::string& key,
                                  blockMaker make, const std::string& text,
                                  base::FunctionRef<void(const std::string&)> reply,
                                  base::FunctionRef<void()> content) {
  orvo::ui::Element element = keyedBlock(ctx, key, make);
  menuOn(ctx, element, [&](kuvoMenu& m) {
    // An empty string asks for a reply to the whole message; the item below passes the selected
    // text instead.
    if (m.Item(locales::ConversationReply()).Chosen()) reply("");
    std::string picked(base::TrimSpace(selectionText(element.SelectedTexts())));
    // The emptiness test comes first so that the item is not even added to the menu when nothing
    // is selected.
    if (!picked.empty() && m.Item(locales::ConversationReplySelection()).Chosen()) reply(picked);
    m.Separator();
    copyItem(ctx, m, element, text);
  });
  element.Children(content);
  copySettled(ctx, key, element);
  return element;
}

void App::copyItem(const orvo::ui::Context& ctx, kuvoMenu& menu, orvo::ui::Element element,
                   const std::string& text) {
  // A selection takes precedence over the block's full text. One made only of blanks counts as
  // none here, and the menu then offers to copy everything.
  std::string picked(base::TrimSpace(selectionText(element.SelectedTexts())));
  std::string copy = picked;
  bool chosen = false;
  if (!picked.empty()) {
    chosen = menu.Item(locales::CommonCopy()).Chosen();
  } else {
    copy = std::string(base::TrimSpace(text));
    chosen = menu.Item(locales::ConversationCopyAll()).Disabled(copy.empty()).Chosen();
  }
  if (!chosen) return;
  ctx.WriteClipboard(copy);
  copiedAt = ctx.Now();
  ctx.AnimationFrame();
}

void App::copySettled(const orvo::ui::Context& ctx, const std::string& key,
                      orvo::ui::Element element) {
  settleSelection(ctx, key, element.SelectedTexts());
}

// Runs for each text block in each frame, while App holds just one waiting and one copied
// selection for all of them. The key says which block owns that state.
void App::settleSelection(const orvo::ui::Context& ctx, const std::string& key,
                          const std::vector<orvo::ui::SelectedText>& texts) {
  std::string text = selectionText(texts);
  std::string span = selectionSpan(texts);
  if (text.empty()) {
    // Blocks without a selection come through here all the time, so the state is cleared only by
    // its owner. Forgetting the span lets the same range be copied again after a deselect.
    if (copiedFrom == key) {
      copiedFrom.clear();
      copied.clear();
    }
    if (selecting && selecting->key == key) selecting.reset();
    return;
  }
  if (copiedFrom == key && copied == span) return;
  base::TimePoint now = ctx.Now();
  if (!selecting || selecting->key != key || selecting->span != span) {
    selecting = pendingCopy{.key = key, .span = span, .since = now};
    // The wait is only checked during a frame, so one has to be requested for the moment it ends.
    ctx.After(kCopySettle);
    return;
  }
  // A frame can come early for other reasons. After 200 ms it asks for another in 100 ms; at
  // exactly 300 ms the copy goes ahead.
  if (base::Duration waited = now - selecting->since; waited < kCopySettle) {
    ctx.After(kCopySettle - waited);
    return;
  }
  ctx.WriteClipboard(text);
  copiedAt = now;
  ctx.AnimationFrame();
  // Remembering the key and span stops the next frame from starting a new wait for the same
  // selection.
  copiedFrom = key;
  copied = span;
  selecting.reset();
}

}  // namespace kuvo::mac
