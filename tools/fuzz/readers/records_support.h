#pragma once

// The property every engine record keeps, shared by the harnesses that read
// records: a record read from any text writes out, reads back, and writes
// the same text again.

#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::fuzz::detail {

template <class T>
std::string recordRoundTrip(std::string_view text, std::string_view what) {
  base::Result<T> first = zibapi::DecodeRecord<T>(text);
  if (!first) return "";
  const std::string name(what);
  base::Result<std::string> encoded = zibapi::EncodeRecord(*first);
  if (!encoded) return name + ": a record read does not write: " + encoded.error().Message();
  base::Result<T> second = zibapi::DecodeRecord<T>(*encoded);
  if (!second) {
    return name + ": its own text does not read back: " + second.error().Message() + " in " +
           *encoded;
  }
  base::Result<std::string> again = zibapi::EncodeRecord(*second);
  if (!again || *again != *encoded) return name + ": writing again gives other text: " + *encoded;
  return "";
}

}  // namespace kuvo::fuzz::detail
