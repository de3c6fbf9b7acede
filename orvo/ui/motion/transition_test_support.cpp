/*
 * Builds the described cards anew in each pass of a real engine that draws to a recording host.
 * Tests edit the public fields between frames; the build callback reads them on the next frame()
 * and refills the lookup tables behind at() and ghosts().
 */
#include "orvo/ui/motion/transition_test_support.h"

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/exit.h"

namespace orvo::ui {

transitionHarness::transitionHarness() {
  rt = newRuntime(
      [this](context& c) {
        // The nodes of the last pass are no longer valid, so their pointers go before anything is
        // built.
        built_.clear();
        column_ = nullptr;
        c.root->bg = Color{};
        if (buildColumn) {
          column_ = c.newElement(Kind::kBox);
          if (row) column_->Row();
          if (childExit) registerChildExit(*column_, *childExit);
          c.Children(column_, [&] {
            for (const card& k : cards) buildCard(c, k);
          });
        }
        if (extra) extra(c);
      },
      &host);
  rt->clock = &clock;
  rt->prefsKnown = true;
}

void transitionHarness::buildCard(context& c, const card& k) {
  // The key applies to the next element created, so nothing may be created in between.
  c.setNextKey(Key(k.key));
  node* n = c.newElement(Kind::kBox);
  n->Width(k.w)->Height(k.h)->Margin({0, 0, 0, k.left})->Background(k.bg);
  if (!k.shadows.empty()) n->moreShadows() = k.shadows;
  if (k.hidden) n->Hidden(true);
  if (k.focusable) n->Focusable();
  if (k.t) registerTransition(*n, *k.t);
  // With a repeated key the card built last is the one at() finds.
  built_[k.key] = n;
  if (!k.children.empty()) {
    c.Children(n, [&] {
      for (const card& child : k.children) buildCard(c, child);
    });
  }
}

void transitionHarness::frame(std::chrono::milliseconds after) {
  // The clock moves first, so the frame already sees the later time.
  clock.Advance(after);
  rt->runFrame();
}

node* transitionHarness::at(int key) const {
  auto found = built_.find(key);
  return found == built_.end() ? nullptr : found->second;
}

std::vector<node*> transitionHarness::ghosts() const {
  std::vector<node*> out;
  if (column_ == nullptr) return out;
  for (node* c = column_->first; c != nullptr; c = c->next)
    if (c->leaving != 0) out.push_back(c);
  return out;
}

void transitionHarness::reduceMotion(bool on) { rt->prefs.ReduceMotion = on; }

}  // namespace orvo::ui
