#include "orvo/internal/darwin/backend/windows/print_jobs.h"

#include <map>

#include "orvo/internal/darwin/backend/errors.h"

namespace orvo::darwin::backend {
namespace {

struct printJob {
  const window* w = nullptr;
  std::function<void(bool)> finished;
  PrintCompletion completion;
};

std::map<Word, printJob>& jobs() {
  static auto* all = new std::map<Word, printJob>();
  return *all;
}

}  // namespace

Word addPrintJob(const window* w, std::function<void(bool)> finished, PrintCompletion completion) {
  // The first free number from the count of pending jobs + 1: numbers of
  // finished jobs come back into use.
  Word context = jobs().size() + 1;
  while (jobs().contains(context)) ++context;
  jobs().emplace(context, printJob{w, std::move(finished), std::move(completion)});
  return context;
}

void finishPrintJob(Word context, bool success) {
  auto it = jobs().find(context);
  if (it == jobs().end()) return;
  std::function<void(bool)> finished = std::move(it->second.finished);
  jobs().erase(it);
  if (finished) finished(success);
}

void failPrintJobs(const window* w) {
  std::vector<PrintCompletion> due;
  for (auto& [context, job] : jobs()) {
    if (job.w != w || !job.completion) continue;
    // The job forgets its completion before it runs, so it runs once.
    due.push_back(std::move(job.completion));
    job.completion = nullptr;
  }
  for (PrintCompletion& done : due) done({}, ErrWindowDestroyed());
}

int pendingPrintJobs() { return static_cast<int>(jobs().size()); }

}  // namespace orvo::darwin::backend
