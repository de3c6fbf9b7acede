// The two layout steps of forms: labels sharing the width of the widest,
// and rows whose children line up on their first baselines. An element
// without text lines up by a synthetic point: the middle of its box moved
// by half the difference of the reference line's ascent and descent, where
// a glyph of that line would sit centred.

#include <algorithm>
#include <optional>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/layout_extras.h"

namespace orvo::ui {

namespace {

bool shown(const node& e) { return !e.hidden && (e.flags & kFlagInvisible) == 0; }

bool inFlow(const node& e) { return !isAbsolute(e); }

bool shownWithAncestors(const node& e) {
  for (const node* p = &e; p != nullptr; p = p->parent) {
    if (p->hidden) return false;
  }
  return true;
}

// The first laid-out text line of e or of its first descendant with one.
// A text input's lines live in its editor, which does not lay them out
// here, so it gives none.
const text::Line* firstLine(const node& e) {
  if (!shown(e)) return nullptr;
  if (e.kind == Kind::kText) {
    return e.tl != nullptr && !e.tl->Lines.empty() ? &e.tl->Lines.front() : nullptr;
  }
  if (e.kind != Kind::kBox) return nullptr;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (!inFlow(*c)) continue;
    if (const text::Line* l = firstLine(*c)) return l;
  }
  return nullptr;
}

std::optional<float> firstBaseline(node& e) {
  if (!shown(e)) return std::nullopt;
  switch (e.kind) {
    case Kind::kText:
      if (e.tl == nullptr || e.tl->Lines.empty()) return std::nullopt;
      return e.border[0] + e.pad[0] + e.tl->Lines.front().Baseline;
    case Kind::kTextInput: {
      engine& rt = *e.c->rt;
      if (!rt.hooks.inputBaseline) return std::nullopt;
      return rt.hooks.inputBaseline(e);
    }
    case Kind::kIcon:
    case Kind::kImage:
      return std::nullopt;
    case Kind::kBox:
      break;
  }
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (!inFlow(*c)) continue;
    if (std::optional<float> b = firstBaseline(*c)) return *b + c->y;
  }
  return std::nullopt;
}

// A line-up point and whether it is a real baseline.
struct lineUp {
  float at = 0;
  bool exact = false;
};

std::optional<lineUp> anchorOf(node& e, float ascent, float descent) {
  if (!shown(e)) return std::nullopt;
  if (e.kind == Kind::kText || e.kind == Kind::kTextInput) {
    std::optional<float> b = firstBaseline(e);
    if (!b) return std::nullopt;
    return lineUp{*b, true};
  }
  constexpr uint32_t kControl = kFlagPressTarget | kFlagFocusable | kFlagTextField;
  if (e.first != nullptr && (e.flags & kControl) == 0) {
    std::optional<lineUp> loose;
    for (node* c = e.first; c != nullptr; c = c->next) {
      if (!inFlow(*c)) continue;
      std::optional<lineUp> a = anchorOf(*c, ascent, descent);
      if (!e.row) return a ? std::optional(lineUp{a->at + c->y, a->exact}) : std::nullopt;
      if (!a) continue;
      if (a->exact) return lineUp{a->at + c->y, true};
      if (!loose) loose = lineUp{a->at + c->y, false};
    }
    return loose;
  }
  if (std::optional<float> b = firstBaseline(e)) return lineUp{*b, true};
  if (e.h > 0) return lineUp{(ascent - descent) / 2 + e.h / 2, false};
  return std::nullopt;
}

}  // namespace

void alignLabels(formLabels& form) {
  if (form.done) return;
  form.done = true;
  float widest = 0;
  for (node* label : form.labels) {
    if (shownWithAncestors(*label)) widest = std::max(widest, intrinsic(*label, /*max=*/true));
  }
  for (node* label : form.labels) {
    label->Width(widest);
    forgetIntrinsics(*label);
  }
}

void alignBaselines(node& row) {
  const text::Line* ref = nullptr;
  for (node* c = row.first; c != nullptr && ref == nullptr; c = c->next) {
    if (!inFlow(*c)) continue;
    const text::Line* l = firstLine(*c);
    if (l != nullptr && l->Ascent != 0) ref = l;
  }
  if (ref == nullptr) return;
  float ascent = ref->Ascent, descent = ref->Descent;
  float most = 0;
  bool any = false;
  for (node* c = row.first; c != nullptr; c = c->next) {
    if (!inFlow(*c)) continue;
    std::optional<lineUp> a = anchorOf(*c, ascent, descent);
    if (!a) continue;
    most = any ? std::max(most, a->at + c->y) : a->at + c->y;
    any = true;
  }
  for (node* c = row.first; c != nullptr; c = c->next) {
    if (!inFlow(*c)) continue;
    if (std::optional<lineUp> a = anchorOf(*c, ascent, descent)) c->y = most - a->at;
  }
}

}  // namespace orvo::ui
