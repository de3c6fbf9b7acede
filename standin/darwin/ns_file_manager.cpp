// NSFileManager: replacing one file by another and the names files show in
// the file browser, on the real file system.

#include <cerrno>
#include <cstdio>
#include <cstring>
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
      .ClassMethod<&defaultManager>("defaultManager");
}

}  // namespace standin::darwin
