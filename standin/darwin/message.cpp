/*
 * Finds the implementation that a C++ message send calls, and keeps a bounded log of calls per
 * class.
 */
#include "standin/darwin/message.h"

#include <cctype>
#include <mutex>
#include <string>
#include <utility>

#include "standin/darwin/class_builder.h"

namespace standin::darwin {

void* LookUp(Id receiver, Sel sel) {
  void* imp = GetRuntime().FindMethod(ClassOf(receiver), sel);
  if (imp == nullptr) NotImplemented(receiver, sel);
  return imp;
}

bool Responds(Id receiver, std::string_view selector) {
  if (receiver == 0) return false;
  Runtime& rt = GetRuntime();
  return rt.FindMethod(ClassOf(receiver), rt.Intern(selector)) != nullptr;
}

void LogClassCall(ClassRec& cls, Sel selector, std::vector<Value> args) {
  std::lock_guard lock(cls.callsMu);
  // Dropping the oldest entry first keeps the log at kMaxCalls; one push per call under the lock
  // makes the equality test enough.
  if (cls.calls.size() == Object::kMaxCalls) cls.calls.pop_front();
  cls.calls.push_back(Call{selector, std::move(args)});
}

namespace detail {

std::string SetterName(std::string_view property) {
  std::string name = "set";
  name += property;
  // Index 3 is the first letter after "set": "frameSize" becomes "setFrameSize:".
  name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
  name += ':';
  return name;
}

}  // namespace detail
}  // namespace standin::darwin
