#pragma once

// Run delegates give inline objects their room in Core Text: each object
// rune gets a delegate whose callbacks answer the ascent, descent and width
// of its span. The metrics live in one process-wide table whose entries and
// callback record never move between reset calls, because Core Text keeps
// their addresses and calls back into them while typesetting.
//
// Thread contract: used only under the System's lock.

#include <vector>

#include "orvo/internal/text/coretext/core_text_api.h"

namespace orvo::text::coretext::ct {

struct delegateMetrics {
  double ascent = 0;
  double descent = 0;
  double width = 0;
};

class delegates {
 public:
  // Takes up the run-delegate symbols (either may be absent).
  void init(const api& c);
  // Gives up the previous entries and makes n zeroed ones.
  void reset(size_t n);
  // A new run delegate (+1) for object rune k, or null when run delegates
  // are unavailable or k is beyond the entries.
  cfRef delegate(size_t k, double width, double ascent, double descent);
  cfRef attributeName() const { return name_; }

 private:
  cfRef (*create_)(const runDelegateCallbacks*, void*) = nullptr;
  cfRef name_ = nullptr;
  runDelegateCallbacks callbacks_;
  std::vector<delegateMetrics> metrics_;
};

// The one table of the process.
delegates& runDelegates();

}  // namespace orvo::text::coretext::ct
