#include "site/tls_identity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace site {
namespace {

// Every host the program may be pointed at, so a client checks names as it would against the real site.
constexpr const char* kSubjectAltNames =
    "DNS:zhidao.baidu.com,DNS:wappass.baidu.com,DNS:wapiknow.baidu.com,DNS:passport.baidu.com,"
    "DNS:baidu.com,DNS:*.baidu.com,DNS:localhost,IP:127.0.0.1";
constexpr long kValidSeconds = 7L * 24 * 3600;

struct Freer {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(X509* certificate) const { X509_free(certificate); }
  void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
  void operator()(BIO* bio) const { BIO_free(bio); }
  void operator()(BIGNUM* number) const { BN_free(number); }
};
template <class T>
using Owned = std::unique_ptr<T, Freer>;

bool AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

Owned<X509> SelfSigned(EVP_PKEY* key, long shift) {
  Owned<X509> certificate(X509_new());
  if (!certificate || X509_set_version(certificate.get(), 2) != 1) return nullptr;
  // A random serial, so certificates of two runs never look like one to a client's cache.
  Owned<BIGNUM> serial(BN_new());
  if (!serial || BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get()))) {
    return nullptr;
  }
  if (!X509_gmtime_adj(X509_getm_notBefore(certificate.get()), shift - 3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), shift + kValidSeconds)) {
    return nullptr;
  }
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quillmere stand-in site"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zhidao.baidu.com"), -1,
                             -1, 0);
  if (X509_set_issuer_name(certificate.get(), name) != 1 || X509_set_pubkey(certificate.get(), key) != 1) {
    return nullptr;
  }
  if (!AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(certificate.get(), NID_key_usage, "critical,digitalSignature") ||
      !AddExtension(certificate.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(certificate.get(), NID_subject_key_identifier, "hash") ||
      !AddExtension(certificate.get(), NID_subject_alt_name, kSubjectAltNames)) {
    return nullptr;
  }
  if (X509_sign(certificate.get(), key, EVP_sha256()) == 0) return nullptr;
  return certificate;
}

std::string Pem(X509* certificate) {
  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) return {};
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

}  // namespace

std::unique_ptr<TlsIdentity> TlsIdentity::Create(std::chrono::seconds validityShift) {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) return nullptr;
  Owned<X509> certificate = SelfSigned(key.get(), static_cast<long>(validityShift.count()));
  if (!certificate) return nullptr;
  std::unique_ptr<TlsIdentity> identity(new TlsIdentity);
  identity->certificatePem_ = Pem(certificate.get());
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return nullptr;
  identity->context_ = context;
  static const unsigned char kSessionContext[] = "quillmere-site";
  if (identity->certificatePem_.empty() || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) != 1 ||
      SSL_CTX_use_certificate(context, certificate.get()) != 1 || SSL_CTX_use_PrivateKey(context, key.get()) != 1 ||
      SSL_CTX_check_private_key(context) != 1 ||
      SSL_CTX_set_session_id_context(context, kSessionContext, sizeof kSessionContext - 1) != 1) {
    return nullptr;
  }
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_SERVER);
  SSL_CTX_clear_options(context, SSL_OP_NO_TICKET);
  return identity;
}

TlsIdentity::~TlsIdentity() {
  SSL_CTX_free(context_);
}

}  // namespace site
