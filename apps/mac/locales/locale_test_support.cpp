#include "apps/mac/locales/locale_test_support.h"

#include <mutex>

#include "orvo/i18n/catalog.h"

namespace kuvo::locales {

namespace {

std::mutex g_mu;

// Guarded by g_mu.
std::string& tag() {
  static std::string* current = new std::string();
  return *current;
}

std::string currentTag() {
  std::lock_guard lock(g_mu);
  return tag();
}

}  // namespace

ScopedLocale::ScopedLocale(std::string value) {
  Set(std::move(value));
  orvo::i18n::SetLocaleFunc(currentTag);
}

ScopedLocale::~ScopedLocale() { orvo::i18n::SetLocaleFunc(nullptr); }

void ScopedLocale::Set(std::string value) {
  std::lock_guard lock(g_mu);
  tag() = std::move(value);
}

}  // namespace kuvo::locales
