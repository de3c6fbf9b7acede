#pragma once

// Poses: a purely visual offset of an element (a translation in points and
// in percent of its own size, a uniform scale, a rotation and a fade),
// animated towards the pose the view asks for with AnimatePose. Layout is
// not affected. The pose is sampled when the element is committed and
// folded into its world transform and opacity; while it still moves the
// engine asks for repaint-only frames, in which `repose` advances the
// channels and recomputes the world transforms of the moved subtrees
// without building the view again.
//
// A pose record lives in the element's state from the first commit with a
// pose; an element that missed a frame gets a fresh one that shows its
// target at once.
//
// Thread contract: main (UI) thread only.

#include <array>
#include <cstdint>

#include "orvo/ui/motion/motion.h"

namespace orvo::ui {

class engine;
struct node;

// All zero is the identity: a Scale of 0 reads as 1; Fade 1 is invisible.
struct Pose {
  float X = 0, Y = 0;  // points
  float Scale = 0;
  float Rotate = 0;                  // degrees
  float Fade = 0;                    // clamped to 0..1
  float XPercent = 0, YPercent = 0;  // of the element's own width and height
};

// The animated pose of an element (the state record's `pose`): channels in
// the order X, Y, Scale, Rotate, Fade, XPercent, YPercent.
struct poseRec {
  std::array<channel, 7> ch;
  uint64_t frame = 0;  // last frame in which it was sampled
};

// Stores the requested pose in n (AnimatePose); stops the program on values
// that are not finite and on bad animations.
void setPose(node& n, const Pose& pose, const Animation& a);
// At commit, for a node with a requested pose: heads the record's channels
// for the pose and shows it.
void samplePose(engine& rt, node& n);
// In a repaint-only frame: shows the moving poses again and recomputes the
// world transforms of the moved subtrees.
void repose(engine& rt);

}  // namespace orvo::ui
