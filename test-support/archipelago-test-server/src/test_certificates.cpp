/*
 * Builds a small certificate authority and three leaves signed by it, all in memory through
 * OpenSSL, and hands them out as PEM text. Each certificate is issued as a pair of raw OpenSSL
 * pointers, then exported to strings and freed. The authority's pair has to outlive the signing of
 * the leaves, so it is exported last.
 */
#include "archipelago_test_server/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace archipelago_test_server {
namespace {

// Prints the failed step and aborts, so callers need no error path of their own.
void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "test certificates: %s failed\n", what);
    std::abort();
  }
}

// Takes ownership of the BIO. The data pointer refers to the BIO's own buffer, so the text is
// copied before the BIO is freed.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

std::string key_pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // The null cipher and password arguments leave the PEM unencrypted, so it loads without a
  // passphrase.
  require(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
  return bio_text(bio);
}

std::string certificate_pem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  require(PEM_write_bio_X509(bio, certificate) == 1, "writing a certificate");
  return bio_text(bio);
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context lets computed values find their source: "hash" uses the subject's public key,
  // "keyid" the issuer's key identifier.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "making an extension");
  require(X509_add_ext(certificate, extension, -1) == 1, "adding an extension");
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// Owning raw pointers with no destructor; export_and_free releases them.
struct Made {
  X509* certificate;
  EVP_PKEY* key;
};

// Issues a certificate for `common_name`; `issuer` null makes it self-signed. Validity is
// given in seconds from now.
Made issue(const char* common_name, const char* subject_alt_names, bool is_ca, long valid_from,
           long valid_until, const Made* issuer, long serial) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  require(key != nullptr, "generating a key");
  X509* certificate = X509_new();
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  require(X509_set_version(certificate, 2) == 1, "setting the version");
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), valid_from);
  X509_gmtime_adj(X509_getm_notAfter(certificate), valid_until);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* issuer_certificate = issuer ? issuer->certificate : certificate;
  // The subject name must be set by now, because a self-signed certificate reads its own here.
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer_certificate));
  if (is_ca) {
    add_extension(certificate, issuer_certificate, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate, issuer_certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(certificate, issuer_certificate, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate, issuer_certificate, NID_ext_key_usage, "serverAuth");
    add_extension(certificate, issuer_certificate, NID_subject_alt_name, subject_alt_names);
  }
  add_extension(certificate, issuer_certificate, NID_subject_key_identifier, "hash");
  if (issuer) add_extension(certificate, issuer_certificate, NID_authority_key_identifier, "keyid");
  // Signing comes last, as the signature covers every field and extension set above.
  require(X509_sign(certificate, issuer ? issuer->key : key, EVP_sha256()) > 0, "signing");
  return Made{certificate, key};
}

// Both pointers in `made` are dangling afterwards, and so are those in the caller's copy.
TestCertificate export_and_free(Made made) {
  TestCertificate out{certificate_pem(made.certificate), key_pem(made.key)};
  X509_free(made.certificate);
  EVP_PKEY_free(made.key);
  return out;
}

}  // namespace

TestPki make_test_pki() {
  constexpr long kDay = 24 * 60 * 60;
  Made ca = issue("Kestrune Test CA", nullptr, true, -kDay, 30 * kDay, nullptr, 1);
  TestPki pki;
  pki.good_leaf = export_and_free(
      issue("localhost", "DNS:localhost,IP:127.0.0.1", false, -kDay, 30 * kDay, &ca, 2));
  pki.wrong_name_leaf = export_and_free(
      issue("wrong-name.invalid", "DNS:wrong-name.invalid", false, -kDay, 30 * kDay, &ca, 3));
  // Valid from three days ago until one day ago, so only the dates set it apart from the good
  // leaf, besides key and serial.
  pki.expired_leaf = export_and_free(
      issue("localhost", "DNS:localhost,IP:127.0.0.1", false, -3 * kDay, -kDay, &ca, 4));
  pki.ca = export_and_free(ca);
  return pki;
}

}  // namespace archipelago_test_server
