#include "orvo/ui/motion/pose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/error.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/draggable.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/paint/opacity_group.h"

namespace orvo::ui {
namespace {

constexpr size_t kFade = 4;

// The seven targets in channel order, Scale 0 read as 1 and Fade clamped.
std::array<float, 7> targets(const Pose& p) {
  return {
      p.X,        p.Y,       p.Scale == 0 ? 1 : p.Scale, p.Rotate, std::clamp(p.Fade, 0.0f, 1.0f),
      p.XPercent, p.YPercent};
}

bool anyRunning(const poseRec& r) { return std::any_of(r.ch.begin(), r.ch.end(), running); }

// Computes the pose matrix and fade of n from its record at now.
void showPose(engine& rt, node& n, poseRec& r) {
  base::TimePoint now = rt.c.now;
  std::array<float, 7> v{};
  for (size_t i = 0; i < r.ch.size(); i++) {
    if (running(r.ch[i])) advance(r.ch[i], now);
    v[i] = static_cast<float>(r.ch[i].value);
  }
  // A draggable is drawn moved by its shown offset on top of its pose.
  bool dragMoving = false;
  scene::Vec2 dragged =
      n.st != nullptr ? draggableShown(rt, *n.st, now, &dragMoving) : scene::Vec2{};
  float tx = v[0] + v[5] / 100 * n.w + dragged.X;
  float ty = v[1] + v[6] / 100 * n.h + dragged.Y;
  float scale = v[2];
  float rotate = v[3];
  scene::Affine m;
  if (tx != 0 || ty != 0 || scale != 1 || rotate != 0) {
    m = scene::Translation(tx, ty);
    if (rotate != 0) m = m.Mul(scene::Rotation(rotate));
    if (scale != 1) m = m.Mul(scene::Scaling(scale, scale));
  }
  float fade = std::clamp(v[kFade], 0.0f, 1.0f);
  // A pose at rest leaves the rarely set fields alone when nothing else
  // wrote them: their defaults are that pose.
  if (m.Set || fade != 0 || n.rareSet) {
    nodeRare& rare = n.more();
    rare.poseM = m;
    rare.poseFade = fade;
  }
  if (anyRunning(r) || dragMoving) {
    rt.repainting = true;
    rt.repaintFull = true;
    rt.untracked = true;
  }
}

// Recomputes the world transforms of n's subtree from its parent's.
void updateWorld(engine& rt, node& n) {
  scene::Affine local;
  if (rt.steps.transformAt != nullptr) local = rt.steps.transformAt(n, n.x, n.y);
  bool fromParent = n.parent != nullptr && n.id != kOverlayId;
  n.world = fromParent ? n.parent->world.Mul(local) : local;
  if (n.st != nullptr) n.st->world = n.world;
  for (node* child = n.first; child != nullptr; child = child->next) updateWorld(rt, *child);
}

// Whether an ancestor of n up to the root of its layer was reposed too (its
// subtree update covers n).
bool underReposed(const node& n) {
  for (const node* a = n.parent; a != nullptr; a = a->parent) {
    if (a->reposed) return true;
    if (a->id == kOverlayId) return false;
  }
  return false;
}

}  // namespace

void setPose(node& n, const Pose& pose, const Animation& a) {
  for (float v : targets(pose))
    if (!(std::abs(v) <= std::numeric_limits<float>::max()))
      base::Fatal("ui: transform values must be finite");
  checkAnimationArgs(a);
  n.more().pose = pose;
  n.more().poseAnim = a;
  n.poseSet = true;
  linkGroups();
}

void samplePose(engine& rt, node& n) {
  if (n.st == nullptr) return;
  state& st = *n.st;
  base::TimePoint now = rt.c.now;
  std::array<float, 7> want = targets(n.rare().pose);
  if (st.pose == nullptr || st.pose->frame + 1 < rt.frame) {
    // A new pose, or one whose element missed a frame, shows its target.
    st.pose = std::make_unique<poseRec>();
    for (size_t i = 0; i < want.size(); i++) st.pose->ch[i] = restingChannel(want[i], now);
  }
  poseRec& r = *st.pose;
  r.frame = rt.frame;
  bool instant = rt.frame != 0 && rt.instantFrame == rt.frame;
  bool reduced = rt.preferences().ReduceMotion;
  for (size_t i = 0; i < want.size(); i++) {
    // Under reduced motion the fade still animates.
    if (instant || (reduced && i != kFade)) {
      restAt(r.ch[i], want[i], now);
      continue;
    }
    headFor(r.ch[i], n.rare().poseAnim, now, want[i]);
  }
  rt.posed.push_back(&n);
  showPose(rt, n, r);
}

void repose(engine& rt) {
  for (node* n : rt.posed) {
    n->reposed = false;
    if (n->st == nullptr || n->st->pose == nullptr) continue;
    if (!anyRunning(*n->st->pose) && !draggableRuns(rt, *n->st)) continue;
    showPose(rt, *n, *n->st->pose);
    n->reposed = true;
    rt.inkStale = true;
  }
  for (node* n : rt.posed)
    if (n->reposed && !underReposed(*n)) updateWorld(rt, *n);
}

}  // namespace orvo::ui
