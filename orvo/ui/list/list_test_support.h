#pragma once

// The application's side of a multi-selection in list tests: a set of the
// rows' integer keys.

#include <set>

#include "orvo/ui/list/list_state.h"

namespace orvo::ui {

class keySet : public Selector {
 public:
  bool clear() override {
    bool had = !keys.empty();
    keys.clear();
    return had;
  }
  bool has(const Key& key) const override { return keys.contains(key.bits); }
  bool set(const Key& key, bool on) override {
    return on ? keys.insert(key.bits).second : keys.erase(key.bits) > 0;
  }
  int size() const override { return static_cast<int>(keys.size()); }
  std::set<uint64_t> keys;
};

}  // namespace orvo::ui
