#pragma once

// A temporary folder for one test, removed with everything in it at the end;
// and the test program's own temporary folder, which every test binary that
// includes this makes its temporary folders in.

#include <gtest/gtest.h>
#include <stdlib.h>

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

// The voice keeps its audio files for the rest of its process, and every
// test runs in a process of its own: each would leave a folder of them in
// the system's temporary folder. The program's temporary folders go into
// one of its own instead, taken away when its tests end. Set before any
// test starts a thread; left set at the end, when a voice's late preload
// finds the folder gone and fails as a full disk would.
class programTemp : public ::testing::Environment {
 public:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-english-tests-*");
    ASSERT_TRUE(made) << made.error().Message();
    dir_ = *made;
    ASSERT_EQ(setenv("TMPDIR", dir_.c_str(), 1), 0);
  }
  void TearDown() override {
    if (!dir_.empty()) (void)base::RemoveAll(dir_);
  }

 private:
  std::string dir_;
};

inline ::testing::Environment* const kProgramTemp =
    ::testing::AddGlobalTestEnvironment(new programTemp);

}  // namespace kuvo::features::english::testing
