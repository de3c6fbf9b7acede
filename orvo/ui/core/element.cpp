/*
 * Converts between nodes and short-lived element handles, and leads a Context to its engine.
 * Element::of stamps a node with owner, slot and generation, and node() checks them again at each
 * use, so Children and Key do nothing on a stale handle. A Context goes through the shared
 * engineLink, whose engine pointer is null after closing.
 */
#include "orvo/ui/core/element.h"

#include <utility>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/services.h"

namespace orvo::ui {

Element Element::of(const ui::node* n) {
  Element e;
  if (n == nullptr || n->c == nullptr || n->c->rt == nullptr) return e;
  engine* rt = n->c->rt;
  // A record left from an earlier pass must not get a handle of the current generation.
  if (n->epoch != rt->epoch) return e;
  e.owner_ = rt->owner;
  e.slot_ = static_cast<uint32_t>(n->serial - 1);
  e.gen_ = rt->owner->generation;
  return e;
}

ui::node* Element::node() const {
  if (owner_ == nullptr || owner_->rt == nullptr) return nullptr;
  engine* rt = owner_->rt;
  // Between frames even a matching generation resolves to nothing.
  if (gen_ != owner_->generation || !rt->inFrame) return nullptr;
  if (slot_ >= static_cast<uint32_t>(rt->c.used)) return nullptr;
  return rt->c.at(static_cast<int32_t>(slot_));
}

Element Element::Children(base::FunctionRef<void()> fn) const {
  ui::node* n = node();
  if (n != nullptr && fn) n->c->Children(n, fn);
  return *this;
}

Element Element::Key(const ui::Key& key) const {
  ui::node* n = node();
  if (n != nullptr) n->c->Key(n, key);
  return *this;
}

bool Context::Valid() const {
  if (link_ == nullptr) return false;
  // Any thread may ask, so the lock keeps close from clearing rt between the check and its use.
  std::lock_guard lock(link_->mu);
  return link_->rt != nullptr && !link_->rt->closed && link_->rt->inFrame;
}

void Context::Invalidate() const { Services().Invalidate(); }

ui::Services Context::Services() const { return ui::Services(link_); }

Context& Context::Key(const ui::Key& key) {
  if (link_ == nullptr) return *this;
  engine* rt = link_->rt;  // UI thread: only close, on this thread, clears it
  if (rt == nullptr || rt->closed || !rt->inFrame) return *this;
  rt->c.setNextKey(key);
  return *this;
}

engine* Context::alive() const {
  if (link_ == nullptr) return nullptr;
  engine* rt = link_->rt;  // UI thread: only close, on this thread, clears it
  return rt == nullptr || rt->closed ? nullptr : rt;
}

engine* Context::usable() const {
  engine* rt = alive();
  return rt == nullptr || !rt->inFrame ? nullptr : rt;
}

Context makeContext(const context* c) {
  if (c == nullptr || c->rt == nullptr) return Context();
  return c->rt->publicContext;
}

}  // namespace orvo::ui
