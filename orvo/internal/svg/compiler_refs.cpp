/*
 * Resolves what elements refer to by id: paints, gradients, clip paths and masks. Each definition
 * is looked up in a cache keyed by element, and compiled into the tree on the first request, with
 * the viewport then in force. shapeOf() enters through paint() and finish() through clipRef() and
 * maskRef(). Definitions take their styles from domStyle(), that is, from where they stand in the
 * document and not from what refers to them. Clip paths and masks also share the depth and node
 * budgets with ordinary elements.
 */
#include <algorithm>
#include <cmath>

#include "orvo/internal/svg/compiler.h"
#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/text.h"
#include "orvo/internal/vec/transform_list.h"

namespace orvo::svg {

namespace {

bool isGradientName(std::string_view name) {
  return name == "linearGradient" || name == "radialGradient";
}

// The attribute of the first chain element that has it, or null.
const std::string* firstAttr(const std::vector<const elem*>& chain, std::string_view name) {
  for (const elem* e : chain) {
    if (const std::string* v = e->attr(name)) return v;
  }
  return nullptr;
}

}  // namespace

paint compiler::paint(const paintSpec& spec, const style& st) {
  switch (spec.kind) {
    case PaintKind::kNone:
      return {};
    case PaintKind::kColor:
      return {PaintKind::kColor, spec.color, nullptr};
    case PaintKind::kCurrent:
      // A colour set in the document is final. Otherwise the choice is left to the caller, and
      // current_ records that the result depends on it.
      if (st.colorSet) return {PaintKind::kColor, st.color, nullptr};
      current_ = true;
      return {PaintKind::kCurrent, {}, nullptr};
    case PaintKind::kRef: {
      const struct elem* target = byID(spec.id);
      if (target && isGradientName(target->name)) {
        const struct gradient* g = gradient(*target);
        // A gradient that exists but has no stops paints nothing. The fallback serves only when
        // the id does not name a gradient.
        if (!g || g->stops.empty()) return {};
        return {PaintKind::kRef, {}, g};
      }
      // The fallback is turned into a spec of its own: "url(#missing) red" is painted as plain
      // red. parsePaint refuses a reference as the fallback, so a spec from there recurses only
      // once.
      return paint(paintSpec{spec.fallback, spec.color, {}, PaintKind::kNone}, st);
    }
  }
  return {};
}

const gradient* compiler::gradient(const struct elem& e) {
  if (auto it = grads_.find(&e); it != grads_.end()) return it->second;
  grads_[&e] = nullptr;

  std::vector<const struct elem*> chain = {&e};
  for (;;) {
    // The chain counts the gradient itself, so 31 references are followed at most. A loop such as
    // a to b to a ends below with a and b in the chain.
    if (chain.size() >= static_cast<size_t>(kMaxGradientChain)) break;
    const struct elem* next = byID(hrefID(*chain.back()));
    if (!next || !isGradientName(next->name)) break;
    if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
    chain.push_back(next);
  }
  struct gradient& g = tree_->gradients.emplace_back();
  g.radial = e.name == "radialGradient";
  if (const std::string* v = firstAttr(chain, "gradientUnits"))
    g.bbox = base::TrimASCIISpace(*v) != "userSpaceOnUse";
  if (const std::string* v = firstAttr(chain, "gradientTransform")) g.m = vec::parseTransform(*v);
  if (const std::string* v = firstAttr(chain, "spreadMethod")) {
    std::string_view s = base::TrimASCIISpace(*v);
    g.spread = s == "reflect" ? Spread::kReflect : s == "repeat" ? Spread::kRepeat : Spread::kPad;
  }

  // Coordinates come only from gradients of the same kind.
  std::vector<const struct elem*> sameKind;
  for (const struct elem* c : chain) {
    if (c->name == e.name) sameKind.push_back(c);
  }
  enum class axis { kX, kY, kRadius };
  auto reference = [&](axis a) {
    // In bounding box units lengths are fractions of the box, so "50%" is 0.5. In user space the
    // same text on a viewport 300 wide is 150.
    if (g.bbox) return 1.0;
    switch (a) {
      case axis::kX:
        return vw_;
      case axis::kY:
        return vh_;
      case axis::kRadius:
        return diag();
    }
    return 1.0;
  };
  auto coordinate = [&](std::string_view name, axis a, std::string_view def) {
    double ref = reference(a);
    if (const std::string* v = firstAttr(sameKind, name)) {
      // The first gradient that has the attribute decides. If its value does not parse, the
      // default applies, not the value of the next in the chain.
      if (std::optional<double> len = parseLength(*v, ref)) return *len;
    }
    // Dereferenced unchecked, so def must be a valid length; the calls below pass literal
    // percentages.
    return *parseLength(def, ref);
  };
  if (g.radial) {
    g.cx = coordinate("cx", axis::kX, "50%");
    g.cy = coordinate("cy", axis::kY, "50%");
    g.r = coordinate("r", axis::kRadius, "50%");
    g.fr = coordinate("fr", axis::kRadius, "0%");
    // Without an fx the focus follows the centre just computed, not the default: a cx of 0.3 gives
    // an fx of 0.3. cx and cy must therefore come first.
    g.fx = firstAttr(sameKind, "fx") ? coordinate("fx", axis::kX, "50%") : g.cx;
    g.fy = firstAttr(sameKind, "fy") ? coordinate("fy", axis::kY, "50%") : g.cy;
    double d = std::hypot(g.fx - g.cx, g.fy - g.cy);
    // Pulls a focus outside the circle back along its line to the centre. With the centre at 0, r
    // 10 and fx 20, k is 9.99 / 20 and fx becomes 9.99. The test of d > 0 keeps the division from
    // dividing by zero.
    if (d > 0.999 * g.r && d > 0) {
      double k = 0.999 * g.r / d;
      g.fx = g.cx + (g.fx - g.cx) * k;
      g.fy = g.cy + (g.fy - g.cy) * k;
    }
  } else {
    g.x1 = coordinate("x1", axis::kX, "0%");
    g.y1 = coordinate("y1", axis::kY, "0%");
    g.x2 = coordinate("x2", axis::kX, "100%");
    g.y2 = coordinate("y2", axis::kY, "0%");
  }
  for (const struct elem* c : chain) {
    bool hasStop = std::any_of(c->kids.begin(), c->kids.end(),
                               [](const auto& k) { return k->name == "stop"; });
    // Stops are never merged: the nearest gradient in the chain with at least one stop supplies
    // them all.
    if (!hasStop) continue;
    g.stops = stops(*c);
    break;
  }
  grads_[&e] = &g;
  return &g;
}

std::vector<stop> compiler::stops(const struct elem& e) {
  std::vector<stop> out;
  double largest = 0;
  for (const auto& kid : e.kids) {
    if (kid->name != "stop") continue;
    const style& st = domStyle(*kid);
    stop s;
    const std::string* offset = kid->attr("offset");
    // Offsets may not go back: 0.2, 0.6, 0.4 becomes 0.2, 0.6, 0.6. A missing offset is read as 0
    // and raised the same way.
    s.offset = std::max(
        parseOpacity(offset ? base::TrimASCIISpace(*offset) : std::string_view(), 0), largest);
    largest = s.offset;
    if (st.stopColor.kind == PaintKind::kCurrent) {
      if (st.colorSet) {
        s.color = st.color;
      } else {
        s.current = true;
        current_ = true;
      }
    } else {
      s.color = st.stopColor.color;
    }
    s.opacity = st.stopOpacity;
    out.push_back(s);
  }
  return out;
}

const clipDef* compiler::clipRef(const std::string& id) {
  const struct elem* e = byID(id);
  if (!e || e->name != "clipPath") return nullptr;
  if (auto it = clips_.find(e); it != clips_.end()) return it->second;
  // Stands in while the clip path compiles. One whose own clip-path leads back to it finds this
  // null and gets no further clip, instead of recursing without end.
  clips_[e] = nullptr;
  if (depth_ >= kMaxCompileDepth) return nullptr;
  ++depth_;
  const clipDef* def = compileClip(*e);
  --depth_;
  clips_[e] = def;
  return def;
}

const clipDef* compiler::compileClip(const struct elem& clipElem) {
  const struct elem* e = &clipElem;
  clipDef def;
  if (const std::string* t = e->attr("transform")) def.m = vec::parseTransform(*t);
  if (const std::string* u = e->attr("clipPathUnits"))
    def.bbox = base::TrimASCIISpace(*u) == "objectBoundingBox";
  const style& st = domStyle(*e);
  for (const auto& kid : e->kids) {
    if (const node* n = clipKid(*kid, st, 0)) def.kids.push_back(n);
  }
  // May compile another clip path and add it to the tree, so def stays a local until it is
  // complete.
  def.clip = clipRef(st.clipPath);
  return &tree_->clips.emplace_back(std::move(def));
}

const node* compiler::clipKid(const struct elem& e, const style& parent, int depth) {
  if (budget_ <= 0 || depth >= 2) return nullptr;
  --budget_;
  std::unique_ptr<style> st(new style(computeStyle(e, parent, vw_, vh_)));
  if (!st->display || !st->visible) return nullptr;
  node n;
  if (const std::string* t = e.attr("transform")) n.m = vec::parseTransform(*t);
  if (e.name == "use") {
    const struct elem* target = byID(hrefID(e));
    // Only a use that points straight at a shape contributes; one that names a group or another
    // use yields nothing.
    if (!target || !isShapeName(target->name)) return nullptr;
    const node* t = clipKid(*target, *st, depth + 1);
    if (!t) return nullptr;
    // The same order as in compileElem: the offset lies inside the element's transform.
    n.m = n.m.mul(vec::matrix::translate(length(e, "x", vw_, 0), length(e, "y", vh_, 0)));
    n.kids.push_back(t);
    return keep(std::move(n));
  }
  if (!isShapeName(e.name)) return nullptr;
  vec::path p = shapePath(e);
  if (p.empty()) return nullptr;
  struct shape& s = tree_->shapes.emplace_back();
  s.path = std::move(p);
  // Only the geometry and the clip rule matter here, so fill and stroke are left at their
  // defaults.
  s.evenOdd = st->clipEvenOdd;
  n.shape = &s;
  return keep(std::move(n));
}

const maskDef* compiler::maskRef(const std::string& id) {
  const struct elem* e = byID(id);
  if (!e || e->name != "mask") return nullptr;
  if (auto it = masks_.find(e); it != masks_.end()) return it->second;
  // Content of a mask goes through elem() and finish(), which may ask for this same mask again. It
  // then finds null and is left unmasked.
  masks_[e] = nullptr;
  if (depth_ >= kMaxCompileDepth) return nullptr;
  ++depth_;
  const maskDef* def = compileMask(*e);
  --depth_;
  masks_[e] = def;
  return def;
}

const maskDef* compiler::compileMask(const struct elem& maskElem) {
  const struct elem* e = &maskElem;
  maskDef def;
  if (const std::string* u = e->attr("maskUnits"))
    def.units = base::TrimASCIISpace(*u) != "userSpaceOnUse";
  if (const std::string* u = e->attr("maskContentUnits"))
    def.content = base::TrimASCIISpace(*u) == "objectBoundingBox";
  if (def.units) {
    // With a reference of 1 the region is in fractions of the box. The defaults reach a tenth
    // beyond each side: a box from 0 to 100 is covered from -10 to 110. The other branch takes the
    // same fractions of the viewport.
    def.region = {length(*e, "x", 1, -0.1), length(*e, "y", 1, -0.1), length(*e, "width", 1, 1.2),
                  length(*e, "height", 1, 1.2)};
  } else {
    def.region = {length(*e, "x", vw_, -0.1 * vw_), length(*e, "y", vh_, -0.1 * vh_),
                  length(*e, "width", vw_, 1.2 * vw_), length(*e, "height", vh_, 1.2 * vh_)};
  }
  const style& st = domStyle(*e);
  def.alpha = st.maskAlpha;
  for (const auto& kid : e->kids) {
    if (const node* n = elem(*kid, st)) def.kids.push_back(n);
  }
  return &tree_->masks.emplace_back(std::move(def));
}

const style& compiler::domStyle(const struct elem& e) {
  if (auto it = styles_.find(&e); it != styles_.end()) return it->second;
  // Top-down from the nearest ancestor with a cached style, without
  // recursing along the (up to 256 deep) ancestry.
  std::vector<const struct elem*> chain;
  const style* parent = &initialStyle();
  for (const struct elem* a = &e; a; a = a->parent) {
    if (auto it = styles_.find(a); it != styles_.end()) {
      parent = &it->second;
      break;
    }
    chain.push_back(a);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // chain runs from the element upwards, so the reverse walk has each parent's style ready
    // before its child's. An unordered_map keeps its elements in place when it grows, so parent
    // and the references callers hold stay valid.
    parent = &styles_.emplace(*it, computeStyle(**it, *parent, vw_, vh_)).first->second;
  }
  return *parent;
}

}  // namespace orvo::svg
