/*
 * Checks how connect_tcp_any turns a host, a port and a resolver's answer into one TCP connection
 * or one error. The connect helper passes a fixed address list through a FixedResolver and runs
 * the coroutine on its own LinkDriver, so those tests need no name service. Tests that look at the
 * resolver's own failure, or at what it was asked, build the resolver and driver themselves. The
 * last test asks the system resolver for an address literal.
 */
#include "tide_link/connection/tcp_connect.h"

#include <gtest/gtest.h>

#include "archipelago_test_server/test_server.h"
#include "link_driver.h"

namespace tide_link {
namespace {

using archipelago_test_server::TestServer;
using testing::FixedResolver;
using testing::LinkDriver;
using testing::loopback;
using testing::unused_port;
namespace asio = boost::asio;

// Runs connect_tcp_any to completion on a private io_context; returns the address that
// accepted (the socket closes with the io_context).
Result<asio::ip::tcp::endpoint, IoError> connect(std::vector<asio::ip::tcp::endpoint> endpoints) {
  // Declared first so that it is destroyed last: the connection held by `result` has to go before
  // the io_context it belongs to.
  LinkDriver driver;
  FixedResolver resolver(std::move(endpoints));
  auto result = driver.complete(connect_tcp_any("archipelago.test", 38281, resolver));
  EXPECT_TRUE(result.has_value());
  // EXPECT_TRUE does not leave the function, so this check keeps the empty optional from being
  // dereferenced below.
  if (!result) return Err(IoError{IoError::Kind::Other, "did not finish"});
  if (!*result) return Err(std::move(*result).error());
  return (*result)->endpoint;
}

TEST(ConnectTcpAny, ARefusedFirstAddressFallsThroughToTheSecond) {
  TestServer server;
  const auto good = loopback(server.port());
  auto connection = connect({loopback(unused_port()), good});
  ASSERT_TRUE(connection) << connection.error().text;
  EXPECT_EQ(*connection, good);
  // A connect can complete on the client's side before the server has accepted, so the count is
  // waited for.
  EXPECT_TRUE(server.wait_until([&] { return server.accept_count() == 1; }));
}

TEST(ConnectTcpAny, NoAddressIsInvalidInput) {
  // With no address there is no failed attempt whose error could be reported, hence an error of
  // its own kind.
  auto connection = connect({});
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error(),
            (IoError{IoError::Kind::InvalidInput, "could not connect to any of the addresses"}));
}

TEST(ConnectTcpAny, TheLastAddressesErrorWins) {
  // A broadcast address fails at once (no route or not permitted) with an error other than the
  // refused loopback port's.
  const auto refused = loopback(unused_port());
  const asio::ip::tcp::endpoint unroutable(asio::ip::make_address("255.255.255.255"), 9);
  // Each address is tried alone first, because the broadcast address's error depends on the host.
  // The assertion that the two texts differ gives the order checks below their meaning.
  auto refused_alone = connect({refused});
  auto unroutable_alone = connect({unroutable});
  ASSERT_FALSE(refused_alone);
  ASSERT_FALSE(unroutable_alone);
  ASSERT_NE(refused_alone.error().text, unroutable_alone.error().text);
  EXPECT_EQ(refused_alone.error().text, "Connection refused (os error 111)");

  auto refused_last = connect({unroutable, refused});
  ASSERT_FALSE(refused_last);
  EXPECT_EQ(refused_last.error(), refused_alone.error());
  auto unroutable_last = connect({refused, unroutable});
  ASSERT_FALSE(unroutable_last);
  EXPECT_EQ(unroutable_last.error(), unroutable_alone.error());
}

TEST(ConnectTcpAny, ResolverFailureIsTheResult) {
  LinkDriver driver;
  FixedResolver resolver(IoError{IoError::Kind::Other, "failed to look up address information"});
  auto result = driver.complete(connect_tcp_any("nowhere.invalid", 1, resolver));
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().text, "failed to look up address information");
}

// An IP literal is connected to as it stands; the resolver is asked only for names. A refused
// IPv6 port (or a host without IPv6) fails with the connection's error, not the resolver's.
TEST(ConnectTcpAny, AnAddressLiteralIsNotLookedUp) {
  TestServer server;
  struct Case {
    std::string host;
    std::uint16_t port;
    bool connects;
    bool looked_up;
  };
  const Case cases[] = {
      {"127.0.0.1", server.port(), true, false},
      {"::1", unused_port(), false, false},
      {"archipelago.test", server.port(), false, true},
  };
  const IoError lookup_failure{IoError::Kind::Other, "looked up"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    LinkDriver driver;
    FixedResolver resolver(lookup_failure);
    auto result = driver.complete(connect_tcp_any(c.host, c.port, resolver));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ok(), c.connects) << (result->ok() ? "" : result->error().text);
    if (!result->ok()) {
      EXPECT_EQ(result->error() == lookup_failure, c.looked_up);
    }
    // asked_host stays empty until resolve() runs, so this catches a lookup whose result was
    // ignored.
    EXPECT_EQ(resolver.asked_host, c.looked_up ? c.host : "");
  }
}

TEST(SystemResolver, ResolvesAnAddressLiteralWithoutTheNetwork) {
  LinkDriver driver;
  auto resolver = system_resolver();
  auto result = driver.complete(resolver->resolve("127.0.0.1", 4321));
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(*result) << result->error().text;
  ASSERT_FALSE((*result)->empty());
  EXPECT_EQ((*result)->front(), loopback(4321));
}

}  // namespace
}  // namespace tide_link
