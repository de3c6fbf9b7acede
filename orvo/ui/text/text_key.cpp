/*
 * Hands a key chord to the focused field's OnTextKey function and lets that function read or
 * replace the field's text while it runs. offerTextKey filters the chord, builds the TextKey and
 * passes it to editor::textKey, which stamps it with a fresh number. Text and SetText both go
 * through live, which checks that stamp before the editor is touched.
 */
#include "orvo/ui/text/text_key.h"

#include "base/error.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/text/editor.h"

namespace orvo::ui {
namespace {

// Keys that type a character: offered to the field itself, never to its
// OnTextKey function.
bool typingKey(platform::Modifiers mods, platform::Key key) {
  if ((mods & ~(platform::ModShift | platform::ModAlt)) != 0) return false;
  return key == platform::KeyNone || key == platform::KeySpace ||
         (key >= platform::KeyMinus && key <= platform::KeyBackquote) ||
         (key >= platform::Key0 && key <= platform::KeyZ);
}

}  // namespace

editor& TextKey::live() const {
  std::shared_ptr<editor> ed = ed_.lock();
  // The number catches a kept key even while a later call is running, when keying alone would let
  // it through.
  if (ed == nullptr || !ed->keying || ed->keySeq != seq_)
    base::Fatal("ui: a TextKey is valid only while its OnTextKey fn runs");
  return *ed;
}

std::string TextKey::Text() const { return live().String(); }

void TextKey::SetText(std::string_view text) const {
  editor& ed = live();
  if (ed.document != nullptr) {
    ed.document->Set(text);
    ed.loadBuffer(ed.document->Snapshot());
  } else {
    ed.setText(text);
    ed.compose.clear();
    ed.composeCaret = 0;
    if (ed.value != nullptr) *ed.value = ed.String();
  }
  if (rt_ != nullptr) {
    rt_->consumed = true;
    if (!rt_->inFrame) rt_->requestFrame();
  }
}

bool editor::textKey(TextKey& k) {
  k.seq_ = ++keySeq;
  keying = true;
  // The destructor clears the flag on every way out, an exception from onTextKey included.
  struct unmark {
    bool& flag;
    ~unmark() { flag = false; }
  } done{keying};
  return onTextKey(k);
}

bool offerTextKey(engine& rt, state& focused, platform::Modifiers mods, platform::Key key,
                  bool repeat) {
  const std::shared_ptr<editor>& ed = focused.editor;
  if (ed == nullptr || !ed->onTextKey || typingKey(mods, key)) return false;
  // claimedBy is asked only when the field does not want the chord, so a wanted chord is offered
  // even if a shortcut claims it.
  if (!ed->wants(mods, key, repeat) && claimedBy(rt, mods, key, /*withWindow=*/true)) return false;
  TextKey k(ed, &rt, key, mods);
  if (!ed->textKey(k)) return false;
  restartBlink(rt);
  rt.requestFrame();
  return true;
}

}  // namespace orvo::ui
