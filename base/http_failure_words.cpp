#include "base/http_failure_words.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace base {
namespace {

struct errnoWords {
  int number;
  std::string_view words;
};

// The system's faults come first: where the system said what happened, its
// word is more exact than the library's result code.
constexpr errnoWords kErrnoWords[] = {
    {ECONNREFUSED, "connection refused"},
    {ECONNRESET, "connection reset by peer"},
    {ETIMEDOUT, kTimeoutWords},
    {ENETUNREACH, "network is unreachable"},
    {EHOSTUNREACH, "no route to host"},
    {EHOSTDOWN, "host is down"},
    {EPIPE, "broken pipe"},
};

std::string_view curlWords(const TransportFault& fault) {
  switch (fault.curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "no such host";
    case CURLE_OPERATION_TIMEDOUT:
      return kTimeoutWords;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return "certificate problem";
    // The peer went away while the request was going out.
    case CURLE_SEND_ERROR:
      return "broken pipe";
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return kEndOfStreamWords;
    default:
      return {};
  }
}

}  // namespace

std::string_view TransportFaultWords(const TransportFault& fault) {
  // Whatever the system said of it, a time-out before TLS was up is the
  // handshake's.
  bool timedOut = fault.curlCode == CURLE_OPERATION_TIMEDOUT || fault.osError == ETIMEDOUT;
  if (timedOut && fault.inHandshake) return "TLS handshake timeout";
  for (const errnoWords& entry : kErrnoWords) {
    if (entry.number == fault.osError) return entry.words;
  }
  return curlWords(fault);
}

int ErrnoNamedIn(std::string_view text) {
  // strerrordesc_np: the same English description as strerror, without its
  // shared buffer.
  for (const errnoWords& entry : kErrnoWords) {
    if (text.find(strerrordesc_np(entry.number)) != std::string_view::npos) return entry.number;
  }
  return 0;
}

std::string TransportFailureText(std::string_view label, const TransportFault& fault,
                                 std::string_view detail) {
  std::string_view words = TransportFaultWords(fault);
  if (words.empty()) return fmt::format("http: {}: {}", label, detail);
  return fmt::format("http: {}: {}: {}", label, words, detail);
}

}  // namespace base
