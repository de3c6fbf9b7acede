/*
 * Each delegate carries the address of its table entry, and the callbacks read the metrics back
 * through it; init and reset must both come before delegate, which otherwise returns null.
 */
#include "orvo/internal/text/coretext/core_text_delegates.h"

namespace orvo::text::coretext::ct {
namespace {

// The entries belong to the table, so a delegate gives nothing back.
void runDelegateDealloc(void*) {}
double runDelegateAscent(void* ref) { return static_cast<delegateMetrics*>(ref)->ascent; }
double runDelegateDescent(void* ref) { return static_cast<delegateMetrics*>(ref)->descent; }
double runDelegateWidth(void* ref) { return static_cast<delegateMetrics*>(ref)->width; }

}  // namespace

void delegates::init(const api& c) {
  create_ = c.CTRunDelegateCreate;
  name_ = c.kCTRunDelegateAttributeName;
  callbacks_ = runDelegateCallbacks{1, &runDelegateDealloc, &runDelegateAscent, &runDelegateDescent,
                                    &runDelegateWidth};
}

// Overwrites the entries and may move them, so no delegate made earlier may still be in use.
void delegates::reset(size_t n) { metrics_.assign(n, delegateMetrics{}); }

cfRef delegates::delegate(size_t k, double width, double ascent, double descent) {
  if (create_ == nullptr || name_ == nullptr || k >= metrics_.size()) return nullptr;
  // Fields go in declaration order, not parameter order; reusing k changes what its earlier
  // delegate answers.
  metrics_[k] = delegateMetrics{ascent, descent, width};
  return create_(&callbacks_, &metrics_[k]);
}

delegates& runDelegates() {
  // Never deleted, so entry addresses outlive static destruction at exit.
  static auto* table = new delegates();
  return *table;
}

}  // namespace orvo::text::coretext::ct
