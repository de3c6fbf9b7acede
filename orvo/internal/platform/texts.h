#pragma once

// The localized texts of the platform's own dialogs (the alert, confirm and
// prompt panels that web pages open, the about item). The framework stores a
// new record whenever the shown language changes; the backend reads the
// current one. Until a record is stored the English defaults apply.
//
// Thread contract: any thread. Records are immutable once stored; the current
// one is swapped atomically.

#include <memory>
#include <string>

namespace orvo::platform {

struct Texts {
  std::string OK = "OK";
  std::string Cancel = "Cancel";
  std::string Open = "Open";
  std::string Save = "Save";
  std::string SelectFolder = "Select Folder";
  // "About <app>", where a NUL character stands for the application's name,
  // which the backend puts in its place.
  std::string About = std::string("About \0", 7);
};

// The current texts; the English defaults before the first SetTexts.
std::shared_ptr<const Texts> CurrentTexts();
void SetTexts(Texts texts);

}  // namespace orvo::platform
