#pragma once
// Trust settings of the TLS client behind wss:// connections. A configuration is immutable once
// made and may be shared by any number of connections and threads.
//
// The host name (or, for an IP literal, the address) of each connection is checked against the
// server's certificate in every configuration; that check is made per connection, not here.

#include <memory>
#include <string>
#include <string_view>

#include "tide_link/result.h"

namespace boost::asio::ssl {
class context;
}

namespace tide_link {

class TlsClientConfig {
 public:
  // Trusts exactly the certificates in `pem` (one or more PEM certificates). Fails with a text
  // when `pem` holds no certificate or one that does not parse.
  static Result<std::shared_ptr<const TlsClientConfig>> trusting_pem(std::string_view pem);

  // The default: only the built-in root certificates. Built once per process.
  static std::shared_ptr<const TlsClientConfig> builtin_roots();

  // The operating system's trust store: OpenSSL's default verify paths (/etc/ssl/certs), which
  // honour the SSL_CERT_FILE and SSL_CERT_DIR variables. Read anew on each call.
  static Result<std::shared_ptr<const TlsClientConfig>> system_store();

  ~TlsClientConfig();
  TlsClientConfig(const TlsClientConfig&) = delete;
  TlsClientConfig& operator=(const TlsClientConfig&) = delete;

  // The OpenSSL context; TLS streams take it by non-const reference but never change it.
  boost::asio::ssl::context& context() const { return *context_; }

 private:
  explicit TlsClientConfig(std::unique_ptr<boost::asio::ssl::context> context);
  std::unique_ptr<boost::asio::ssl::context> context_;
};

}  // namespace tide_link
