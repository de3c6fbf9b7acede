#include "apps/mac/internal/zibapi/origin.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"

namespace kuvo::zibapi::detail {

namespace {

// Characters a host part may hold, as URL parsers accept them: letters,
// digits, the unreserved and sub-delimiter marks, ':' and brackets for ports
// and IPv6, '%' for escapes, and any byte of a non-ASCII name.
bool isHostByte(unsigned char c) {
  if (c >= 0x80 || std::isalnum(c)) return true;
  static constexpr std::string_view kMarks = "-._~!$&'()*+,;=:[]<>\"%";
  return kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// The host name of an authority "host[:port]" or "[v6][:port]"; nullopt when
// the port is not digits or the brackets do not close.
std::optional<std::string_view> hostNameOf(std::string_view authority) {
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || !std::ranges::all_of(rest.substr(1), base::IsDigit)))
      return std::nullopt;
    return authority.substr(1, close - 1);
  }
  const size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return authority;
  if (!std::ranges::all_of(authority.substr(colon + 1), base::IsDigit)) return std::nullopt;
  std::string_view name = authority.substr(0, colon);
  if (name.find(':') != std::string_view::npos) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::string> pairingOrigin(std::string_view address) {
  if (address.ends_with('/')) address.remove_suffix(1);
  const size_t separator = address.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string scheme = base::ToLowerASCII(address.substr(0, separator));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const std::string_view authority = address.substr(separator + 3);
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    // A path, query, fragment or user information, or a byte no host holds.
    if (c == '/' || c == '?' || c == '#' || c == '@') return std::nullopt;
    if (!isHostByte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::optional<std::string_view> name = hostNameOf(authority);
  if (!name || name->empty()) return std::nullopt;
  return scheme + "://" + std::string(authority);
}

bool isClearTextRemote(std::string_view origin) {
  if (!origin.starts_with("http://")) return false;
  std::optional<std::string_view> name = hostNameOf(origin.substr(7));
  if (!name) return true;
  const std::string host = base::ToLowerASCII(*name);
  return host != "127.0.0.1" && host != "localhost";
}

}  // namespace kuvo::zibapi::detail
