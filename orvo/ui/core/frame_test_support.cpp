/*
 * Stacks elements into window-space boxes and turns visible backgrounds into fill operations, so
 * tests can compare plain numbers. testRuntime puts both functions into a new engine's steps and
 * leaves the other steps as they were.
 */
#include "orvo/ui/core/frame_test_support.h"

#include <utility>

namespace orvo::ui::frametest {
namespace {

// A length whose unit is not 1 counts as unset and takes the caller's fallback.
float points(const length& l, float otherwise) { return l.u == 1 ? l.v : otherwise; }

// Lays n's subtree out for a box of width w with n placed already; returns
// n's height. Boxes are in window space, as the real layout places them.
float stack(node* n, float w) {
  n->w = w;
  // Sides are indexed top, right, bottom, left.
  float innerW = w - n->pad[1] - n->pad[3] - n->border[1] - n->border[3];
  float y = n->y + n->pad[0] + n->border[0];
  for (node* child = n->first; child != nullptr; child = child->next) {
    if (child->hidden) continue;
    float childW = points(child->width, innerW);
    if ((child->flags & kFlagAbsolute) != 0) {
      child->x = n->x + points(child->extra().inset[3], 0);
      child->y = n->y + points(child->extra().inset[0], 0);
      stack(child, childW);
      // An absolute child does not advance y, so it neither moves its siblings nor adds to the
      // parent's height.
      continue;
    }
    child->x = n->x + n->pad[3] + n->border[3];
    child->y = y;
    y += stack(child, childW);
  }
  // y already includes the top edge and the children: with padding 5 and two children of 20, 45 +
  // 5 gives 50.
  n->h = points(n->height, y - n->y + n->pad[2] + n->border[2]);
  return n->h;
}

void paintTree(engine& rt, const node* n, float scale) {
  // Hidden drops the whole subtree; invisible below drops only the element's own fill.
  if (n->hidden) return;
  if ((n->flags & kFlagInvisible) == 0 && n->bg.A != 0) {
    scene::Op op;
    op.Kind = scene::OpKind::kFill;
    op.Rect = {n->x * scale, n->y * scale, n->w * scale, n->h * scale};
    op.Transform = n->world.Pixels(scale);
    op.Color = n->bg.scene();
    rt.scene.Ops.push_back(op);
  }
  for (const node* child = n->first; child != nullptr; child = child->next)
    paintTree(rt, child, scale);
}

}  // namespace

void recordingHost::present(const scene::Scene& displayList) {
  presents++;
  lastOps = displayList.Ops.size();
  lastScene = displayList;
}

void stackLayout(node* root, float w, float h) {
  if (root == nullptr) return;
  root->x = 0;
  root->y = 0;
  stack(root, w);
  // The root fills the window whatever its stacked height.
  root->h = h;
}

void backgroundPaint(engine& rt, node* root, float w, float h, float scale) {
  rt.scene.Reset(static_cast<int64_t>(w * scale), static_cast<int64_t>(h * scale), scene::Color{});
  if (root != nullptr) paintTree(rt, root, scale);
}

std::unique_ptr<engine> testRuntime(viewFn view, recordingHost& host) {
  std::unique_ptr<engine> rt = newRuntime(std::move(view), &host);
  rt->steps.layoutTree = &stackLayout;
  rt->steps.paint = &backgroundPaint;
  return rt;
}

}  // namespace orvo::ui::frametest
