#pragma once

// Helpers shared by the stand-in's tests: typed views of the message-send
// entries as a caller on the platform binds them, and a scoped autorelease
// pool.

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/objc_api.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/types.h"

namespace standin::darwin::testing {

// objc_msgSend seen through the signature R(Id, SEL, A...).
template <class R, class... A>
R Msg(Id receiver, const char* selector, A... args) {
  auto fn = reinterpret_cast<R (*)(Id, Sel, A...)>(&standin_darwin_msgSend);
  return fn(receiver, GetRuntime().Intern(selector), args...);
}

// objc_msgSend_stret for record results returned through memory.
template <class R, class... A>
R MsgStret(Id receiver, const char* selector, A... args) {
  auto fn = reinterpret_cast<R (*)(Id, Sel, A...)>(&standin_darwin_msgSend_stret);
  return fn(receiver, GetRuntime().Intern(selector), args...);
}

class ScopedPool {
 public:
  ScopedPool() : token_(PoolPush()) {}
  ~ScopedPool() { PoolPop(token_); }
  ScopedPool(const ScopedPool&) = delete;
  ScopedPool& operator=(const ScopedPool&) = delete;

 private:
  void* token_;
};

}  // namespace standin::darwin::testing
