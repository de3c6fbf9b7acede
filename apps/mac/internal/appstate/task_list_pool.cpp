/*
 * Each list goes out under a deleter that holds a weak reference to the pool and, once Numbered
 * has run, a copy of the list's numbers. When the last holder lets go, the deleter frees the list
 * if the pool is gone, and otherwise passes it to back, which stores it as a spare or frees it.
 * Take hands a stored spare on for reuse. One mutex guards the spares, both counts and the numbers
 * kept in the deleters.
 */
#include "apps/mac/internal/appstate/task_list_pool.h"

#include <utility>

namespace kuvo::appstate {

// What a list shared out is let go of by: it goes back to the pool, if the
// pool is still there and the list was numbered.
struct TaskListPool::giveBack {
  std::weak_ptr<TaskListPool> pool;
  std::vector<uint64_t> numbers;  // written under the pool's lock
  bool numbered = false;

  void operator()(std::vector<zibapi::Task>* tasks) {
    std::shared_ptr<TaskListPool> to = pool.lock();
    if (to == nullptr) {
      delete tasks;
      return;
    }
    std::vector<uint64_t> taken;
    {
      std::lock_guard lock(to->mu_);
      // Stays empty for a list never numbered, and back frees a list that comes without numbers.
      if (numbered) taken = std::move(numbers);
    }
    to->back(tasks, std::move(taken));
  }
};

std::shared_ptr<TaskListPool> TaskListPool::Make(size_t spares) {
  // Share relies on weak_from_this, which reaches the pool only while a shared_ptr owns it.
  return std::shared_ptr<TaskListPool>(new TaskListPool(spares));
}

SharedList<zibapi::Task> TaskListPool::Share(std::unique_ptr<std::vector<zibapi::Task>> tasks) {
  return SharedList<zibapi::Task>(tasks.release(), giveBack{.pool = weak_from_this()});
}

void TaskListPool::Numbered(const SharedList<zibapi::Task>& list,
                            const std::vector<uint64_t>& numbers) {
  giveBack* back = std::get_deleter<giveBack>(list);
  if (back == nullptr || numbers.size() != list->size()) return;
  std::lock_guard lock(mu_);
  back->numbers = numbers;
  back->numbered = true;
}

void TaskListPool::back(std::vector<zibapi::Task>* tasks, std::vector<uint64_t> numbers) {
  std::unique_ptr<std::vector<zibapi::Task>> owned(tasks);
  {
    std::lock_guard lock(mu_);
    if (spares_.size() < most_ && !numbers.empty() && numbers.size() == owned->size()) {
      spares_.push_back(Spare{.tasks = std::move(owned), .numbers = std::move(numbers)});
      returned_++;
      return;
    }
    freed_++;
  }
  // Freed outside the lock: ten thousand records take a while.
}

std::optional<TaskListPool::Spare> TaskListPool::Take(size_t size) {
  // Declared outside the locked block, so spares of other lengths are destroyed after the lock is
  // released.
  std::vector<Spare> others;
  std::optional<Spare> taken;
  {
    std::lock_guard lock(mu_);
    std::vector<Spare> kept;
    // With spares of 10, 12 and 10 records and a size of 10, the first is taken, the 12 is freed
    // and the last stays.
    for (Spare& spare : spares_) {
      if (spare.tasks->size() != size) {
        others.push_back(std::move(spare));
      } else if (!taken) {
        taken = std::move(spare);
      } else {
        kept.push_back(std::move(spare));
      }
    }
    spares_ = std::move(kept);
    freed_ += static_cast<int64_t>(others.size());
  }
  return taken;
}

int64_t TaskListPool::Returned() const {
  std::lock_guard lock(mu_);
  return returned_;
}

int64_t TaskListPool::Freed() const {
  std::lock_guard lock(mu_);
  return freed_;
}

}  // namespace kuvo::appstate
