/*
 * Builds a key and a certificate signed by that same key with OpenSSL, then hands both out as PEM
 * text. Each OpenSSL object made by MakeSelfSignedCertificate sits in an Owned pointer, so an
 * early return frees it. The output strings are assigned only after the last step has succeeded;
 * on failure they keep their old content and the error text, if wanted, names the stage.
 */
#include "tools/fakeservice/tls_cert.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace fake {

namespace {

// Takes the free function as a template argument, so the deleter has no state and each type is
// paired with its own release call.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, Deleter<Free>>;

bool IsIpAddress(const std::string& name) {
  // 16 bytes hold the larger of the two results, an IPv6 address.
  unsigned char buf[16];
  return ::inet_pton(AF_INET, name.c_str(), buf) == 1 || ::inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so ext is freed whether or not adding it worked.
  X509_EXTENSION_free(ext);
  return ok;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // The pointer refers to the BIO's own memory, so the text is copied before the BIO is freed.
  long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool MakeSelfSignedCertificate(const std::vector<std::string>& names, std::string* certPem, std::string* keyPem,
                               std::string* error) {
  auto fail = [error](const char* what) {
    if (error) *error = what;
    return false;
  };
  if (names.empty()) return fail("no names for the certificate");
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
  if (!key) return fail("cannot make a key");
  Owned<X509, X509_free> cert(X509_new());
  if (!cert) return fail("cannot make a certificate");

  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1) return fail("no random serial");
  // Clears the top bit, which keeps the serial positive within its 8 bytes.
  serial[0] &= 0x7F;
  Owned<BIGNUM, BN_free> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  std::string san;
  for (const std::string& n : names) san += (san.empty() ? "" : ",") + std::string(IsIpAddress(n) ? "IP:" : "DNS:") + n;

  X509_NAME* subject = X509_get_subject_name(cert.get());
  // The steps run in order and stop at the first failure. Version 2 is the encoding of X.509 v3,
  // which extensions need. The subject is filled before it is copied as the issuer, and signing
  // comes last because the signature covers all the other fields.
  bool ok = bn && X509_set_version(cert.get(), 2) == 1 &&
            BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600) != nullptr &&
            X509_set_pubkey(cert.get(), key.get()) == 1 &&
            X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(names[0].c_str()), -1, -1, 0) == 1 &&
            X509_set_issuer_name(cert.get(), subject) == 1 &&
            AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
            AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") &&
            AddExtension(cert.get(), NID_subject_alt_name, san) &&
            X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  if (!ok) return fail("cannot build the certificate");

  Owned<BIO, BIO_free_all> certBio(BIO_new(BIO_s_mem()));
  Owned<BIO, BIO_free_all> keyBio(BIO_new(BIO_s_mem()));
  if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return fail("cannot write the certificate");
  }
  *certPem = BioText(certBio.get());
  *keyPem = BioText(keyBio.get());
  return true;
}

}  // namespace fake
