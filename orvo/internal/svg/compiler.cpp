/*
 * Compiles elements top-down into nodes owned by the render tree, deriving each style from the
 * parent's. doc() fixes the page size and the first viewport, then compiles the root's children
 * through group() and elem(). compileElem() spends the budget and branches to containers, nested
 * viewports, uses or shapes; finish() then fills in what depends on the finished content. A null
 * node means there is nothing to draw, and callers leave it out. vw_ and vh_ hold the viewport
 * that lengths are measured against, so they must be right before any style or length is read.
 */
#include "orvo/internal/svg/compiler.h"

#include <algorithm>
#include <array>

#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/text.h"
#include "orvo/internal/vec/transform_list.h"

namespace orvo::svg {

bool isShapeName(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kShapes = {
      "path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
  return std::find(kShapes.begin(), kShapes.end(), name) != kShapes.end();
}

namespace {

bool isCompiledName(std::string_view name) {
  // Elements such as defs, symbol, clipPath and mask are not listed, so their subtrees are dropped
  // where they stand and take effect only when something refers to them.
  return name == "g" || name == "a" || name == "svg" || name == "use" || name == "switch" ||
         isShapeName(name);
}

// Counts one level of nested compilation for as long as it lives.
class depthScope {
 public:
  explicit depthScope(int* depth) : depth_(depth) { ++*depth_; }
  ~depthScope() { --*depth_; }
  depthScope(const depthScope&) = delete;
  depthScope& operator=(const depthScope&) = delete;

 private:
  int* depth_;
};

// Restores the viewport in force on every way out of a nested viewport.
class viewportScope {
 public:
  viewportScope(double* vw, double* vh) : vw_(vw), vh_(vh), savedW_(*vw), savedH_(*vh) {}
  ~viewportScope() {
    *vw_ = savedW_;
    *vh_ = savedH_;
  }
  viewportScope(const viewportScope&) = delete;
  viewportScope& operator=(const viewportScope&) = delete;

 private:
  double* vw_;
  double* vh_;
  double savedW_;
  double savedH_;
};

}  // namespace

std::string hrefID(const elem& e) {
  const std::string* href = e.attr("href");
  if (!href) return {};
  std::string_view h = base::TrimASCIISpace(*href);
  // Only references within the document count: "other.svg#a" gives an empty id, for which byID
  // returns null.
  if (!h.starts_with('#')) return {};
  return std::string(h.substr(1));
}

std::optional<double> absLength(std::string_view text) {
  // parseLength below gets a reference of 0, so a percentage has nothing real to be measured
  // against and must be sorted out first.
  if (base::TrimASCIISpace(text).ends_with('%')) return std::nullopt;
  return parseLength(text, 0);
}

compiler::compiler(const struct elem& root) : root_(root), tree_(std::make_shared<renderTree>()) {
  walk(root, [&](const struct elem& e) {
    const std::string* id = e.attr("id");
    // emplace leaves an existing entry alone, so of several elements with one id the first in walk
    // order wins. The keys are views of the attribute strings, so the element tree must stay alive
    // and unchanged while the compiler is used.
    if (id && !id->empty()) ids_.emplace(*id, &e);
  });
}

const struct elem* compiler::byID(std::string_view id) const {
  if (id.empty()) return nullptr;
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}

const node* compiler::keep(node&& n) {
  // Callers hold the returned address while further nodes are added, so the container must not
  // move its elements when it grows at the end.
  tree_->nodes.push_back(std::move(n));
  return &tree_->nodes.back();
}

// The reference for percentages that belong to neither axis, such as a circle's r. A viewport of
// 300 by 400 gives sqrt(125000), about 353.6.
double compiler::diag() const { return std::sqrt((vw_ * vw_ + vh_ * vh_) / 2); }

compiled compiler::doc() {
  compiled out;
  out.tree = tree_;
  std::optional<vec::box> vb;
  if (const std::string* v = root_.attr("viewBox")) vb = parseViewBox(*v);
  std::optional<double> width, height;
  if (const std::string* v = root_.attr("width")) width = absLength(*v);
  if (const std::string* v = root_.attr("height")) height = absLength(*v);
  double w = 0, h = 0;
  // One known side takes the other from the viewBox ratio: width 200 with a viewBox of 100 by 50
  // gives a height of 200 * 50 / 100 = 100. Without a viewBox, a missing side is 300 or 150.
  if (width && height) {
    w = *width;
    h = *height;
  } else if (width && vb) {
    w = *width;
    h = *width * vb->h / vb->w;
  } else if (height && vb) {
    w = *height * vb->w / vb->h;
    h = *height;
  } else if (vb) {
    w = vb->w;
    h = vb->h;
  } else {
    w = width ? *width : 300;
    h = height ? *height : 150;
  }
  out.view = vb ? *vb : vec::box{0, 0, w, h};
  // Set before the first computeStyle, which takes the viewport. Percentages refer to the viewBox
  // size, not to the size of the page.
  vw_ = out.view.w;
  vh_ = out.view.h;
  if (const std::string* v = root_.attr("preserveAspectRatio")) out.par = parseAspect(*v);
  out.w = std::max(w, 0.0);
  out.h = std::max(h, 0.0);
  style st = computeStyle(root_, initialStyle(), vw_, vh_);
  if (st.display) {
    node root;
    // The root skips compileElem, which would open a nested viewport for an svg element. It is
    // also kept when it has no children, unlike a container further down.
    group(root, root_, st);
    finish(root, st);
    out.root = keep(std::move(root));
  }
  // Read last, because paint() and stops() set current_ while the content above compiles.
  out.current = current_;
  return out;
}

const node* compiler::elem(const struct elem& e, const style& parent) {
  if (depth_ >= kMaxCompileDepth) return nullptr;
  depthScope scope(&depth_);
  return compileElem(e, parent);
}

const node* compiler::compileElem(const struct elem& e, const style& parent) {
  if (!isCompiledName(e.name)) return nullptr;
  if (budget_ <= 0) return nullptr;
  // Charged before the style is known, so elements that turn out not to be displayed count too.
  --budget_;
  // The style and the node live on the heap: this frame recurses once per
  // level of content, and the stack of a secondary thread may be small.
  std::unique_ptr<style> st(new style(computeStyle(e, parent, vw_, vh_)));
  if (!st->display) return nullptr;
  auto n = std::make_unique<node>();
  if (e.name == "g" || e.name == "a") {
    group(*n, e, *st);
  } else if (e.name == "svg") {
    double x = length(e, "x", vw_, 0);
    double y = length(e, "y", vh_, 0);
    double w = length(e, "width", vw_, vw_);
    double h = length(e, "height", vh_, vh_);
    // Negated tests also refuse NaN. A missing width or height has already become the whole
    // viewport in force.
    if (!(w > 0) || !(h > 0)) return nullptr;
    if (const node* inner = viewport(e, *st, x, y, w, h)) n->kids.push_back(inner);
  } else if (e.name == "use") {
    if (!use(*n, e, *st)) return nullptr;
  } else if (e.name == "switch") {
    for (const auto& kid : e.kids) {
      const std::string* required = kid->attr("requiredExtensions");
      if ((required && !required->empty()) || kid->name == "title" || kid->name == "desc" ||
          kid->name == "metadata") {
        continue;
      }
      if (const node* chosen = elem(*kid, *st)) n->kids.push_back(chosen);
      // The first child that is not skipped is the choice. The loop ends here even if that child
      // compiled to nothing, so a later one never takes its place.
      break;
    }
  } else {
    // Visibility is tested for shapes only, since a hidden container may hold children that are
    // visible again.
    if (!st->visible) return nullptr;
    n->shape = shapeOf(e, *st);
    if (!n->shape) return nullptr;
  }
  if (!n->shape && n->kids.empty()) return nullptr;
  // For a use element n->m already holds the x and y offset. The element's own transform goes to
  // its left, so the offset is applied inside it.
  if (const std::string* t = e.attr("transform")) n->m = vec::parseTransform(*t).mul(n->m);
  finish(*n, *st);
  return keep(std::move(*n));
}

const shape* compiler::shapeOf(const struct elem& e, const style& st) {
  vec::path p = shapePath(e);
  if (p.empty()) return nullptr;
  struct shape& s = tree_->shapes.emplace_back();
  s.path = std::move(p);
  // paint() may add gradients to the tree but no shapes, so s is not disturbed while it is being
  // filled.
  s.fill = paint(st.fill, st);
  s.stroke = paint(st.stroke, st);
  s.fillOpacity = st.fillOpacity;
  s.strokeOpacity = st.strokeOpacity;
  s.evenOdd = st.fillEvenOdd;
  s.width = st.strokeWidth;
  s.miter = st.miterLimit;
  s.cap = st.cap;
  s.join = st.join;
  s.dashes = st.dashes;
  s.dashOffset = st.dashOffset;
  s.strokeFirst = st.strokeFirst;
  keepOutline(s);
  return &s;
}

void compiler::keepOutline(struct shape& s) {
  if (s.stroke.kind == PaintKind::kNone || !(s.width > 0) || !s.dashes.empty()) return;
  // Curves flatten by how large they are drawn, round parts by the
  // tolerance of the scale: either makes the outline depend on the draw.
  if (s.join == vec::Join::kRound || s.cap == vec::Cap::kRound) return;
  if (std::find(s.path.ops.begin(), s.path.ops.end(), vec::PathOp::kCubic) != s.path.ops.end()) {
    return;
  }
  // Every point of the path makes at most sixteen of the outline (a
  // segment's four, a join's four and, at a subpath's ends, a square cap's
  // four): the budget is taken by that bound, so that what draws keep stays
  // within it.
  int64_t most = 16 * static_cast<int64_t>(s.path.pts.size());
  if (most > outlinePointsLeft_) return;
  outlinePointsLeft_ -= most;
  s.keepsOutline = true;
}

void compiler::group(node& n, const struct elem& e, const style& st) {
  for (const auto& kid : e.kids) {
    if (const node* k = elem(*kid, st)) n.kids.push_back(k);
  }
}

void compiler::finish(node& n, const style& st) {
  n.opacity = st.opacity;
  // A clip path or mask may be compiled right here, on its first reference, and then sees the
  // viewport in force at this node. An id that names no clip path or mask leaves the pointer null.
  n.clip = clipRef(st.clipPath);
  n.mask = maskRef(st.mask);
  if (n.shape) {
    if (std::optional<vec::box> b = n.shape->path.bounds()) {
      n.bbox = *b;
      n.hasBox = true;
    }
    n.single = n.shape->fill.kind == PaintKind::kNone || n.shape->stroke.kind == PaintKind::kNone;
  } else {
    for (const node* k : n.kids) {
      if (!k->hasBox) continue;
      // A kid's box is in the kid's own coordinates, so its matrix is applied before the union: a
      // box from 0 to 10 moved by 5 counts as 5 to 15. Kids without a box are passed over, so that
      // an unset one is not joined.
      vec::box b = k->bbox.transform(k->m);
      n.bbox = n.hasBox ? n.bbox.unionWith(b) : b;
      n.hasBox = true;
    }
    // Reads flat from the kids, so they must have been through finish() first. Two or more kids
    // are never single, but a clip or mask still makes the node flat.
    n.single = n.kids.empty() || (n.kids.size() == 1 && n.kids[0]->flat);
  }
  n.flat = n.single || n.clip || n.mask;
}

const node* compiler::viewport(const struct elem& e, const style& st, double x, double y, double w,
                               double h) {
  viewportScope scope(&vw_, &vh_);
  auto inner = std::make_unique<node>();
  std::optional<vec::box> vb;
  if (const std::string* v = e.attr("viewBox")) vb = parseViewBox(*v);
  if (vb) {
    aspect par;
    if (const std::string* v = e.attr("preserveAspectRatio")) par = parseAspect(*v);
    // The inner node maps viewBox units to the rectangle; the outer one places and clips it. With
    // a viewBox of 100 by 50 shown at 200 by 100, a child's width of "50%" is 50 units and is
    // drawn 100 wide.
    inner->m = viewBoxTransform(par, *vb, w, h);
    vw_ = vb->w;
    vh_ = vb->h;
  } else {
    vw_ = w;
    vh_ = h;
  }
  group(*inner, e, st);
  if (inner->kids.empty()) return nullptr;
  // Initial values keep opacity, clip and mask neutral on both nodes. For a nested svg,
  // compileElem applies the element's own to the node around them.
  const style& base = initialStyle();
  finish(*inner, base);
  node outer;
  outer.m = vec::matrix::translate(x, y);
  outer.kids.push_back(keep(std::move(*inner)));
  finish(outer, base);

  struct shape& box = tree_->shapes.emplace_back();
  box.path.rect(0, 0, w, h, 0, 0);
  node boxNode;
  boxNode.shape = &box;
  clipDef& clip = tree_->clips.emplace_back();
  clip.kids.push_back(keep(std::move(boxNode)));
  // Must follow finish(), which assigns clip itself. finish() also worked out flat without this
  // clip, hence the next line.
  outer.clip = &clip;
  outer.flat = true;
  return keep(std::move(outer));
}

bool compiler::use(node& n, const struct elem& e, const style& st) {
  const struct elem* target = byID(hrefID(e));
  if (!target) return false;
  // Stops loops through several uses: if a holds a use of b and b holds a use of a, the second
  // arrival at a finds it on the stack. The walk up the parents below catches a use that sits
  // inside its own target.
  if (std::find(using_.begin(), using_.end(), target) != using_.end()) return false;
  for (const struct elem* a = &e; a; a = a->parent) {
    if (a == target) return false;
  }
  using_.push_back(target);
  struct popper {
    std::vector<const struct elem*>& stack;
    ~popper() { stack.pop_back(); }
  } pop{using_};
  double x = length(e, "x", vw_, 0);
  double y = length(e, "y", vh_, 0);
  if (target->name == "symbol") {
    // elem() would refuse the name symbol, so its style is computed here and its content compiled
    // as a viewport.
    std::unique_ptr<style> symbolStyle(new style(computeStyle(*target, st, vw_, vh_)));
    if (!symbolStyle->display) return false;
    double w = length(e, "width", vw_, vw_);
    double h = length(e, "height", vh_, vh_);
    if (!(w > 0) || !(h > 0)) return false;
    const node* v = viewport(*target, *symbolStyle, x, y, w, h);
    if (!v) return false;
    n.kids.push_back(v);
    return true;
  }
  // The target inherits from the use element, not from the place where it is defined, so it is
  // compiled anew for each use.
  const node* t = elem(*target, st);
  if (!t) return false;
  n.m = vec::matrix::translate(x, y);
  n.kids.push_back(t);
  return true;
}

}  // namespace orvo::svg
