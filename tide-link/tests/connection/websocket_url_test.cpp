/*
 * Checks how URL text is split into the parts needed to connect, and which text is refused.
 * Accepted URLs are compared as whole values, so a new field or changed default shows up in the
 * table. Refusals are compared by message where the rule is the parser's own, and only by kind for
 * text that is no URL at all.
 */
#include "tide_link/connection/websocket_url.h"

#include <gtest/gtest.h>

namespace tide_link {
namespace {

struct UrlCase {
  const char* url;
  std::optional<WebSocketUrl> parsed;  // nullopt: a URL error
  // Used only when parsed is empty.
  const char* error = "";
};

TEST(WebSocketUrl, Rules) {
  // IP literals set the flag, and IPv6 loses its brackets in the host but keeps them in the header
  // text. That text also keeps the port as written: 000000000000000000080 connects to port 80 yet
  // stays unshortened. Ports end at 65535, so 65536 is refused.
  const UrlCase cases[] = {
      {"ws://archipelago.test",
       WebSocketUrl{"ws", "archipelago.test", false, 38281, "archipelago.test", "/"}},
      {"wss://archipelago.test:1234/room?x=1",
       WebSocketUrl{"wss", "archipelago.test", false, 1234, "archipelago.test:1234", "/room?x=1"}},
      {"ws://archipelago.test:/",
       WebSocketUrl{"ws", "archipelago.test", false, 38281, "archipelago.test", "/"}},
      {"ws://archipelago.test:65535",
       WebSocketUrl{"ws", "archipelago.test", false, 65535, "archipelago.test:65535", "/"}},
      {"ws://127.0.0.1:38282",
       WebSocketUrl{"ws", "127.0.0.1", true, 38282, "127.0.0.1:38282", "/"}},
      {"ws://[::1]:5000/", WebSocketUrl{"ws", "::1", true, 5000, "[::1]:5000", "/"}},
      {"ws://[::1]", WebSocketUrl{"ws", "::1", true, 38281, "[::1]", "/"}},
      // The scheme is checked when the connection is opened.
      {"http://archipelago.test",
       WebSocketUrl{"http", "archipelago.test", false, 38281, "archipelago.test", "/"}},
      {"ws://archipelago.test:99999", std::nullopt, "URL error: invalid port number 99999"},
      {"ws://archipelago.test:65536", std::nullopt, "URL error: invalid port number 65536"},
      {"ws://archipelago.test:000000000000000000080",
       WebSocketUrl{"ws", "archipelago.test", false, 80, "archipelago.test:000000000000000000080",
                    "/"}},
      {"ws:///room", std::nullopt, "URL error: no host name in the URL"},
      {"ws://:1234", std::nullopt, "URL error: no host name in the URL"},
      {"mailto:player@archipelago.test", std::nullopt, "URL error: no host name in the URL"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    auto parsed = parse_websocket_url(c.url);
    if (c.parsed) {
      ASSERT_TRUE(parsed) << to_string(parsed.error());
      EXPECT_EQ(*parsed, *c.parsed);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(to_string(parsed.error()), c.error);
    }
  }
}

TEST(WebSocketUrl, TextThatIsNoUrlIsAUrlError) {
  // The second text is empty and the third has a space in its host.
  for (const char* url : {"archipelago.test:38281", "", "ws://bad host"}) {
    SCOPED_TRACE(url);
    auto parsed = parse_websocket_url(url);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind, WebSocketError::Kind::Url);
  }
}

}  // namespace
}  // namespace tide_link
