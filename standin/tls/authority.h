#pragma once

// A certificate authority made for one test run, and a server certificate it
// signs for 127.0.0.1 and "localhost" (and any further names asked), written
// as PEM files in a temporary folder that goes with the object. A test serves
// HTTPS with certFile() and keyFile() and has its client trust caFile(), so
// the client's certificate checks run as they do against a real server.
//
//   standin::tls::Authority ca;
//   httplib::SSLServer server(ca.certFile().c_str(), ca.keyFile().c_str());
//   auto transport = base::NewCurlTransport({.extraCAFile = ca.caFile()});
//
// Thread contract: immutable after construction.

#include <string>
#include <vector>

namespace standin::tls {

class Authority {
 public:
  // `names`: DNS names the server certificate also covers.
  explicit Authority(const std::vector<std::string>& names = {});
  ~Authority();
  Authority(const Authority&) = delete;
  Authority& operator=(const Authority&) = delete;

  const std::string& caFile() const { return caFile_; }      // the authority's certificate
  const std::string& certFile() const { return certFile_; }  // the server's certificate
  const std::string& keyFile() const { return keyFile_; }    // the server's private key

 private:
  std::string dir_;
  std::string caFile_;
  std::string certFile_;
  std::string keyFile_;
};

}  // namespace standin::tls
