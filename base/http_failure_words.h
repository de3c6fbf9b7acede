#pragma once

// The words of the HTTP client's failures below HTTP. Each fault that the
// network or the operating system reports carries one fixed phrase in its
// error text ("connection refused", "i/o timeout", "no such host"...), the
// same whichever library or system call met it, so that a log line cut down
// to an error's prefix and phrase still tells a refused connection from an
// unknown host. This table is the one place that chooses those phrases.
//
//   std::string text = base::TransportFailureText(
//       "GET https://host/", {.curlCode = 7, .osError = ECONNREFUSED}, "Couldn't connect");
//   // "http: GET https://host/: connection refused: Couldn't connect"
//
// Thread contract: pure functions, safe anywhere.

#include <string>
#include <string_view>

namespace base {

// What is known of a failed exchange.
struct TransportFault {
  int curlCode = 0;          // libcurl's result code; 0: none
  int osError = 0;           // the system's error number; 0: not known
  bool inHandshake = false;  // a TLS handshake had begun and not finished
};

// The phrase of fault; empty when the table has none for it.
std::string_view TransportFaultWords(const TransportFault& fault);

// The table's system error number whose description (strerror's) text holds,
// as libcurl writes it into its own ("Recv failure: Connection reset by
// peer"); 0 when it names none of them.
int ErrnoNamedIn(std::string_view text);

// "http: <label>: <phrase>: <detail>", or without the phrase when the table
// has none.
std::string TransportFailureText(std::string_view label, const TransportFault& fault,
                                 std::string_view detail);

// The phrases of failures that are not a library's result: the transport's
// own reply-header limit running out, and a reply ending before it was whole.
inline constexpr std::string_view kTimeoutWords = "i/o timeout";
inline constexpr std::string_view kEndOfStreamWords = "unexpected EOF";

}  // namespace base
