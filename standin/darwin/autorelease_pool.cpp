#include "standin/darwin/autorelease_pool.h"

#include <vector>

#include "base/error.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

struct Pools {
  std::vector<Id> pending;
  std::vector<std::size_t> marks;  // where each open pool begins in pending

  // Releases down to mark; releasing may autorelease more, which lands above
  // mark and is released in the same loop.
  void DrainTo(std::size_t mark) {
    while (pending.size() > mark) {
      Id obj = pending.back();
      pending.pop_back();
      Send<void>(obj, "release");
    }
  }

  ~Pools() { DrainTo(0); }
};

Pools& threadPools() {
  thread_local Pools pools;
  return pools;
}

}  // namespace

void* PoolPush() {
  Pools& pools = threadPools();
  pools.marks.push_back(pools.pending.size());
  // The token is the pool's depth, one-based so that it is never null.
  return reinterpret_cast<void*>(pools.marks.size());
}

void PoolPop(void* token) {
  Pools& pools = threadPools();
  auto depth = reinterpret_cast<std::size_t>(token);
  if (depth == 0 || depth > pools.marks.size()) {
    base::Fatal("standin: autorelease pool popped that this thread has not pushed");
  }
  pools.DrainTo(pools.marks[depth - 1]);
  pools.marks.resize(depth - 1);
}

void Autorelease(Id obj) {
  Pools& pools = threadPools();
  if (pools.marks.empty()) {
    base::Fatal("standin: " + ClassOf(obj).name + " autoreleased with no pool in place");
  }
  pools.pending.push_back(obj);
}

std::size_t PoolDepth() { return threadPools().marks.size(); }

std::size_t PendingAutoreleases() { return threadPools().pending.size(); }

}  // namespace standin::darwin
