// NSFileManager: replacing one file by another and the names files show in
// the file browser, on the real file system.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

Id defaultManager(ClassRec& cls) {
  static Id manager = [&] {
    Id m = Send<Id>(cls.AsId(), "new");
    ObjectAt(m).MakeConstant();
    return m;
  }();
  return manager;
}

// Stores an autoreleased NSError describing errno in *out, when asked for one.
void setError(Word out, int code, std::string_view what) {
  if (out == 0) return;
  Id key = NewString("NSLocalizedDescription");
  Id text = NewString(std::string(what) + ": " + std::strerror(code));
  std::pair<Id, Id> entry{key, text};
  Id info = NewDictionary(std::span<const std::pair<Id, Id>>(&entry, 1));
  Id error = NewError("NSPOSIXErrorDomain", code, info);
  Autorelease(error);
  *reinterpret_cast<Id*>(out) = error;
  for (Id o : {key, text, info}) Release(o);
}

std::string pathOf(Id url) { return TextOf(Send<Id>(url, "path")); }

// The replacement takes the target's place in one step, as the system's
// replace does for items on one volume.
bool replaceItem(Object&, Id target, Id replacement, Id, Word, Word resulting, Word error) {
  std::string to = pathOf(target);
  std::string from = pathOf(replacement);
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    setError(error, errno, "cannot replace " + to);
    return false;
  }
  if (resulting != 0) *reinterpret_cast<Id*>(resulting) = target;
  return true;
}

// The user's trash as the desktop keeps it: the file under files/ and a
// .trashinfo record of where it came from under info/, both named alike and
// made unique with a number.
bool trashItem(Object&, Id url, Word resulting, Word error) {
  std::string from = pathOf(url);
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) {
    setError(error, errno, "cannot move " + from + " to the trash");
    return false;
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string trash = data != nullptr && *data != 0
                          ? std::string(data) + "/Trash"
                          : std::string(home != nullptr ? home : "") + "/.local/share/Trash";
  std::error_code ec;
  std::filesystem::create_directories(trash + "/files", ec);
  std::filesystem::create_directories(trash + "/info", ec);
  std::string base = std::filesystem::path(from).filename().string();
  std::string name = base;
  for (int n = 2; std::filesystem::exists(trash + "/files/" + name, ec) ||
                  std::filesystem::exists(trash + "/info/" + name + ".trashinfo", ec);
       ++n) {
    name = base + "." + std::to_string(n);
  }
  std::string to = trash + "/files/" + name;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    setError(error, errno, "cannot move " + from + " to the trash");
    return false;
  }
  std::FILE* info = std::fopen((trash + "/info/" + name + ".trashinfo").c_str(), "w");
  if (info != nullptr) {
    std::time_t now = std::time(nullptr);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
    std::fprintf(info, "[Trash Info]\nPath=%s\nDeletionDate=%s\n", from.c_str(), when);
    std::fclose(info);
  }
  if (resulting != 0) {
    Id made = NewUrl("file://" + to);
    Autorelease(made);
    *reinterpret_cast<Id*>(resulting) = made;
  }
  return true;
}

Id displayName(Object&, Id path) {
  std::string p = TextOf(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  Id name = NewString(slash == std::string::npos ? p : p.substr(slash + 1));
  Autorelease(name);
  return name;
}

}  // namespace

void DefineNSFileManager(Runtime& rt) {
  ClassBuilder<Object>(rt, "NSFileManager", "NSObject")
      .Method<&replaceItem>(
          "replaceItemAtURL:withItemAtURL:backupItemName:options:resultingItemURL:error:")
      .Method<&displayName>("displayNameAtPath:")
      .Method<&trashItem>("trashItemAtURL:resultingItemURL:error:")
      .ClassMethod<&defaultManager>("defaultManager");
}

}  // namespace standin::darwin
