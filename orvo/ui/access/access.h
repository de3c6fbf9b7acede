#pragma once

// The window's element tree as assistive technology sees it. Once the
// platform asked for accessibility (surface event 22), every frame mirrors
// the committed elements into one platform AccessTree and hands it to the
// host: which elements are exposed and with what role, name, value, states
// and actions; which element has focus; what a modal layer hides; and what
// live regions and alerts have to say. Requests coming back from the
// assistive client (surface event 23) press, focus, step, edit, show and
// select through the same paths that keyboard and pointer take.
//
//   rt.routeEvent({.Kind = platform::EventAccessibilityOn});  // from now on
//   // ... every frame after the cursor update: accessFrame(rt)
//
// The tree is rebuilt completely each frame; its node list starts at the
// previous tree's size and the live-region sets are swapped, not remade.
//
// Thread contract: main (UI) thread only, like the engine.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "orvo/internal/platform/access.h"
#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct node;
struct state;

// A set of node ids in one flat table, so that emptying and refilling it
// every frame allocates nothing once it has grown to the window's size.
class idSet {
 public:
  void clear();
  bool contains(uint64_t id) const;
  void insert(uint64_t id);
  size_t size() const { return count_; }

 private:
  size_t slot(uint64_t id) const;
  void grow();

  std::vector<uint64_t> slots_;  // 0 marks a free slot; id 0 is kept aside
  size_t count_ = 0;
  bool zero_ = false;
};

// What the live regions saw in the previous tree: the ids of the nodes in a
// log region and the alert texts; the spare sets are the next tree's,
// emptied and kept for their storage.
struct accessLive {
  idSet seen, spareSeen;
  std::unordered_set<std::string> alerts, spareAlerts;
};

// The platform role of an element and whether it is exposed at all.
struct accessRoleOf {
  platform::AccessRole role;
  bool exposed = false;
};
accessRoleOf accessRole(const node& n);

// The text of n's descendants as a name: labels of labelled children, the
// text of text children, joined with single spaces.
std::string innerText(const node& n);

// Surface event 22: accessibility is on from now on; the first tree goes to
// the host at once and announces nothing.
void accessibilityOn(engine& rt);
// The frame loop's step while accessibility is on: builds the tree, runs
// the live regions with announcing and hands the tree to the host.
void accessFrame(engine& rt);
// Builds the window's tree into tree (whose storage is reused) and runs the
// live regions; announce says whether new content is spoken.
void buildAccessTree(engine& rt, platform::AccessTree& tree, bool announce);
// Decides what the tree's logs and alerts say, against what the previous
// tree held, and remembers this tree for the next one.
void liveRegions(platform::AccessTree& tree, accessLive& live, bool announce);

// Surface event 23: carries out one request of an assistive client.
void accessAction(engine& rt, const platform::SurfaceEvent& ev);

// Focuses the element of st when it can take focus and does not ignore
// input: the caret blink restarts when focus changes, focus shows, and the
// element is scrolled into view.
void accessFocus(engine& rt, state& st);

}  // namespace orvo::ui
