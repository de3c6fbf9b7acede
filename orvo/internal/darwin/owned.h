#pragma once

// Owned holds an Objective-C reference the program owns (+1, from alloc, new,
// copy or an explicit retain) and releases it exactly once: when the holder
// dies or is reassigned. Borrowed references are plain Ids.
//
//   Owned panel = alloc("NSPanel");          // released when panel goes
//   Owned kept = Owned::retained(borrowed);   // keeps a borrowed object alive
//   kept.reset();                             // released now
//
// Thread contract: a holder belongs to one thread at a time; the release runs
// on the thread that drops it.

#include <utility>

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin {

void release(Id obj);
Id retain(Id obj);

class Owned {
 public:
  Owned() = default;
  // Takes over a +1 reference.
  static Owned adopt(Id obj) { return Owned(obj); }
  // Retains a borrowed reference.
  static Owned retained(Id obj) { return Owned(retain(obj)); }

  ~Owned() { release(obj_); }
  Owned(Owned&& other) noexcept : obj_(std::exchange(other.obj_, 0)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) release(std::exchange(obj_, std::exchange(other.obj_, 0)));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Id get() const { return obj_; }
  explicit operator bool() const { return obj_ != 0; }
  // Hands the +1 reference to the caller, leaving the holder empty.
  Id take() { return std::exchange(obj_, 0); }
  // Releases the held reference, if any, and takes over obj (a +1 reference
  // or 0).
  void reset(Id obj = 0) { release(std::exchange(obj_, obj)); }

 private:
  explicit Owned(Id obj) : obj_(obj) {}
  Id obj_ = 0;
};

}  // namespace orvo::darwin
