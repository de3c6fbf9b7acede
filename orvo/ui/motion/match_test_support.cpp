/*
 * Rebuilds a small view from `pieces` in each frame and drives the real runtime by hand. A test
 * edits the pieces, calls frame, then reads the built nodes, the root's copies or the match
 * manager. Node pointers must be fetched again after each frame, because the build clears and
 * refills the map.
 */
#include "orvo/ui/motion/match_test_support.h"

#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {

// Overwrites Match and Fly and keeps the other options of t, so flying(7, {.ScaleContent = true})
// flies with scaled content.
ElementTransition flying(int k, ElementTransition t) {
  t.Match = Key(k);
  t.Fly = true;
  return t;
}

flightWindow::flightWindow() {
  sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  host.windowSize = {400, 300, 1};
  rt = newRuntime(
      [this](context& c) {
        built_.clear();
        c.root->bg = Color{};
        // Marks just the frame being built as instant; the next frame has another number and
        // animates again.
        if (disable) c.rt->instantFrame = c.rt->frame;
        node* parent = overlay ? c.overlayRoot() : c.root;
        c.Children(parent, [&] {
          for (const piece& p : pieces) build(c, p, true);
        });
      },
      &host);
  rt->text = sys.get();
  rt->clock = &clock;
  rt->prefsKnown = true;
}

// Closes the runtime while the host, clock and text system it points to are still alive, since
// members are destroyed after this body.
flightWindow::~flightWindow() { rt->close(); }

node* flightWindow::build(context& c, const piece& p, bool placed) {
  // The key applies to the element created next, so it has to come first.
  c.setNextKey(Key(p.key));
  node* n = c.newElement(p.text.empty() ? Kind::kBox : Kind::kText);
  if (placed) n->Absolute()->Left(p.x)->Top(p.y);
  n->Width(p.w)->Height(p.h)->Background(p.bg);
  if (p.radius > 0) n->Radius({p.radius});
  if (p.opacity) n->Opacity(*p.opacity);
  if (p.turn) n->Transform(*p.turn);
  if (p.cached) n->Cache();
  if (p.underline) n->Underline();
  if (!p.text.empty()) {
    n->text = p.text;
    n->TextColor(p.textColor);
    if (p.morph) n->ContentTransition({.Morph = true});
  }
  if (p.t) registerTransition(*n, *p.t);
  built_[p.key] = n;
  if (!p.children.empty()) {
    n->Column();
    c.Children(n, [&] {
      for (const piece& child : p.children) build(c, child, false);
    });
  }
  return n;
}

void flightWindow::frame(std::chrono::milliseconds after) {
  clock.Advance(after);
  rt->changed();
  rt->runFrame();
}

node* flightWindow::at(int key) const {
  auto found = built_.find(key);
  return found == built_.end() ? nullptr : found->second;
}

std::vector<node*> flightWindow::copies() const {
  std::vector<node*> out;
  for (node* c = rt->c.root->first; c != nullptr; c = c->next)
    if (c->ghostCopy) out.push_back(c);
  return out;
}

matches& flightWindow::manager() const { return static_cast<matches&>(*rt->matches); }

std::pair<float, float> flightWindow::drawn(const node& n) const {
  // Without a committed transform the layout position is already the drawn one.
  if (!n.world.Set) return {n.x, n.y};
  scene::Vec2 p = n.world.Point(n.x, n.y);
  return {p.X, p.Y};
}

}  // namespace orvo::ui
