#pragma once
// Certificates for TLS tests, made fresh at run time: a CA and leaves that it signs.

#include <string>

namespace archipelago_test_server {

struct TestCertificate {
  std::string certificate_pem;
  std::string private_key_pem;
};

struct TestPki {
  TestCertificate ca;               // self-signed certificate authority
  TestCertificate good_leaf;        // for localhost and 127.0.0.1, valid now
  TestCertificate wrong_name_leaf;  // for wrong-name.invalid only, valid now
  TestCertificate expired_leaf;     // for localhost and 127.0.0.1, expired yesterday
};

// Generates new P-256 keys and certificates. Aborts the test program on an OpenSSL failure.
TestPki make_test_pki();

}  // namespace archipelago_test_server
