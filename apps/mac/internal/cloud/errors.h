#pragma once

// The account service's refusals and the client's fixed failures, and their
// user-facing description.
//
//   if (base::Is(err, cloud::ErrNoAnswer())) ...       // no node gave a usable reply
//   if (cloud::Code(err) == "bad-code") ...            // the service's error code
//   ui::Text(cloud::Describe(err));                    // in the current language
//
// Thread contract: plain values and pure functions.

#include <string>

#include "base/error.h"

namespace kuvo::cloud {

// No node gave a usable reply. Wrapped as "cloud: no node answered (<last
// node's failure>)" when nodes were tried, so it still tests as this error.
BASE_DEFINE_ERROR(ErrNoAnswer, "cloud: no node answered");

// A reply of the service that refused a request.
struct Error {
  int Status = 0;
  std::string Code;  // the service's code, or the status in decimal
  std::string Node;  // the node the reply names, if any

  // "cloud: <status> <code>".
  std::string Text() const;
};

// A base::Error whose text is refusal.Text() and whose payload is `refusal`.
base::Error NewError(Error refusal);

// The Code of the Error that err is or wraps; empty for anything else.
std::string Code(const base::Error& err);

// The text to show for err in the current language; empty for no error.
std::string Describe(const base::Error& err);

}  // namespace kuvo::cloud
