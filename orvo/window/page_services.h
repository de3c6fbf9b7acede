#pragma once

// The smaller services of a page beside loading: the portable history blob
// that reopens a page with its back-forward list, content rules, and the
// first load of a page window, which prefers a stored blob to its URL.
//
// History blob: "orvo-session", the format version 1, the platform name, 0,
// the page's URL, 0, then the platform page's own opaque history bytes. A
// blob of another platform, or one the platform no longer accepts, still
// reopens its page at its URL; an invalid blob is not an error, the given
// URL is loaded instead.
//
// Thread contract: ContentRules values are immutable; the applier is read
// under its own mutex and called on the main thread outside it. The
// framework-internal steps run on the main thread.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/page.h"

namespace orvo {

class Window;

// A compiled rule set; list is whatever the applier understands (the
// platform's compiled list on macOS).
class ContentRules {
 public:
  ContentRules(std::string id, std::any list) : id(std::move(id)), list(std::move(list)) {}
  const std::string& ID() const { return id; }

  const std::string id;
  const std::any list;
};

using ContentRulesApplier =
    std::function<void(platform::Page&, const std::vector<std::shared_ptr<ContentRules>>&)>;

// ---- Framework-internal ----

// The seam through which the application (or a test) applies content rules;
// none installed: SetContentRules and the options' rules do nothing, which
// the log says once.
void setContentRulesApplier(ContentRulesApplier applier);

// The parts of a valid history blob.
struct historyBlob {
  std::string platform;
  std::string url;
  std::string state;  // the platform page's bytes, possibly empty
};
// The blob of a page at url with the platform's history bytes.
std::string encodeHistory(std::string_view url, std::string_view state);
// None for anything that is not a valid blob.
std::optional<historyBlob> decodeHistory(std::string_view blob);

// Main thread. The first load of a page window: restores the blob's history
// when the platform accepts it, else loads the blob's URL or, failing that,
// url (nothing for an empty one). The error is LoadURL's.
[[nodiscard]] base::Result<void> loadPage(Window& w, std::string_view blob, const std::string& url);
// Main thread: hands the rules to the applier when one is installed.
void applyContentRules(platform::Page& page,
                       const std::vector<std::shared_ptr<ContentRules>>& rules);

}  // namespace orvo
