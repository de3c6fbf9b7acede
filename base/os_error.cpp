/*
 * Turns errno codes into errors that carry the operation, path and code as a payload and, for
 * common conditions, wrap a fixed error to test against. ErrnoOf later reads the code back from
 * that payload.
 */
#include "base/os_error.h"

#include <cerrno>
#include <cstring>

namespace base {

std::string ErrnoText(int code) {
  const char* text = strerrordesc_np(code);
  if (text == nullptr) return "errno " + std::to_string(code);
  std::string out(text);
  // A second capital marks an abbreviation, which keeps its case; otherwise "Permission denied"
  // becomes "permission denied".
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z' &&
      !(out.size() > 1 && out[1] >= 'A' && out[1] <= 'Z')) {
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  }
  return out;
}

Error NewOSError(std::string_view op, std::string_view path, int code) {
  Error cause;
  switch (code) {
    case ENOENT:
      cause = ErrNotExist();
      break;
    case EEXIST:
    case ENOTEMPTY:
      cause = ErrExist();
      break;
    case EACCES:
    case EPERM:
      cause = ErrPermission();
      break;
    default:
      break;
  }
  std::string message = fmt::format("{} {}: {}", op, path, ErrnoText(code));
  return Error::WithPayload(OSError{std::string(op), std::string(path), code}, std::move(message),
                            cause);
}

int ErrnoOf(const Error& err) {
  const OSError* os = As<OSError>(err);
  return os != nullptr ? os->code : 0;
}

}  // namespace base
