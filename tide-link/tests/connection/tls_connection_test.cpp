/*
 * Checks the TLS side of opening a link: which roots are trusted, when the system's TLS service is
 * tried after the built-in client, and which certificates are refused. The suite makes one set of
 * test certificates and writes the CA to a file; a test trusts that CA either through a
 * configuration handed to driver.open or by pointing SSL_CERT_FILE at the file. The server's
 * counts of accepted connections and upgrade requests then show how many handshakes were tried and
 * whether any HTTP was sent. The last two tests need no server and check the embedded roots and
 * the PEM parser.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "../log_capture.h"
#include "archipelago_test_server/test_certificates.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/scoped_environment_variable.h"
#include "link_driver.h"
#include "tide_link/connection/builtin_root_certificates.h"
#include "tide_link/connection/tls_client_config.h"
#include "tide_link/connection/websocket_link.h"

namespace tide_link {
namespace {

using archipelago_test_server::make_test_pki;
using archipelago_test_server::TestCertificate;
using archipelago_test_server::TestPki;
using archipelago_test_server::TestServer;
using archipelago_test_server::TestServerOptions;
using testing::FixedResolver;
using testing::LinkDriver;
using testing::LogCapture;
using testing::loopback;

using ScopedEnv = test_support::ScopedEnvironmentVariable;

// The certificates and the CA file belong to the whole suite, so tests may only read them; the
// driver, with its io_context, is new for each test.
class TlsConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki_ = new TestPki(make_test_pki());
    // The process id in the name keeps test processes running at the same time from overwriting or
    // removing each other's file.
    ca_file_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("kestrune-test-ca-" + std::to_string(getpid()) + ".pem"));
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a test opens it.
    std::ofstream(*ca_file_) << pki_->ca.certificate_pem;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(*ca_file_);
    delete ca_file_;
    delete pki_;
  }

  static TestServerOptions serving(const TestCertificate& leaf) {
    TestServerOptions options;
    options.tls = leaf;
    return options;
  }

  static std::shared_ptr<const TlsClientConfig> trusting_test_ca() {
    auto config = TlsClientConfig::trusting_pem(pki_->ca.certificate_pem);
    EXPECT_TRUE(config) << config.error();
    // EXPECT_TRUE only records a failure, so the error case must still return something: null,
    // which is also what driver.open takes by default.
    return config ? *config : nullptr;
  }

  // Sends "localhost" to the local server.
  static std::shared_ptr<TcpResolver> localhost_resolver(const TestServer& server) {
    return std::make_shared<FixedResolver>(
        std::vector<boost::asio::ip::tcp::endpoint>{loopback(server.port())});
  }

  static TestPki* pki_;
  static std::filesystem::path* ca_file_;
  LinkDriver driver;
};

TestPki* TlsConnectionTest::pki_ = nullptr;
std::filesystem::path* TlsConnectionTest::ca_file_ = nullptr;

TEST_F(TlsConnectionTest, CallerConfigurationTrustingTheCaConnectsByAddressAndByName) {
  TestServer server(serving(pki_->good_leaf));
  server.set_handlers(
      nullptr, [](auto& connection, const std::string& text) { connection.send_text(text); });
  const auto config = trusting_test_ca();
  // The same leaf has to match both as an IP address and as a DNS name, which are separate checks
  // in certificate verification.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    auto result = driver.open(server.url("wss", host), config, localhost_resolver(server));
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result) << to_string(result->error());
    WebSocketLink& link = **result;
    EXPECT_EQ(link.stream_kind(), StreamKind::BuiltinTls);
    ASSERT_TRUE(link.send_text("[\"over TLS\"]"));
    ASSERT_TRUE(driver.pump_until(link, [&] { return !link.frames().empty(); }));
    EXPECT_EQ(std::get<std::string>(link.frames().front()), "[\"over TLS\"]");
  }
  // One connection for each host: neither open needed a second handshake.
  EXPECT_EQ(server.accept_count(), 2u);
}

TEST_F(TlsConnectionTest, DefaultRootsRefuseTheTestCaThenTheSystemStoreTrustsIt) {
  TestServer server(serving(pki_->good_leaf));
  // OpenSSL reads this variable for its default trust file. It has to be set before the open,
  // whose second handshake looks there.
  ScopedEnv cert_file("SSL_CERT_FILE", ca_file_->string());
  LogCapture capture;
  auto result = driver.open(server.url("wss"));
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << to_string(result->error());
  EXPECT_EQ((*result)->stream_kind(), StreamKind::SystemTls);
  // The failed handshake's connection is not reused: the fallback made a second one.
  EXPECT_TRUE(server.wait_until([&] { return server.accept_count() == 2; }));
  // Two connections but one upgrade: the first ended in its handshake, before any HTTP request.
  EXPECT_EQ(server.upgrade_requests().size(), 1u);
  const auto* fallback = capture.find_containing("trying the operating system's TLS service");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->level, LogLevel::Info);
  EXPECT_EQ(fallback->target, "tide_link::connection::socket");
  EXPECT_NE(fallback->message.find("Built-in TLS client failed: TLS error: "), std::string::npos)
      << fallback->message;
}

TEST_F(TlsConnectionTest, WithoutAnyTrustBothHandshakesFailWithATlsError) {
  TestServer server(serving(pki_->good_leaf));
  // The file does not exist, so the test CA is found neither among the built-in roots nor in the
  // system's store.
  ScopedEnv cert_file("SSL_CERT_FILE", "/nonexistent/kestrune-ca.pem");
  auto result = driver.open(server.url("wss"));
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(to_string(result->error()).rfind("TLS error: ", 0), 0u) << result->error();
  EXPECT_TRUE(server.upgrade_requests().empty());
}

TEST_F(TlsConnectionTest, BadLeavesFailEvenWithTheCaTrusted) {
  struct Case {
    const char* name;
    const TestCertificate* leaf;
    const char* host;
    const char* reason;
  };
  const Case cases[] = {
      {"wrong name", &pki_->wrong_name_leaf, "localhost", "hostname mismatch"},
      {"wrong address", &pki_->wrong_name_leaf, "127.0.0.1", "IP address mismatch"},
      {"expired", &pki_->expired_leaf, "localhost", "certificate has expired"},
  };
  // With the CA trusted in the configuration and in the system's store, only the leaf's own defect
  // is left as a reason to refuse it, in either handshake.
  ScopedEnv cert_file("SSL_CERT_FILE", ca_file_->string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server(serving(*c.leaf));
    auto result =
        driver.open(server.url("wss", c.host), trusting_test_ca(), localhost_resolver(server));
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    const std::string text = to_string(result->error());
    EXPECT_EQ(text.rfind("TLS error: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_TRUE(server.upgrade_requests().empty());
  }
}

TEST_F(TlsConnectionTest, WssToAPlainServerFailsAndSendsNoPlaintextUpgrade) {
  TestServer server;  // plain TCP only
  auto result = driver.open(server.url("wss"), trusting_test_ca());
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  const std::string text = to_string(result->error());
  EXPECT_EQ(text.rfind("TLS error: ", 0), 0u) << text;
  // Both the built-in client and the system's service try a handshake, each on a connection of its
  // own, and the plain server counts each as failed.
  EXPECT_TRUE(server.wait_until([&] { return server.failed_handshake_count() == 2; }));
  EXPECT_EQ(server.accept_count(), 2u);
  EXPECT_TRUE(server.upgrade_requests().empty());
}

TEST(BuiltinRootCertificates, EmbedEverySystemBundleCertificate) {
  std::ifstream bundle("/etc/ssl/certs/ca-certificates.crt");
  ASSERT_TRUE(bundle) << "the system CA bundle is missing";
  std::size_t expected = 0;
  for (std::string line; std::getline(bundle, line);) {
    if (line == "-----BEGIN CERTIFICATE-----") ++expected;
  }
  const auto roots = builtin_root_certificates();
  EXPECT_EQ(roots.size(), expected);
  // Keeps the comparison above from passing on a bundle and an embedded list that are both empty
  // or cut short.
  EXPECT_GT(roots.size(), 100u);
  for (std::string_view pem : roots) {
    // Each certificate is parsed alone, so that a damaged one is printed with its error.
    auto config = TlsClientConfig::trusting_pem(pem);
    ASSERT_TRUE(config) << config.error() << "\n" << pem;
  }
  EXPECT_NE(TlsClientConfig::builtin_roots(), nullptr);
}

TEST(TlsClientConfig, RefusesTextWithoutACertificate) {
  // The cases are no text at all, text without PEM markers, and PEM markers around data that is
  // not a certificate.
  for (const char* pem : {"", "not a certificate",
                          "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"}) {
    SCOPED_TRACE(pem);
    EXPECT_FALSE(TlsClientConfig::trusting_pem(pem));
  }
}

}  // namespace
}  // namespace tide_link
