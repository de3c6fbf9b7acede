/*
 * Keeps one process-wide tag behind a mutex and gives the catalog a function that reads it, so all
 * ScopedLocale objects share that tag and the latest Set wins.
 */
#include "apps/mac/locales/locale_test_support.h"

#include <mutex>

#include "orvo/i18n/catalog.h"

namespace kuvo::locales {

namespace {

std::mutex g_mu;
std::string* g_tag = new std::string();

std::string currentTag() {
  std::lock_guard lock(g_mu);
  return *g_tag;
}

}  // namespace

ScopedLocale::ScopedLocale(std::string tag) {
  Set(std::move(tag));
  orvo::i18n::SetLocaleFunc(currentTag);
}

ScopedLocale::~ScopedLocale() { orvo::i18n::SetLocaleFunc(nullptr); }

void ScopedLocale::Set(std::string tag) {
  std::lock_guard lock(g_mu);
  *g_tag = std::move(tag);
}

}  // namespace kuvo::locales
