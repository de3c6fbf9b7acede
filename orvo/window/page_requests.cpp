/*
 * Answers the platform's authentication, certificate and permission questions for a window with
 * the handler its page state holds, or with a default when none is set. The setters store a
 * handler under the page state's mutex. A question copies it out under the same mutex and calls
 * the copy after the mutex is released.
 */
#include "orvo/window/page_requests.h"

#include <mutex>

#include "orvo/window/page.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

// A copy of a handler read under the page's lock, to call outside it.
template <class H>
H read(Window& w, H pageState::*field) {
  // The mutex is not recursive, so a handler called while it is held would deadlock on setting a
  // handler of its own page.
  std::lock_guard<std::mutex> lock(w.ps().mu);
  return w.ps().*field;
}

}  // namespace

platform::AuthResponse authRequested(Window& w, const platform::AuthRequest& request) {
  AuthHandler handler = read(w, &pageState::authHandler);
  if (!handler) return {.Default = true};
  AuthResponse answer = handler(request);
  return {.Default = false, .Username = answer.Username, .Password = answer.Password};
}

bool handlesCertificateErrors(Window& w) {
  return static_cast<bool>(read(w, &pageState::certificateHandler));
}

bool certificateError(Window& w, const platform::CertificateError& error) {
  CertificateHandler handler = read(w, &pageState::certificateHandler);
  // The handler is read anew here, so one cleared after handlesCertificateErrors answered true
  // leads to rejection.
  return handler ? handler(error) : false;
}

bool permissionRequested(Window& w, const std::vector<std::string>& permissions,
                         const std::string& origin) {
  PermissionHandler handler = read(w, &pageState::permissionHandler);
  if (!handler) return w.isTrusted(origin);
  return handler(PermissionRequest{.Permissions = permissions, .Origin = origin});
}

void Page::SetAuthHandler(AuthHandler handler) {
  std::lock_guard<std::mutex> lock(w_.ps().mu);
  w_.ps().authHandler = std::move(handler);
}

void Page::SetCertificateErrorHandler(CertificateHandler handler) {
  std::lock_guard<std::mutex> lock(w_.ps().mu);
  w_.ps().certificateHandler = std::move(handler);
}

void Page::SetPermissionHandler(PermissionHandler handler) {
  std::lock_guard<std::mutex> lock(w_.ps().mu);
  w_.ps().permissionHandler = std::move(handler);
}

}  // namespace orvo
