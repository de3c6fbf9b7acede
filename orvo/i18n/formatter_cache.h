#pragma once

// The cache of built formatters that the number and date formatters share:
// a map from (locale, options) to an immutable formatter, dropped whole when
// it holds more than 512, so a process that formats for ever-new option sets
// stays bounded. Private to orvo/i18n.
//
// Thread contract: any thread. Lookups take the read lock, stores the write
// lock; two threads that miss at once both build and the later store wins,
// which is harmless since formatters are immutable.

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace orvo::i18n::detail {

template <class Key, class Formatter>
class FormatterCache {
 public:
  static constexpr size_t kMaxFormatters = 512;

  // The cached formatter of `key`, or the one `build()` makes, stored.
  template <class Build>
  std::shared_ptr<const Formatter> get(Key key, Build build) {
    {
      std::shared_lock lock(mu_);
      if (auto it = formatters_.find(key); it != formatters_.end()) return it->second;
    }
    std::shared_ptr<const Formatter> formatter = build();
    std::unique_lock lock(mu_);
    if (formatters_.size() > kMaxFormatters) formatters_.clear();
    formatters_.insert_or_assign(std::move(key), formatter);
    return formatter;
  }

 private:
  std::shared_mutex mu_;
  std::map<Key, std::shared_ptr<const Formatter>> formatters_;  // guarded by mu_
};

}  // namespace orvo::i18n::detail
