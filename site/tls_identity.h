#pragma once

#include <chrono>
#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// The stand-in site's TLS side: a key and a self-signed certificate made in
// memory at start, for the site's own host names and 127.0.0.1, and the
// server context that serves them.
namespace site {

class TlsIdentity {
 public:
  // A new P-256 key and certificate valid from an hour ago for a few days,
  // that window moved by `validityShift` (-30 days: what a client whose clock
  // is 30 days ahead sees of it, an expired certificate); null when OpenSSL
  // refuses any step.
  static std::unique_ptr<TlsIdentity> Create(std::chrono::seconds validityShift = {});
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  // TLS 1.2 and 1.3, session cache and tickets on, so a client may resume.
  SSL_CTX* Context() const { return context_; }
  const std::string& CertificatePem() const { return certificatePem_; }

 private:
  TlsIdentity() = default;
  SSL_CTX* context_ = nullptr;
  std::string certificatePem_;
};

}  // namespace site
