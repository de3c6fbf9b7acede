#pragma once

// Layout transitions: an element registered with Transition in a build
// does not jump to its new laid-out box but glides there. After the root's
// layout and before placement, animateLayout compares every registered
// element's box with the one it had in the previous frame and moves the
// element with animated channels (position, width, height, and for an
// element that appears an enter motion of offset, fade, scale, rotation,
// blur or collapse). The same per-element record carries the element's exit
// (exit.cpp) and its colour and shadow fades (color_transition.cpp).
//
//   Element::of(card).Transition({.Enter = Motion{.Y = 8}, .Exit = Motion{}});
//
// A record lives in the engine's transitionSet, keyed by element id, while
// the element registers in every frame or its exit still runs; an element
// that misses a frame starts fresh.
//
// Thread contract: main (UI) thread only, inside the frame.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "orvo/ui/core/key.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

class context;
class engine;
struct layoutHooks;
struct node;
struct shadow;
struct state;

// The offset state an element enters from or exits towards. Opacity is the
// opacity at the far end (so the zero Motion fades fully); Scale 0 means 1.
struct Motion {
  float X = 0, Y = 0;                // points
  float XPercent = 0, YPercent = 0;  // of the element's width and height
  float Opacity = 0;                 // clamped to 0..1
  bool Collapse = false;             // the width in a row, else the height, goes to 0
  float Scale = 0;
  float Rotate = 0;   // degrees
  float Blur = 0;     // points; negative counts as 0
  bool Flip = false;  // mirrors along the axes an anchored placement flipped
};

// What a layout transition animates and how. The zero value animates
// position, size, colours and shadows over 200 ms on EaseOut.
struct ElementTransition {
  base::Duration Duration{};  // 0: 200 ms; negative: jump
  Easing Ease = nullptr;      // none: EaseOut
  // When given, replaces Duration and Ease entirely.
  std::optional<ui::Animation> Animation;
  base::Duration ExitDuration{};
  Easing ExitEase = nullptr;
  // Without any of these six, everything animates.
  bool Position = false, Size = false, Colors = false, Shadows = false, Width = false,
       Height = false;
  std::optional<Motion> Enter;  // entering under a parent that already existed
  std::optional<Motion> Exit;   // leaving when the view stops building it
  bool AfterExits = false;      // entering waits for the parent's exits to end
  Key Match;                    // the shared-element match key; none when unset
  bool Fly = false;             // with Fly on both sides the flight is lifted (match.h)
  bool ScaleContent = false;    // a size change scales the content, laid out once
};

// A box of a transition: parent-relative x, y, w, h and the visual fields.
struct tbox {
  float x = 0, y = 0, w = 0, h = 0;
  float alpha = 1, scale = 1, rot = 0, blur = 0;

  float& operator[](size_t i) { return (&x)[i]; }
  float operator[](size_t i) const { return (&x)[i]; }
  // The scale and rotation as a transform; none at scale 1, rotation 0.
  std::optional<Transform> turn() const;
};

// Channel groups, one bit each.
inline constexpr uint8_t kGroupPosition = 1;
inline constexpr uint8_t kGroupWidth = 2;
inline constexpr uint8_t kGroupHeight = 4;
inline constexpr uint8_t kGroupFade = 8;
inline constexpr uint8_t kGroupTransform = 16;
inline constexpr uint8_t kGroupsAll = 31;

struct ghostCopy;
struct matchRec;

// The record of one element id.
struct transition {
  transition();
  ~transition();
  transition(const transition&) = delete;
  transition& operator=(const transition&) = delete;

  ElementTransition t;
  uint64_t built = 0;  // frame of the latest registration
  uint64_t laid = 0;   // frame in which the box was last taken
  node* elem = nullptr;
  uint64_t parent = 0;  // id of the parent at the latest registration
  tbox target, next, shown;
  std::array<channel, 8> ch;
  uint8_t moving = 0;  // groups whose channels run
  bool fresh = false;
  bool held = false;     // waits for the parent's exits
  bool focus = false;    // had focus when it was hidden for waiting
  uint8_t collapse = 0;  // 1 the width collapses, 2 the height

  // Colour and shadow fades (color_transition.cpp): (background, border).
  std::array<Color, 2> colorTarget, colorFrom, colorShown;
  channel colorK;
  bool colorMoving = false, colorSet = false;
  uint64_t colorFrame = 0;
  std::vector<shadow> shadowTarget, shadowFrom, shadowShown;
  channel shadowK;
  bool shadowMoving = false, shadowSet = false;
  uint64_t shadowFrame = 0;

  // The exit (exit.cpp): the ghost while the element leaves, the box shown
  // in its last frame, its own opacity and blur without the transition's,
  // the ghost's base transform and its place among its old siblings.
  std::unique_ptr<ghostCopy> ghost;
  tbox gone;
  float opacity = 1, blur = 0;
  Transform turn;
  int index = 0;

  bool matching = false;      // a shared-element flight runs
  matchRec* match = nullptr;  // the record of its match key, as last looked up

  // The animation of layout changes and enters, and the length they take.
  ui::Animation animation() const;
  base::Duration duration() const;
  // The selection mask: 31 without any choice flag.
  uint8_t selection() const;
  void headWith(uint8_t groups, const ui::Animation& a, const tbox& box, base::TimePoint now);
  void head(uint8_t groups, base::TimePoint now, const tbox& box);
  // Carries running layout channels not in skip along with a layout change.
  void follow(uint8_t skip, const tbox& box);
  // Steps the running groups to now; the current box.
  tbox sample(base::TimePoint now, const tbox& box);
  // All channels at rest at box; nothing moving or collapsing.
  void rest(const tbox& box, base::TimePoint now);
};

// One registration of a build pass.
struct transitionUse {
  node* e = nullptr;
  ElementTransition t;
  transition* r = nullptr;
};

// A ChildExit of the pass: the motion with which e's children leave.
struct childExit {
  node* e = nullptr;
  Motion m;
};

// An exit handled in the current step.
struct exitEntry {
  uint64_t id = 0;
  transition* r = nullptr;
  node* p = nullptr;  // the parent in the current tree
};

// The engine's records and the reused lists of the layout step.
struct transitionSet {
  std::unordered_map<uint64_t, std::unique_ptr<transition>> trans;
  std::vector<transitionUse> uses;  // of the pass with epoch usesEpoch
  uint64_t usesEpoch = 0;
  std::vector<transitionUse> sortedUses;
  std::vector<int> depthStarts;
  std::vector<transitionUse> holding;
  float laidW = -1, laidH = -1;       // the window size of the previous step
  std::vector<childExit> childExits;  // of the pass with epoch usesEpoch
  std::vector<exitEntry> going;
  std::unordered_map<uint64_t, node*> byID;  // the current tree, when some record exits
};

// The engine's transition records, made on first use, with the lists of
// registrations emptied when a new pass has begun since they were filled.
transitionSet& passTransitions(engine& rt);

// Registers n for this frame (Transition of Element).
void registerTransition(node& n, const ElementTransition& t);
// Whether anything of n animates in this frame.
bool transitioning(const node& n);
// The layout step; installed as the `animateLayout` layout hook.
void animateLayout(engine& rt, node& root, float w, float h);
// The collapse axis of a child of parent: 1 (width) in a row that is no
// list and no grid, else 2 (height).
uint8_t collapseAxis(const node* parent);
// The box an enter starts from, or an exit heads to: box moved by the
// motion m (only faded and blurred under reduce), collapsed on axis.
tbox motionBox(const tbox& box, const Motion& m, uint8_t axis, bool reduce);
// m mirrored along the axes on which n's anchored placement flipped.
Motion mirrored(const Motion& m, const node& n);
// Installs the layout step in hooks.
void installTransitions(layoutHooks& hooks);
// The record of n when it registered in this frame as this very node.
transition* currentTransition(engine& rt, const node& n);
// The registrations of the pass sorted by depth, parents first, equal
// depths in registration order; in the set's reused list.
std::vector<transitionUse>& byDepth(transitionSet& set);
// Puts an already placed element at a window box: laid out again and
// placed when its size differs, else its placed subtree moved.
void showAt(node& n, float x, float y, float w, float h);

}  // namespace orvo::ui
