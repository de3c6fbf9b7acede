#include "orvo/ui/style/style_name.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace orvo::ui {
namespace {

struct nameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Entries are never erased, and node-based sets do not move their elements,
// so a pointer to one stays valid for the life of the process.
struct namePool {
  std::mutex mu;
  std::unordered_set<std::string, nameHash, std::equal_to<>> names;  // guarded by mu
};

namePool& pool() {
  // Never destroyed: names may be read by static destructors.
  static namePool* p = new namePool;
  return *p;
}

}  // namespace

const std::string* styleName::pooled(std::string_view name) {
  if (name.empty()) return nullptr;
  namePool& p = pool();
  std::lock_guard<std::mutex> lock(p.mu);
  auto found = p.names.find(name);
  if (found == p.names.end()) found = p.names.emplace(name).first;
  return &*found;
}

const std::string& styleName::none() {
  static const std::string* none = new std::string;
  return *none;
}

size_t styleName::pooledCount() {
  namePool& p = pool();
  std::lock_guard<std::mutex> lock(p.mu);
  return p.names.size();
}

}  // namespace orvo::ui
