// Authentication challenges of pages: password challenges go to the window's
// handler; server trust gets the system's handling unless the framework wants
// certificate errors, when the backend evaluates the trust itself and the
// handler decides on a certificate the system rejects.

#include <fmt/format.h>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

// Values of NSURLSessionAuthChallengeDisposition, the first argument of the completion block. A
// credential goes with kUseCredential alone; the other two are sent with 0.
constexpr std::int64_t kUseCredential = 0;
constexpr std::int64_t kDefaultHandling = 1;
constexpr std::int64_t kRejectSpace = 3;
constexpr std::string_view kFoundationPath =
    "/System/Library/Frameworks/Foundation.framework/Foundation";

// One set of function pointers serves every challenge. The Copy functions return objects the
// caller owns and must release.
struct trustFuncs {
  void* mainQueue = nullptr;
  int (*evaluateAsync)(Id trust, void* queue, Id result) = nullptr;
  Id (*copyChain)(Id trust) = nullptr;
  Id (*copyData)(Id certificate) = nullptr;
};

// The Security framework's trust functions; null where the system lacks them.
const trustFuncs* loadTrustFuncs() {
  // The initializer runs on the first call and its outcome is kept, a null one too, so a failed
  // lookup is not tried again. The struct is never freed, which lets result blocks hold the plain
  // pointer for as long as they like.
  static const trustFuncs* funcs = []() -> const trustFuncs* {
    base::Result<void*> security = darwin::detail::openLibrary(kSecurityPath);
    if (!security) return nullptr;
    // The main queue has no exported getter function to look up. The address of this symbol is the
    // queue itself, so it is passed on without being dereferenced.
    base::Result<void*> queue =
        darwin::detail::librarySymbol(darwin::detail::kDefaultSearch, "_dispatch_main_q");
    if (!queue) return nullptr;
    auto* f = new trustFuncs();
    f->mainQueue = *queue;
    bindSymbol(f->evaluateAsync, *security, "SecTrustEvaluateAsyncWithError");
    bindSymbol(f->copyChain, *security, "SecTrustCopyCertificateChain");
    bindSymbol(f->copyData, *security, "SecCertificateCopyData");
    return f;
  }();
  return funcs;
}

// The scheme name of a password method; empty for any other method.
std::string schemeOf(Id method) {
  void* foundation = mustDlopen(kFoundationPath);
  constexpr std::pair<std::string_view, std::string_view> kSchemes[] = {
      {"NSURLAuthenticationMethodHTTPBasic", "basic"},
      {"NSURLAuthenticationMethodDefault", "basic"},
      {"NSURLAuthenticationMethodHTTPDigest", "digest"},
      {"NSURLAuthenticationMethodNTLM", "ntlm"},
      {"NSURLAuthenticationMethodNegotiate", "negotiate"},
  };
  // Method names are compared by content with the framework's own string constants. A constant the
  // system lacks comes back as 0 and is skipped, so the remaining names are still tried.
  for (auto [name, scheme] : kSchemes) {
    Id constant = constString(foundation, name);
    if (constant != 0 && sendBool(method, "isEqualToString:", constant)) return std::string(scheme);
  }
  return "";
}

// The chain lists the leaf first, so index 0 is the server's own certificate. An absent or empty
// chain gives empty bytes. Chain and data are both released only after the bytes have been read
// from them.
platform::Bytes leafCertificate(const trustFuncs& f, Id trust) {
  Id chain = f.copyChain(trust);
  if (chain == 0) return {};
  platform::Bytes out;
  if (sendInt(chain, "count") > 0) {
    Id data = f.copyData(send(chain, "objectAtIndex:", Word{0}));
    out = goBytes(data).value_or(platform::Bytes{});
    release(data);
  }
  release(chain);
  return out;
}

// Each path answers the challenge once: at once with the default handling, from the result block,
// or after a failed start.
void serverTrust(window& w, Id space, Id done) {
  const trustFuncs* f = loadTrustFuncs();
  Id trust = send(space, "serverTrust");
  if (f == nullptr || trust == 0 || !w.h.HandlesCertificateErrors()) {
    callBlock(done, kDefaultHandling, Id{0});
    return;
  }
  std::string host = goString(send(space, "host"));
  std::int64_t port = sendInt(space, "port");
  Id completion =
      darwin::detail::copyBlock(reinterpret_cast<const void*>(done));  // outlives the call
  // The evaluation may end after the window is gone, so the block holds the window weakly and
  // checks it again.
  std::weak_ptr<window> weak = w.weak_from_this();
  Id result = newBlock<void(Id, bool, Id)>(
      [f, weak, host, port, completion](Id evaluated, bool trusted, Id error) {
        std::shared_ptr<window> live = weak.lock();
        // A trusted certificate needs no question, and without a live window there is nobody to
        // ask. Both leave the decision to the system.
        if (trusted || live == nullptr || live->closed) {
          callBlock(completion, kDefaultHandling, Id{0});
          releaseBlock(completion);
          return;
        }
        std::string display = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        if (port != 443 && port != 0) display += ":" + std::to_string(port);
        platform::CertificateError e;
        e.URL = "https://" + display;
        e.Host = host;
        e.Error = withPool([&] { return goString(send(error, "localizedDescription")); });
        e.Certificate = leafCertificate(*f, evaluated);
        if (live->h.CertificateError(e)) {
          // The credential is autoreleased, so the completion has to be called inside the pool,
          // while the credential still exists.
          withPool([&] {
            callBlock(completion, kUseCredential,
                      send(classNamed("NSURLCredential"), "credentialForTrust:", evaluated));
          });
        } else {
          callBlock(completion, kDefaultHandling, Id{0});
        }
        releaseBlock(completion);
      });
  // The result block is delivered on the main queue, so it may touch the window and its handler.
  int status = f->evaluateAsync(trust, f->mainQueue, result);
  releaseBlock(result);
  // A nonzero status means the evaluation did not start and the result block will not run. The
  // challenge is answered here instead; otherwise the page load would wait for an answer forever.
  if (status != 0) {
    callBlock(completion, kDefaultHandling, Id{0});
    releaseBlock(completion);
  }
}

// Server trust is sorted out first, then the password methods. Any other method, such as a client
// certificate, gets the default handling. No path may leave without passing on or calling done.
void authChallenge(Id self, Sel, Id, Id challenge, Id done) {
  Backend* b = current();
  std::shared_ptr<window> w = b == nullptr ? nullptr : b->windowByDelegate(self);
  if (w == nullptr || w->closed) {
    callBlock(done, kDefaultHandling, Id{0});
    return;
  }
  Id space = send(challenge, "protectionSpace");
  Id method = send(space, "authenticationMethod");
  Id trustMethod = constString(mustDlopen(kFoundationPath), "NSURLAuthenticationMethodServerTrust");
  if (trustMethod != 0 && sendBool(method, "isEqualToString:", trustMethod)) {
    serverTrust(*w, space, done);
    return;
  }
  std::string scheme = schemeOf(method);
  if (scheme.empty()) {
    callBlock(done, kDefaultHandling, Id{0});
    return;
  }
  platform::AuthRequest r;
  withPool([&] {
    r.Host = goString(send(space, "host"));
    r.Port = static_cast<int>(sendInt(space, "port"));
    r.Realm = goString(send(space, "realm"));
  });
  r.Scheme = scheme;
  r.IsProxy = sendBool(space, "isProxy");
  // The answer has three outcomes. Default hands over to the system; a user name or a password,
  // even one without the other, becomes a credential; both empty rejects this protection space.
  platform::AuthResponse answer = w->h.AuthRequested(r);
  if (answer.Default) {
    callBlock(done, kDefaultHandling, Id{0});
  } else if (!answer.Username.empty() || !answer.Password.empty()) {
    // Persistence 1 is NSURLCredentialPersistenceForSession. As above, the autoreleased credential
    // must be handed over before the pool ends.
    withPool([&] {
      callBlock(done, kUseCredential,
                send(classNamed("NSURLCredential"), "credentialWithUser:password:persistence:",
                     nsString(answer.Username), nsString(answer.Password), std::int64_t{1}));
    });
  } else {
    callBlock(done, kRejectSpace, Id{0});
  }
}

}  // namespace

objcMethod authChallengeMethod() {
  return method("webView:didReceiveAuthenticationChallenge:completionHandler:", &authChallenge);
}

}  // namespace orvo::darwin::backend
