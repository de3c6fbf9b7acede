#pragma once

// Exits: an element that registered an Exit motion and that the view stops
// building leaves as a ghost, a deep copy of its subtree as last laid out,
// owned by its transition record and attached to its former parent in every
// frame until the exit motion has run. Ghosts are laid out and painted like
// elements, out of their siblings' flow, without input or observe callbacks,
// before their live siblings. A parent sets the exit motion of its leaving
// children with ChildExit.
//
// Element-local values of a leaving element stay open while its ghost is
// shown: pruning hands their close functions to the record (holdCloses),
// which passes them on when the ghost goes.
//
// Thread contract: main (UI) thread only, inside the layout step.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/ui/motion/transition.h"

namespace orvo::ui {

// The nodes and states of a ghost, and the close functions of the
// element-local values its element left open.
struct ghostCopy {
  node* root = nullptr;
  std::vector<std::unique_ptr<node>> nodes;
  std::vector<std::unique_ptr<state>> states;
  std::vector<std::function<base::Error()>> closes;

  ghostCopy();
  ~ghostCopy();
};

// Registers, for this pass, the motion with which n's children leave; a
// second call for n replaces it.
void registerChildExit(node& n, const Motion& m);
// The exit's timing of a record.
Animation exitAnimation(const transition& r);
// The exits of the layout step: starts the exits of elements that were not
// built, attaches and moves the running ghosts, drops the finished ones.
void animateExits(engine& rt, node& root, base::TimePoint now, bool reduce, bool instant);
// A deep copy of n's subtree (its own ghosts left out) into g; the copy's
// root.
node* ghostOf(ghostCopy& g, const node& n);
// Every node of the tree under root by id, in the engine's reused map.
std::unordered_map<uint64_t, node*>& elementsByID(engine& rt, node& root);
// Drops the record of id, handing its ghost's held close functions to the
// engine.
void dropTransition(engine& rt, uint64_t id);
// The frame steps: pruning offers a dropped state's close functions; on
// close every held one goes to the engine's pending closes.
void holdCloses(engine& rt, state& st);
void releaseCloses(engine& rt);

}  // namespace orvo::ui
