#pragma once

// deepPtr is a std::unique_ptr that copies what it owns when it is copied,
// so that a record holding optional parts made on first use stays copyable
// as a whole (an exit ghost copies an element's node with its gradients and
// clip settings). Everything else is the unique_ptr's own interface.
//
// Thread contract: a value; no sharing.

#include <memory>

namespace orvo::ui {

template <class T>
class deepPtr : public std::unique_ptr<T> {
  using base = std::unique_ptr<T>;

 public:
  using base::base;
  using base::operator=;
  deepPtr() = default;
  // Takes over a unique_ptr, so that make_unique results assign directly.
  deepPtr(base&& p) : base(std::move(p)) {}
  deepPtr(const deepPtr& o) : base(o ? std::make_unique<T>(*o) : nullptr) {}
  deepPtr(deepPtr&&) noexcept = default;
  deepPtr& operator=(const deepPtr& o) {
    if (this != &o) this->reset(o ? new T(*o) : nullptr);
    return *this;
  }
  deepPtr& operator=(deepPtr&&) noexcept = default;
  ~deepPtr() = default;
};

}  // namespace orvo::ui
