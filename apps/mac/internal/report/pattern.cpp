#include "apps/mac/internal/report/pattern.h"

#include <string>

#include "base/error.h"

namespace kuvo::report::detail {

std::unique_ptr<const RE2> mustCompile(std::string_view pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  // Bounded repetitions of wide classes ("\S{1,300}") expand into large
  // programs; the default budget refuses some of them.
  options.set_max_mem(int64_t{64} << 20);
  auto re = std::make_unique<const RE2>(pattern, options);
  if (!re->ok()) base::Fatal("report: pattern " + std::string(pattern) + ": " + re->error());
  return re;
}

}  // namespace kuvo::report::detail
