/*
 * Finds application bundles on disk, describes them through Foundation, and swaps one file for
 * another. Listing is a pipeline: appDirs names the folders, appPaths scans them and drops
 * duplicates, and applicationsAt turns each path that NSBundle accepts into a record. Errors met
 * while scanning leave out the folder or entry concerned and do not reach the caller, whereas
 * ReplaceFile reports its failures.
 */
#include "orvo/internal/darwin/backend/system/applications.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/files.h"
#include "base/os_error.h"
#include "base/user_dirs.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kFinder = "/System/Library/CoreServices/Finder.app";

// The entries of a folder in name order; none when it cannot be read.
std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // A failing increment sets ec, which ends the loop and keeps the entries read so far.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path());
  }
  // directory_iterator promises no order; sorting fixes which of two paths to one bundle appPaths
  // meets first and so keeps.
  std::sort(out.begin(), out.end());
  return out;
}

bool isApp(const std::filesystem::path& p) { return p.filename().string().ends_with(".app"); }

std::string resolved(const std::string& path) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  // A path that cannot be resolved, such as a dangling link, stands for itself, so it still has a
  // key for the duplicate check.
  return ec ? path : real.string();
}

}  // namespace

std::vector<std::string> appDirs() {
  std::vector<std::string> dirs = {"/Applications", "/System/Applications",
                                   "/System/Library/CoreServices/Applications"};
  if (base::Result<std::string> home = base::UserHomeDir(); home && !home->empty()) {
    dirs.push_back(*home + "/Applications");
  }
  return dirs;
}

std::vector<std::string> appPaths(const std::vector<std::string>& dirs) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    // The resolved path is the key but the path as found is stored: a link to a bundle already
    // listed fails the insert and adds nothing.
    if (seen.insert(resolved(path)).second) out.push_back(path);
  };
  for (const std::string& dir : dirs) {
    for (const std::filesystem::path& entry : entriesOf(dir)) {
      // Only the name decides here, so a plain file ending in ".app" passes too. A match is not
      // searched further, which keeps applications nested inside a bundle out of the list.
      if (isApp(entry)) {
        add(entry.string());
        continue;
      }
      std::error_code ec;
      if (!std::filesystem::is_directory(entry, ec)) continue;
      for (const std::filesystem::path& inner : entriesOf(entry)) {
        if (isApp(inner)) add(inner.string());
      }
    }
  }
  add(std::string(kFinder));
  return out;
}

std::vector<platform::Application> applicationsAt(const std::vector<std::string>& paths) {
  std::vector<platform::Application> out;
  withPool([&] {
    Id manager = send(classNamed("NSFileManager"), "defaultManager");
    for (const std::string& path : paths) {
      Id bundle = send(classNamed("NSBundle"), "bundleWithPath:", nsString(path));
      if (bundle == 0) continue;
      std::string name = goString(send(manager, "displayNameAtPath:", nsString(path)));
      // The display name may carry the extension: "Notes.app" has 9 characters and is cut to the 5
      // of "Notes".
      if (name.ends_with(".app")) name.resize(name.size() - 4);
      std::string id = goString(send(bundle, "bundleIdentifier"));
      out.push_back({.Name = name, .ID = id.empty() ? path : id, .Path = path});
    }
  });
  return out;
}

base::Result<std::vector<platform::Application>> Backend::Applications() {
  return applicationsAt(appPaths(appDirs()));
}

base::Result<void> Backend::ReplaceFile(const std::string& target, const std::string& src) {
  // lstat does not follow links, so a dangling link counts as an existing target. Any lstat
  // failure leads to the plain rename, whose own error then reaches the caller.
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return base::Rename(src, target);
  // Declared outside the pool because the NSError is autoreleased; its text must be copied out
  // before the pool ends.
  std::string cause;
  bool replaced = withPool([&] {
    Id error = 0;
    bool done = sendBool(send(classNamed("NSFileManager"), "defaultManager"),
                         "replaceItemAtURL:withItemAtURL:backupItemName:options:resultingItemURL:"
                         "error:",
                         fileURL(target), fileURL(src), Id{0}, Word{0}, Id{0}, &error);
    if (!done) {
      cause = error != 0 ? goString(send(error, "localizedDescription")) : "";
    }
    return done;
  });
  if (replaced) return base::Ok();
  if (cause.empty()) cause = "cannot replace the file";
  return base::Fail(base::Error::WithPayload(
      base::OSError{.op = "replace", .path = fmt::format("{} {}", src, target)},
      fmt::format("replace {} {}: {}", src, target, cause), base::Error::New(cause)));
}

}  // namespace orvo::darwin::backend
