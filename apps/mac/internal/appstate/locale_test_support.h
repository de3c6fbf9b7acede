#pragma once

// Test helper: the language the catalog answers with while the object lives.

#include <atomic>
#include <string>

#include "orvo/i18n/catalog.h"

namespace kuvo::appstate::testing {

class Language {
 public:
  explicit Language(const char* tag) {
    current().store(tag);
    orvo::i18n::SetLocaleFunc([] { return std::string(current().load()); });
  }
  ~Language() { orvo::i18n::SetLocaleFunc(nullptr); }
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;
  void Set(const char* tag) { current().store(tag); }

 private:
  static std::atomic<const char*>& current() {
    static std::atomic<const char*> tag{"en"};
    return tag;
  }
};

}  // namespace kuvo::appstate::testing
