#include "standin/tls/authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "base/error.h"
#include "base/files.h"

namespace standin::tls {
namespace {

struct keyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct certFree {
  void operator()(X509* c) const { X509_free(c); }
};
using keyPtr = std::unique_ptr<EVP_PKEY, keyFree>;
using certPtr = std::unique_ptr<X509, certFree>;

keyPtr newKey() {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY_keygen_init(ctx);
  EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, NID_X9_62_prime256v1);
  EVP_PKEY_keygen(ctx, &key);
  EVP_PKEY_CTX_free(ctx);
  if (key == nullptr) base::Fatal("standin tls: cannot make a P-256 key");
  return keyPtr(key);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) base::Fatal("standin tls: bad certificate extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// The authority's own certificate when issuer is null, else a server
// certificate for altNames signed by it.
certPtr newCert(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuerKey, long serial,
                const std::string& altNames) {
  certPtr cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256());
  return cert;
}

void writePEM(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) base::Fatal("standin tls: cannot write " + path);
  if (cert != nullptr) PEM_write_X509(f, cert);
  if (key != nullptr) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

}  // namespace

Authority::Authority(const std::vector<std::string>& names) {
  base::Result<std::string> dir = base::MkdirTemp("", "test-authority-*");
  if (!dir) base::Fatal("standin tls: " + dir.error().Message());
  dir_ = *dir;
  std::string altNames = "IP:127.0.0.1,DNS:localhost";
  for (const std::string& n : names) altNames += ",DNS:" + n;
  // Made for this run only: nothing private outlives the folder.
  keyPtr caKey = newKey();
  certPtr ca = newCert(caKey.get(), "Kuvo Test Authority", nullptr, nullptr, 1, "");
  keyPtr serverKey = newKey();
  certPtr server = newCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2, altNames);
  caFile_ = dir_ + "/ca.pem";
  certFile_ = dir_ + "/server.pem";
  keyFile_ = dir_ + "/server.key";
  writePEM(caFile_, ca.get(), nullptr);
  writePEM(certFile_, server.get(), nullptr);
  writePEM(keyFile_, nullptr, serverKey.get());
}

Authority::~Authority() { (void)base::RemoveAll(dir_); }

}  // namespace standin::tls
