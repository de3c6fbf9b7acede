#pragma once

// The application's URL schemes in web views: OrVoSchemeHandler, which WebKit
// asks for every request of a registered scheme; the reading of a request into
// a SchemeRequest; schemeTask, the responder through which the framework
// answers; and the small cache of the answers' Content-Disposition values that
// the response policy consults.
//
// Thread contract: main thread (the framework posts its answers there); a
// body stream alone is read on a background thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/context.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/platform/window_handler.h"

namespace orvo::darwin::backend {

class schemeTask final : public platform::SchemeResponder,
                         public std::enable_shared_from_this<schemeTask> {
 public:
  schemeTask(Id task, base::CancelFunc cancel);
  ~schemeTask() override;

  void Respond(int status, const platform::HeaderMap& headers) override;
  void Write(const platform::Bytes& bytes) override;
  void Finish() override;
  void Fail(base::Error err) override;

  // WebKit stopped the task: later answers are dropped.
  void stop();

 private:
  void release();

  Id task_ = 0;  // retained until release
  base::CancelFunc cancel_;
  bool stopped_ = false;
  bool responded_ = false;
  bool done_ = false;
};

// The most a scheme request's body may hold, 32 MiB. A page that sends more
// gets the answer 413 (Payload Too Large) with an empty body; the application
// never sees that request.
constexpr std::int64_t kMaxSchemeBody = std::int64_t{32} << 20;

// The cached Content-Disposition of the last scheme response for an address
// (possibly empty); none when the address is not cached.
std::optional<std::string> cachedDisposition(const std::string& url);
// Addresses in the cache.
int cachedDispositions();

// The one shared OrVoSchemeHandler, made on first use.
Id sharedSchemeHandler();
// Defines OrVoSchemeHandler (once, from registerClasses).
void registerSchemeHandler();

}  // namespace orvo::darwin::backend
