#pragma once

// Element is the short-lived handle a view function gets for each element it
// builds: {owner, slot, generation}. It is valid only during the build pass
// that made it; every pass stamps a new generation, so a kept Element turns
// stale and every operation on it does nothing (setters return the zero
// Element, queries answer zero). A Handle is what a program keeps across
// passes instead.
//
// Context is the window as a view function sees it: one per window, made
// with the engine. After the window closes every copy reports invalid.
//
// Thread contract: main (UI) thread only, except Context::Valid and
// Context::Invalidate, which any thread may call.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "orvo/ui/key.h"

namespace orvo::ui {

class context;
class engine;
class host;
struct elementOwner;
struct node;

class Services;

class Element {
 public:
  Element() = default;
  // The handle of n in the current pass of its engine; zero for null.
  static Element of(const node* n);

  // The element's node, or null when the handle is stale or zero.
  ui::node* node() const;
  bool Valid() const { return node() != nullptr; }
  // Builds fn's elements as this element's children.
  Element Children(const std::function<void()>& fn) const;
  // Gives the element an identity key after construction; stops the program
  // on a widget, whose state already exists under its old id.
  Element Key(const ui::Key& key) const;

  uint32_t slot() const { return slot_; }
  uint32_t gen() const { return gen_; }

 private:
  std::shared_ptr<elementOwner> owner_;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

// The weak road from a Context (and the window's services) to its engine;
// cleared when the engine closes. mu guards rt and windowHost alone.
struct engineLink {
  std::mutex mu;
  engine* rt = nullptr;
  host* windowHost = nullptr;
};

class Context {
 public:
  Context() = default;
  explicit Context(std::shared_ptr<engineLink> link) : link_(std::move(link)) {}

  // True while the window is open and a frame runs.
  bool Valid() const;
  // Asks for a new frame of the window; any thread; nothing once the
  // window's engine is gone.
  void Invalidate() const;
  // The window's services, for use outside the view function (services.h).
  ui::Services Services() const;
  // The next element built in this pass takes key; nothing outside a frame.
  Context& Key(const ui::Key& key);

 private:
  std::shared_ptr<engineLink> link_;
};

// The window's Context for a build context; the zero Context without an
// engine.
Context makeContext(const context* c);

}  // namespace orvo::ui
