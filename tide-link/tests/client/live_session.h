#pragma once
// A fixture session whose socket is connected to the local test server, so that tests can see
// what the client sends. Waits are bounded by deadlines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../connection/link_driver.h"
#include "archipelago_test_server/test_server.h"
#include "session_fixture.h"

namespace tide_link::test {

class LiveSession : public ::testing::Test {
 protected:
  ConnectedSession open_session() {
    auto socket = driver.complete(open_socket(server.url("ws"), nullptr));
    if (!socket || !*socket) {
      ADD_FAILURE() << (socket ? to_string(socket->error()) : "open did not finish");
      std::abort();
    }
    return fixture.build(std::move(**socket));
  }

  // The text frames the server has received once `count` of them have arrived; runs the
  // client's io_context meanwhile, so that queued writes go out.
  std::vector<std::string> texts_once(std::size_t count) {
    EXPECT_TRUE(driver.run_until([&] { return server.received_texts().size() >= count; }))
        << "got " << server.received_texts().size() << " of " << count;
    return server.received_texts();
  }

  archipelago_test_server::TestServer server;
  tide_link::testing::LinkDriver driver;
  SessionFixture fixture;
};

}  // namespace tide_link::test
