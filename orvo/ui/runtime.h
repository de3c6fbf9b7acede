#pragma once

// engine is the toolkit runtime of one window: it owns the element states
// (state.h) found again by id in every build pass, the build context with its
// node arena, and the frame loop that builds, lays out, commits, paints and
// presents. This header holds the engine's record; each part of the frame
// loop lives in its own file.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orvo/ui/context.h"
#include "orvo/ui/key.h"
#include "orvo/ui/layout_fit.h"
#include "orvo/ui/layout_hooks.h"
#include "orvo/ui/layout_scratch.h"
#include "orvo/ui/state.h"

namespace orvo::text {
class System;
}

namespace orvo::ui {

// Most cleared states kept for reuse.
inline constexpr size_t kMaxFreeStates = 256;

class engine {
 public:
  engine() : c(*this), owner(std::make_shared<elementOwner>(elementOwner{this, 0})) {}
  engine(const engine&) = delete;
  engine& operator=(const engine&) = delete;

  // --- Element states (state_lookup.cpp) ---

  // The state of id for the current pass, created (or reused from `free`)
  // when the id has none. duplicate is true when the id was already looked up
  // in this pass. The pointer stays valid until the state is pruned.
  std::pair<state*, bool> lookState(uint64_t id);
  // Drops st at once: removed from the map, its close functions handed to
  // closing, cleared and recycled. st is invalid afterwards.
  void dropState(state* st);
  // Drops every state not built in the final pass of the current frame,
  // unless the router keeps it (kept, followed through page ids).
  void prune();
  // Reports two elements of one pass sharing the keyed id, once per id.
  void duplicateKey(uint64_t id, const Key& key);

  // Close functions handed over by dropped states, waiting to be run by the
  // closing of element-local values.
  std::vector<closeFn>& pendingCloses() { return closeQueue_; }

  std::unordered_map<uint64_t, std::unique_ptr<state>> states;
  std::vector<std::unique_ptr<state>> free;  // at most kMaxFreeStates
  uint64_t frame = 0;  // advanced once per frame
  int pass = 0;        // 0, 1 or 2 within the frame
  std::unordered_set<uint64_t> kept;     // ids the in-window router keeps alive
  std::unordered_set<uint64_t> dupKeys;  // ids already reported as duplicated
  uint64_t epoch = 0;                    // pass generation

  context c;  // the build context and node arena
  // The owner of this engine's element handles (replaced at generation wrap).
  std::shared_ptr<elementOwner> owner;
  // States with value-input marks to clear at the next pass; typing ones
  // move to typedInputs.
  std::vector<state*> notices;
  std::vector<state*> typedInputs;

  // --- Layout (layout*.cpp, flex.cpp, grid.cpp) ---
  orvo::text::System* text = nullptr;  // null: the process's shared text system
  layoutHooks hooks;                   // neighbours' parts of the pass
  uint64_t laySeq = 0;                 // layoutBox calls, all frames
  uint64_t computed = 0;               // boxes computed rather than replayed
  uint64_t layouts = 0;                // layout passes
  uint64_t layGen = 0;                 // text generation of the last pass
  bool layGenOK = false;
  uint64_t gen = 0;                    // text generation, read every frame
  bool consumed = false;               // input consumed in this pass
  bool animating = false;              // ask for another frame
  bool late = false;                   // elements were created during layout
  float contentZoom = 0;               // 0 or 1: none
  std::unique_ptr<fitter> fit;         // windows sized by their content
  std::vector<revealAsk> revealIDs;
  flexScratch flex;
  gridScratch grid;

  // References to states that pruning must forget when it drops them.
  state* scrollDrag = nullptr;
  state* endedPress = nullptr;

 private:
  // Clears st (keeping its emptied text holder) and keeps it for reuse.
  void recycle(std::unique_ptr<state> st);
  bool keptAlive(const state& st) const;

  std::vector<closeFn> closeQueue_;
};

}  // namespace orvo::ui
