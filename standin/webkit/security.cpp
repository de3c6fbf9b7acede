// SecTrustEvaluateAsyncWithError, SecTrustCopyCertificateChain and
// SecCertificateCopyData over OpenSSL's verification.

#include "standin/webkit/security.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <optional>
#include <string>

#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/webkit/objects.h"

namespace standin::webkit {
namespace {

// Evaluates server trusts and hands out their certificates under the names the program looks up in
// the system libraries. Tests build a trust with NewTrust and either fix its verdict or add roots;
// evaluateAsync then posts a job that runs verify and calls the program's block with the result.
// InstallSecurity has to run before NewTrust, because it registers the SecTrust class that
// NewTrust looks up.
constexpr std::string_view kSecurityPath = "/System/Library/Frameworks/Security.framework/Security";
constexpr std::string_view kSystemPath = "/usr/lib/libSystem.B.dylib";
constexpr int kErrSecParam = -50;

// The main dispatch queue's address; its work runs from the main run loop.
char gMainQueue = 0;

struct TrustObject : darwin::Object {
  std::vector<Der> chain;
  // Empty until SetTrustVerdict is called; once set it wins over the chain, even an empty one.
  std::optional<bool> verdict;
};

std::vector<Der>& trustedRoots() {
  static std::vector<Der> roots;
  return roots;
}

// d2i_X509 moves the pointer it is given, so it gets a local one. The result is null for bytes it
// cannot decode; otherwise the caller frees it.
X509* parse(const Der& der) {
  const unsigned char* p = der.data();
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// Whether the chain verifies against the trusted roots; the failure's text.
std::pair<bool, std::string> verify(const TrustObject& t) {
  if (t.verdict) return {*t.verdict, *t.verdict ? "" : "The certificate is not trusted"};
  if (t.chain.empty()) return {false, "No certificate"};
  X509_STORE* store = X509_STORE_new();
  for (const Der& root : trustedRoots()) {
    if (X509* c = parse(root)) {
      X509_STORE_add_cert(store, c);
      // The store holds its own reference, so this one is dropped. Certificates pushed to the
      // stack below are instead owned by the stack and freed with it.
      X509_free(c);
    }
  }
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  for (std::size_t i = 1; i < t.chain.size(); i++) {
    if (X509* c = parse(t.chain[i])) sk_X509_push(untrusted, c);
  }
  X509* leaf = parse(t.chain[0]);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  bool ok = false;
  // Stands when the leaf cannot be parsed or the context cannot be set up, since no verification
  // error exists then.
  std::string error = "The certificate could not be read";
  if (leaf != nullptr && X509_STORE_CTX_init(ctx, store, leaf, untrusted) == 1) {
    ok = X509_verify_cert(ctx) == 1;
    error = ok ? "" : X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
  }
  // The context goes first because it refers to the store, the leaf and the stack without owning
  // them.
  X509_STORE_CTX_free(ctx);
  X509_free(leaf);
  sk_X509_pop_free(untrusted, X509_free);
  X509_STORE_free(store);
  return {ok, error};
}

int evaluateAsync(Id trust, void* queue, Id result) {
  // Other queues are refused, and the block is then not called.
  if (queue != &gMainQueue || trust == 0 || result == 0) return kErrSecParam;
  // The job runs after this call has returned, so it keeps its own copy of the block and its own
  // reference to the trust. Verification happens in the job too, so a verdict set in between still
  // counts.
  Id block = darwin::Id(darwin::BlockCopy(reinterpret_cast<void*>(result)));
  darwin::Retained(trust);
  Post([trust, block] {
    auto [ok, text] = verify(darwin::ObjectAs<TrustObject>(trust));
    Id error = 0;
    if (!ok) {
      Id key = darwin::NewString("NSLocalizedDescription");
      Id value = darwin::NewString("\u201c" + text + "\u201d");
      std::pair<Id, Id> entry{key, value};
      Id info = darwin::NewDictionary(std::span(&entry, 1));
      error = darwin::NewError("NSOSStatusErrorDomain", -67843, info);
      for (Id o : {key, value, info}) darwin::Release(o);
      darwin::Autorelease(error);
    }
    darwin::InvokeBlock<void(Id, bool, Id)>(block, trust, ok, error);
    darwin::BlockRelease(block);
    darwin::Release(trust);
  });
  return 0;
}

Id copyChain(Id trust) {
  std::vector<Id> items;
  for (const Der& der : darwin::ObjectAs<TrustObject>(trust).chain) {
    items.push_back(darwin::NewData(der));
  }
  Id array = darwin::NewArray(items);
  for (Id item : items) darwin::Release(item);
  return array;
}

// A certificate is simply the data object that copyChain put in the array.
Id copyData(Id certificate) {
  return darwin::NewData(darwin::ObjectAs<darwin::DataObject>(certificate).Bytes());
}

}  // namespace

Id NewTrust(std::vector<Der> chain) {
  auto& t = darwin::Make<TrustObject>(*darwin::GetRuntime().FindClass("SecTrust"));
  t.chain = std::move(chain);
  return t.AsId();
}

void SetTrustVerdict(Id trust, bool trusted) {
  darwin::ObjectAs<TrustObject>(trust).verdict = trusted;
}

void AddTrustedCertificate(Der certificate) { trustedRoots().push_back(std::move(certificate)); }

void InstallSecurity() {
  darwin::ClassBuilder<TrustObject>(darwin::GetRuntime(), "SecTrust", "NSObject");
  darwin::AddLibraryFunction(kSecurityPath, "SecTrustEvaluateAsyncWithError", &evaluateAsync);
  darwin::AddLibraryFunction(kSecurityPath, "SecTrustCopyCertificateChain", &copyChain);
  darwin::AddLibraryFunction(kSecurityPath, "SecCertificateCopyData", &copyData);
  darwin::AddLibraryFunction(kSystemPath, "_dispatch_main_q", reinterpret_cast<void*>(&gMainQueue));
}

}  // namespace standin::webkit
