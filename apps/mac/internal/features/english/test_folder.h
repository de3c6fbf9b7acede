#pragma once

// A temporary folder for one test, removed with everything in it at the end.

#include <string>

#include "base/files.h"

namespace kuvo::features::english::testing {

class Folder {
 public:
  Folder() : path_(base::MkdirTemp("", "kuvo-english-test-*").value()) {}
  ~Folder() { (void)base::RemoveAll(path_); }  // a leftover folder harms no later test
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kuvo::features::english::testing
