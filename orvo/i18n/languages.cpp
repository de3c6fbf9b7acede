/*
 * Keeps one process-wide list of language tags in the order they were first declared.
 * detail::declare appends to it under a mutex, and Languages returns a copy made under the same
 * mutex, so callers can read their result without locking.
 */
#include <algorithm>
#include <mutex>

#include "orvo/i18n/i18n.h"
#include "orvo/i18n/language_tag.h"

namespace orvo::i18n {

namespace {

struct Declared {
  std::mutex mu;
  std::vector<std::string> tags;  // guarded by mu
};

Declared& declared() {
  static Declared* d = new Declared();
  return *d;
}

void appendLocked(std::vector<std::string>& tags, std::string_view tag) {
  // Tags are compared as exact text, so "en-us" and "en-US" would count as two languages.
  if (tag.empty() || std::find(tags.begin(), tags.end(), tag) != tags.end()) return;
  tags.emplace_back(tag);
}

}  // namespace

namespace detail {

void declare(std::string_view source, std::span<const std::string> tags) {
  Declared& d = declared();
  std::lock_guard lock(d.mu);
  appendLocked(d.tags, source);
  for (const std::string& tag : tags) appendLocked(d.tags, tag);
}

}  // namespace detail

std::vector<std::string> Languages() {
  Declared& d = declared();
  std::lock_guard lock(d.mu);
  return d.tags;
}

}  // namespace orvo::i18n
