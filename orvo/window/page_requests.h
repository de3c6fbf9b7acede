#pragma once

// The questions a page asks its application: credentials for an
// authentication challenge, whether to proceed despite a certificate error,
// and whether to grant a permission (camera, microphone). A window answers
// with the handler its Page holds, or with the default: the platform's own
// handling of a challenge, rejection of a bad certificate, and a permission
// granted exactly to the origins the window trusts.
//
// Thread contract: handlers are set from any thread and called on the main
// thread, outside every lock.

#include <functional>
#include <string>
#include <vector>

#include "orvo/internal/platform/window_handler.h"

namespace orvo {

class Window;

using AuthRequest = platform::AuthRequest;

struct AuthResponse {
  std::string Username;
  std::string Password;
};

using CertificateError = platform::CertificateError;

// "camera", "microphone".
using Permission = std::string;

struct PermissionRequest {
  std::vector<Permission> Permissions;
  std::string Origin;
};

using AuthHandler = std::function<AuthResponse(const AuthRequest&)>;
using CertificateHandler = std::function<bool(const CertificateError&)>;
using PermissionHandler = std::function<bool(const PermissionRequest&)>;

// ---- Framework-internal, main thread ----

platform::AuthResponse authRequested(Window& w, const platform::AuthRequest& request);
bool handlesCertificateErrors(Window& w);
bool certificateError(Window& w, const platform::CertificateError& error);
bool permissionRequested(Window& w, const std::vector<std::string>& permissions,
                         const std::string& origin);

}  // namespace orvo
