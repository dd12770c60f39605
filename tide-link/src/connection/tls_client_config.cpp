#include "tide_link/connection/tls_client_config.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/context.hpp>

#include "tide_link/connection/builtin_root_certificates.h"

namespace tide_link {
namespace {

namespace ssl = boost::asio::ssl;

std::string last_openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown OpenSSL error";
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

// A TLS 1.2+ client context that verifies the peer, with an empty trust store.
Result<std::unique_ptr<ssl::context>> new_client_context() {
  boost::system::error_code ec;
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  SSL_CTX* native = context->native_handle();
  if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1) {
    return Err(last_openssl_error());
  }
  context->set_verify_mode(ssl::verify_peer, ec);
  if (ec) return Err(ec.message());
  return context;
}

// Adds every PEM certificate of `pem` to the context's store; returns how many were added.
Result<int> add_trusted_pem(ssl::context& context, std::string_view pem) {
  X509_STORE* store = SSL_CTX_get_cert_store(context.native_handle());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return Err(last_openssl_error());
  int added = 0;
  for (;;) {
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    if (certificate == nullptr) break;
    const int stored = X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
    if (stored != 1) {
      BIO_free(bio);
      return Err(last_openssl_error());
    }
    ++added;
  }
  BIO_free(bio);
  // Reading stops with "no start line" at the end of the input; anything else is a broken
  // certificate.
  const unsigned long code = ERR_peek_last_error();
  if (code != 0 &&
      !(ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE)) {
    return Err(last_openssl_error());
  }
  ERR_clear_error();
  if (added == 0) return Err(std::string("no certificate in the PEM text"));
  return added;
}

}  // namespace

TlsClientConfig::TlsClientConfig(std::unique_ptr<ssl::context> context)
    : context_(std::move(context)) {}

TlsClientConfig::~TlsClientConfig() = default;

Result<std::shared_ptr<const TlsClientConfig>> TlsClientConfig::trusting_pem(std::string_view pem) {
  auto context = new_client_context();
  if (!context) return Err(std::move(context).error());
  auto added = add_trusted_pem(**context, pem);
  if (!added) return Err(std::move(added).error());
  return std::shared_ptr<const TlsClientConfig>(new TlsClientConfig(std::move(*context)));
}

std::shared_ptr<const TlsClientConfig> TlsClientConfig::builtin_roots() {
  static const std::shared_ptr<const TlsClientConfig> config = [] {
    auto context = new_client_context();
    // Both steps only fail when OpenSSL itself is broken or the embedded set is corrupt, which
    // the build's own tests rule out; a store left empty then refuses every server.
    if (!context) return std::shared_ptr<const TlsClientConfig>();
    for (std::string_view pem : builtin_root_certificates()) {
      (void)add_trusted_pem(**context, pem);
    }
    return std::shared_ptr<const TlsClientConfig>(new TlsClientConfig(std::move(*context)));
  }();
  return config;
}

Result<std::shared_ptr<const TlsClientConfig>> TlsClientConfig::system_store() {
  auto context = new_client_context();
  if (!context) return Err(std::move(context).error());
  boost::system::error_code ec;
  (*context)->set_default_verify_paths(ec);
  if (ec) return Err(ec.message());
  return std::shared_ptr<const TlsClientConfig>(new TlsClientConfig(std::move(*context)));
}

}  // namespace tide_link
