/*
 * Answers SMAppService messages from one shared LoginItemService record, so that a test can choose
 * the outcome and later read the state and the call counts. DefineServiceManagement binds the
 * functions to their selectors, and SetLoginItemService fills the record and shows or hides the
 * class. The record is reached only under gServiceMu.
 */
#include "standin/darwin/service_management.h"

#include <mutex>
#include <utility>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/objc_api.h"

namespace standin::darwin {
namespace {

std::mutex gServiceMu;  // guards service
constexpr std::string_view kErrorDescriptionKey = "NSLocalizedDescription";

LoginItemService& service() {
  static auto* s = new LoginItemService();
  return *s;
}

// cls is used just on the first call; later ones return that same object.
Id mainAppService(ClassRec& cls) {
  static Id shared = [&] {
    Id s = Send<Id>(cls.AsId(), "new");
    ObjectAt(s).MakeConstant();
    return s;
  }();
  return shared;
}

std::int64_t status(Object&) {
  std::lock_guard lock(gServiceMu);
  return service().status;
}

bool registerService(Object&, Word errorOut) {
  auto* error = reinterpret_cast<Id*>(errorOut);
  std::string failure;
  {
    // The error text is copied out so that no objects are built or messages sent under the lock. A
    // failed call is counted too, but leaves status unchanged.
    std::lock_guard lock(gServiceMu);
    ++service().registers;
    failure = service().registerError;
    if (failure.empty()) service().status = service().afterRegister;
  }
  if (failure.empty()) return true;
  if (error != nullptr) {
    Id key = NewString(kErrorDescriptionKey);
    Id text = NewString(failure);
    std::pair<Id, Id> entry{key, text};
    Id info = NewDictionary(std::span<const std::pair<Id, Id>>(&entry, 1));
    *error = NewError("SMAppServiceErrorDomain", 1, info);
    Autorelease(*error);
    // Gives up this function's own references; the error itself went to the pool, so the caller
    // does not own it.
    for (Id o : {key, text, info}) Send<void>(o, "release");
  }
  return false;
}

bool unregisterService(Object&, Word) {
  std::lock_guard lock(gServiceMu);
  ++service().unregisters;
  service().status = kServiceNotRegistered;
  return true;
}

}  // namespace

void SetLoginItemService(const LoginItemService* s) {
  {
    std::lock_guard lock(gServiceMu);
    service() = s == nullptr ? LoginItemService() : *s;
  }
  SetClassVisibility("SMAppService",
                     s == nullptr ? ClassVisibility::Hidden : ClassVisibility::Shown);
}

LoginItemService CurrentLoginItemService() {
  std::lock_guard lock(gServiceMu);
  return service();
}

void DefineServiceManagement(Runtime& rt) {
  ClassBuilder<Object>(rt, "SMAppService", "NSObject")
      .Method<&status>("status")
      .Method<&registerService>("registerAndReturnError:")
      .Method<&unregisterService>("unregisterAndReturnError:")
      .ClassMethod<&mainAppService>("mainAppService");
}

}  // namespace standin::darwin
