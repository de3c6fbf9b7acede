#pragma once

// The content type of a response body its handler did not name, found the
// way the WHATWG MIME Sniffing standard has servers find it: from at most the
// first 512 bytes, without the browser's context (no supplied type, no
// resource kind). HTML and XML are recognised after leading white space;
// images, audio, video, fonts and archives by their signatures; what remains
// is text when it holds no binary bytes, else "application/octet-stream".
//
//   httpserve::DetectContentType("<!doctype html><p>hi")  // "text/html; charset=utf-8"
//   httpserve::DetectContentType("")                      // "text/plain; charset=utf-8"
//
// Thread contract: a pure function.

#include <string>
#include <string_view>

namespace orvo::httpserve {

// How many leading bytes the sniffer reads.
constexpr size_t kSniffLength = 512;

// Always a valid MIME type; never empty.
std::string DetectContentType(std::string_view data);

}  // namespace orvo::httpserve
