/*
 * Forks, caps only the child and turns its exit status or signal into one number.
 */
#include "base/testing/memory_cap.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace base::testing {

int WithinMemory(size_t capBytes, const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid < 0) return kCapRefused;
  if (pid == 0) {
    rlimit cap{capBytes, capBytes};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(kCapRefused);
    try {
      // _exit skips the exit handlers and stdio buffers copied from the parent.
      _exit(check());
    } catch (const std::bad_alloc&) {
      _exit(kOutOfMemory);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kCapRefused;
  }
  // A child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace base::testing
