/*
 * Notices at each paint that an element's content differs from its last paint, and paints old and
 * new content together until the change ends. The text, image and icon painters first call
 * contentStep, which keeps the old content and the progress k in the node's state. They then draw
 * the old content at opacity 1 - k and the new at k, or return false to leave the painting to the
 * caller. Single-line numeric text goes to rollNumbers, and morphing text to an installed
 * function. The painters are reached through stages(), which node::ContentTransition has filled
 * before any painting needs them.
 */
#include "orvo/ui/motion/content_transition.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/text_morph.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_image.h"
#include "orvo/ui/style/paint_stages.h"

namespace orvo::ui {

namespace {

// The band a numeric roll paints in reaches this far above and below.
constexpr float kBandReach = 100000;
// How far a rolling character travels, in line heights.
constexpr float kRollTravel = 0.6f;

// The bytes after a character's first have 10 as top bits: 0xA9 & 0xC0 is 0x80 and continues,
// while 0xC3 gives 0xC0 and starts a character.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The rune index of byte offset at of s (s is UTF-8).
int64_t runeIndexAt(const std::string& s, size_t at) {
  int64_t n = 0;
  for (size_t i = 0; i < at && i < s.size(); i++) {
    if (!continuationByte(s[i])) n++;
  }
  return n;
}

// Compares the pictures by identity, so a new bitmap with equal pixels counts as a change.
bool sameBitmap(const Bitmap& a, const Bitmap& b) { return a.img() == b.img(); }

bool sameSVG(const SVG& a, const SVG& b) {
  if (!a || !b) return !a && !b;
  return a.id() == b.id();
}

// Restores the painter's opacity however the painter leaves.
struct opacityKeeper {
  Painter& p;
  float o;
  explicit opacityKeeper(Painter& painter) : p(painter), o(painter.opacity) {}
  ~opacityKeeper() { p.opacity = o; }
};

// Runs fn inside the horizontal band [left, right] reaching far above and
// below y; nothing for an empty band.
template <typename F>
void inBand(Painter& p, float left, float right, float y, F fn) {
  if (left >= right) return;
  scene::Rect saved = p.clip;
  p.pushClip({left, y - kBandReach, right - left, 2 * kBandReach}, {});
  fn();
  // Closes the clip opened above in the op list; the painter's own clip is put back separately
  // from saved.
  scene::Op pop;
  pop.Kind = scene::OpKind::kPopClip;
  p.add(std::move(pop));
  p.clip = saved;
}

// Splits the texts into a common start of i bytes, a common end of j bytes and a differing middle.
// Start and end are painted from the new layout at full opacity, while the old middle fades out
// and the new one fades in. Both layouts must have exactly one line, which contentText checks.
void rollNumbers(Painter& p, const node& n, const contentRec& rec, float x, float y, float k,
                 const textStyle& style) {
  const std::string& before = rec.oldText;
  const std::string& after = n.text;
  size_t i = 0;
  while (i < before.size() && i < after.size() && before[i] == after[i]) i++;
  while (i > 0 && i < after.size() && continuationByte(after[i])) i--;
  size_t j = 0;
  // Leaves out the i bytes already matched, so start and end can't overlap: "11" to "111" gives i
  // = 2 and j = 0.
  while (j < before.size() - i && j < after.size() - i &&
         before[before.size() - 1 - j] == after[after.size() - 1 - j]) {
    j++;
  }
  while (j > 0 && continuationByte(after[after.size() - j])) j--;

  const text::Layout& old = *rec.oldTL;
  const text::Layout& cur = *n.tl;
  // The old middle spans c1 to c2, the new one c3 to c4. Caret takes rune indexes, so the byte
  // offsets are converted.
  float c1 = old.Caret(runeIndexAt(before, i)).X;
  float c2 = old.Caret(runeIndexAt(before, before.size() - j)).X;
  float c3 = cur.Caret(runeIndexAt(after, i)).X;
  float c4 = cur.Caret(runeIndexAt(after, after.size() - j)).X;
  float h = cur.Lines.front().Height;
  float d = n.rare().content.Down ? -1.0f : 1.0f;
  float o = p.opacity;

  if (i > 0) {
    inBand(p, x - kBandReach, x + c3, y,
           [&] { p.textLayout(cur, nullptr, x, y, style.color, style); });
  }
  // The common end slides from its old place to its new one: with c2 = 13 and c4 = 19.5, r runs
  // from -6.5 at k = 0 to 0 at k = 1. Its left edge s also bounds the arriving band, so the two
  // don't overlap.
  float r = (c2 - c4) * (1 - k);
  float s = x + c4 + r;
  if (j > 0) {
    inBand(p, s, x + kBandReach, y,
           [&] { p.textLayout(cur, nullptr, x + r, y, style.color, style); });
  }
  p.opacity = o * (1 - k);
  inBand(p, x + c1, x + c2, y,
         [&] { p.textLayout(old, nullptr, x, y - k * d * kRollTravel * h, rec.oldColor, style); });
  p.opacity = o * k;
  inBand(p, x + c3, s, y, [&] {
    p.textLayout(cur, nullptr, x, y + d * kRollTravel * h * (1 - k), style.color, style);
  });
}

// Draws at scale f about the box's centre, under the painter's transform.
template <typename F>
void scaledDraw(Painter& p, const scene::Affine& saved, bool still, float f, float X, float Y,
                float W, float H, F fn) {
  p.transform = saved;
  if (!still && f != 1) {
    float cx = X + W / 2;
    float cy = Y + H / 2;
    // Scales with the centre held in place: a box from 0 to 24 at f = 0.5 covers 6 to 18.
    p.transform = saved.Mul(scene::Translation(cx, cy))
                      .Mul(scene::Scaling(f, f))
                      .Mul(scene::Translation(-cx, -cy));
  }
  fn();
}

}  // namespace

ui::Animation contentAnimation(const ContentTransition& ct) {
  if (ct.Animation) return *ct.Animation;
  ui::Animation a;
  a.Spring.Duration = std::chrono::milliseconds(350);
  return a;
}

// Compares and advances once per paint; a further call in the same paint just reads the progress.
// p.rt and n.st must not be null, which the painters check first.
contentStepped contentStep(Painter& p, const node& n, float x, float y, Color c) {
  engine& rt = *p.rt;
  state& st = *n.st;
  base::TimePoint now = rt.c.now;
  std::unique_ptr<contentRec>& rec = st.crec;
  // A record stepped in paint 7 goes on in paint 8 but starts afresh in paint 9.
  if (rec == nullptr || rec->frame + 1 < rt.paints) {
    if (rec == nullptr) rec = std::make_unique<contentRec>();
    *rec = contentRec{};
    rec->frame = rt.paints;
    rec->text = n.text;
    rec->tl = n.tl;
    rec->svg = n.rare().svg;
    rec->image = n.rare().image;
    rec->k = restingChannel(1, now);
    return {rec.get(), false, 1};
  }
  if (rec->frame != rt.paints) {
    rec->frame = rt.paints;
    bool changed = false;
    switch (n.kind) {
      case Kind::kText:
        changed = n.text != rec->text;
        break;
      case Kind::kImage:
      case Kind::kIcon:
        changed = !sameSVG(n.rare().svg, rec->svg) || !sameBitmap(n.rare().image, rec->image);
        break;
      default:
        break;
    }
    if (changed) {
      // An instant frame puts the progress at rest, which also ends a change already running.
      if (rt.frame != 0 && rt.instantFrame == rt.frame) {
        restAt(rec->k, 1, now);
      } else {
        // The record still holds the previous paint's content here and is overwritten below, so
        // this copy must come first. A change during a running one restarts at 0, with the
        // interrupted target as the old content.
        rec->oldText = rec->text;
        rec->oldTL = rec->tl;
        rec->oldSVG = rec->svg;
        rec->oldImg = rec->image;
        rec->oldX = x;
        rec->oldY = y;
        rec->oldColor = c;
        // Read once per change, so a switch of the preference midway doesn't alter a running
        // change.
        rec->still = rt.preferences().ReduceMotion;
        restAt(rec->k, 0, now);
        headFor(rec->k, contentAnimation(n.rare().content), now, 1);
      }
    }
    rec->text = n.text;
    rec->tl = n.tl;
    rec->svg = n.rare().svg;
    rec->image = n.rare().image;
    advance(rec->k, now);
  }
  if (running(rec->k)) {
    p.AnimationFrame();
    // A spring can overshoot 1, and k is used as an opacity.
    return {rec.get(), true, static_cast<float>(std::clamp(rec->k.value, 0.0, 1.0))};
  }
  rec->oldTL.reset();
  rec->oldSVG = SVG{};
  rec->oldImg = Bitmap{};
  return {rec.get(), false, 1};
}

bool contentText(Painter& p, const node& n, const spanPaint* spans, float x, float y,
                 const textStyle& style) {
  if (p.rt == nullptr || n.st == nullptr) return false;
  contentMorph morphFn = contentMorphing();
  bool morph = n.rare().content.Morph && morphFn != nullptr && n.first == nullptr;
  // Children rule out any transition, spans all but the morph. Returning before contentStep leaves
  // the record unstepped.
  if (!morph && (n.first != nullptr || spans != nullptr)) return false;
  auto [rec, active, k] = contentStep(p, n, x, y, style.color);
  // The morph is also called at rest, with active false; under reduced motion the text falls
  // through to the cross-fade.
  if (morph && !rec->still) return morphFn(p, n, *rec, spans, active, x, y, k, style);
  if (!active || rec->oldTL == nullptr || n.tl == nullptr || spans != nullptr) return false;
  opacityKeeper keep(p);
  float o = p.opacity;
  if (!n.rare().content.Numeric || rec->still || rec->oldTL->Lines.size() != 1 ||
      n.tl->Lines.size() != 1) {
    p.opacity = o * (1 - k);
    p.textLayout(*rec->oldTL, nullptr, rec->oldX, rec->oldY, rec->oldColor, style);
    p.opacity = o * k;
    p.textLayout(*n.tl, nullptr, x, y, style.color, style);
    return true;
  }
  rollNumbers(p, n, *rec, x, y, k, style);
  return true;
}

bool contentImage(Painter& p, const node& n) {
  if (p.rt == nullptr || n.st == nullptr) return false;
  Rect box = contentBox(n);
  auto [rec, active, k] =
      contentStep(p, n, box.X, box.Y, resolvedTextField(n, kTextColor, &textStyle::color));
  if (!active) return false;
  opacityKeeper keep(p);
  float o = p.opacity;
  p.opacity = o * (1 - k);
  // The old content may be of the other sort than the new. An empty old bitmap draws nothing, so
  // the new image simply fades in.
  if (rec->oldSVG) {
    p.drawSVG(rec->oldSVG, n.rare().fit, n.rare().grayscale, box, n.rare().objectX,
              n.rare().objectY, n.radius, rec->oldColor);
  } else {
    auto [w, h] = rec->oldImg.Size();
    if (w > 0 && h > 0) {
      p.drawBitmap(rec->oldImg, n.rare().fit, n.rare().grayscale, box, n.rare().objectX,
                   n.rare().objectY, n.radius);
    }
  }
  p.opacity = o * k;
  p.image(n);
  return true;
}

bool contentIcon(Painter& p, const node& n, float X, float Y, float W, float H, Color c) {
  if (p.rt == nullptr || n.st == nullptr) return false;
  auto [rec, active, k] = contentStep(p, n, X, Y, c);
  if (!active) return false;
  opacityKeeper keep(p);
  scene::Affine saved = p.transform;
  float o = p.opacity;
  Rect box{X, Y, W, H};
  if (rec->oldSVG) {
    p.opacity = o * (1 - k);
    // The old icon goes from scale 1 to 0.5 and the new one from 0.5 to 1; at k = 0.5 both are at
    // 0.75.
    scaledDraw(p, saved, rec->still, 1 - 0.5f * k, X, Y, W, H,
               [&] { p.drawIcon(rec->oldSVG, box, n.rare().rotate, rec->oldColor); });
  }
  p.opacity = o * k;
  scaledDraw(p, saved, rec->still, 0.5f + 0.5f * k, X, Y, W, H,
             [&] { p.drawIcon(n.rare().svg, box, n.rare().rotate, c); });
  p.transform = saved;
  return true;
}

namespace {
// Relaxed order is enough: the value is a function's address, and no other data is published with
// it.
std::atomic<contentMorph> morphing{nullptr};
}  // namespace

contentMorph contentMorphing() { return morphing.load(std::memory_order_relaxed); }

void installTextMorph() { morphing.store(morphContent, std::memory_order_relaxed); }

void installContentTransitions() {
  static std::once_flag once;
  std::call_once(once, [] {
    stages().contentText = contentText;
    stages().contentImage = contentImage;
    stages().contentIcon = contentIcon;
  });
}

node* node::ContentTransition(const ui::ContentTransition& ct) {
  installContentTransitions();
  if (ct.Morph) installTextMorph();
  more().content = ct;
  contentSet = true;
  return this;
}

}  // namespace orvo::ui
