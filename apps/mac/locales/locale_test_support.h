#pragma once

// Test helper: installs a locale function that answers a fixed tag for the
// lifetime of the object, and removes it afterwards.

#include <string>

namespace kuvo::locales {

class ScopedLocale {
 public:
  explicit ScopedLocale(std::string tag);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // Switches the language while the object lives.
  void Set(std::string tag);
};

}  // namespace kuvo::locales
