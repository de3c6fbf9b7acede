/*
 * Hands the work by address to a thread with a reduced stack and joins it.
 */
#include "base/testing/small_stack.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base::testing {

void OnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kSmallStack);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // Only a pointer is passed; work outlives the thread because of the join below. pthread_create
  // returns its error instead of setting errno.
  if (int err = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work));
      err != 0) {
    std::fprintf(stderr, "testing: cannot start a small-stack thread: %s\n", std::strerror(err));
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace base::testing
