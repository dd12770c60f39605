/*
 * Exercises an open WebSocketLink against a local test server, from the upgrade request to the end
 * of the connection. A test opens a link through the fixture, makes the server send frames or raw
 * bytes, and pumps the link; what arrives is queued in link.frames() as texts or errors, in order,
 * and an error that ends the connection is the last entry. Nothing is read unless the test pumps
 * or waits for a frame, so the tests can decide what is already in the socket when reading starts.
 * Server-side effects are waited for with deadlines, since they do not happen in step with the
 * client. The last test leaves an open unfinished and destroys its io_context.
 */
#include "tide_link/connection/websocket_link.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "../log_capture.h"
#include "archipelago_test_server/test_server.h"
#include "link_driver.h"

namespace tide_link {
namespace {

using archipelago_test_server::ReceivedFrame;
using archipelago_test_server::TestServer;
using archipelago_test_server::TestServerOptions;
using testing::FixedResolver;
using testing::LinkDriver;
using testing::LogCapture;
using testing::loopback;

TestServerOptions with_deflate(bool deflate = true) {
  TestServerOptions options;
  options.deflate = deflate;
  return options;
}

// The permessage-deflate payload of a message of `count` copies of `c`, compressed with an
// 11-bit window as negotiated.
std::string deflated_repeats(char c, std::size_t count) {
  z_stream stream{};
  // Negative window bits make zlib write raw deflate data without its header and checksum, the
  // form permessage-deflate carries.
  deflateInit2(&stream, 9, Z_DEFLATED, -kDeflateWindowBits, 8, Z_DEFAULT_STRATEGY);
  const std::string chunk(1024 * 1024, c);
  std::string out;
  char buffer[64 * 1024];
  // `left` is reduced before compressing, so it is 0 exactly in the last round and selects the
  // flush. For 1 MiB + 1 bytes, the first round takes 1 MiB without a flush and the second takes 1
  // byte with the sync flush.
  for (std::size_t left = count; left > 0;) {
    const std::size_t n = std::min(left, chunk.size());
    left -= n;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = static_cast<uInt>(n);
    // A full output buffer may mean that zlib holds more output, so it is called again until it
    // leaves room in the buffer.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, left == 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  out.resize(out.size() - 4);  // the flush's 00 00 ff ff, left out on the wire
  return out;
}

// std::get throws when the frame holds the other alternative; here the text has been ruled out, so
// an error is what remains.
std::string text_of(const IncomingFrame& frame) {
  if (const auto* text = std::get_if<std::string>(&frame)) return "text: " + *text;
  return "error: " + to_string(std::get<ClientError>(frame));
}

class WebSocketLinkTest : public ::testing::Test {
 protected:
  // Opens a link to `server`; fails the test when it does not open.
  WebSocketLink open(TestServer& server) {
    auto result = driver.open(server.url("ws"));
    if (!result) ADD_FAILURE() << "open did not finish";
    if (result && !*result) ADD_FAILURE() << to_string(result->error());
    // There is no link to return after a failure, and a recorded failure alone would not stop the
    // function, so the process is ended.
    if (!result || !*result) std::abort();
    return std::move(**result);
  }

  // Pumps until `link` holds at least `count` entries.
  void pump_for(WebSocketLink& link, std::size_t count) {
    // A failed ASSERT returns from this helper only, not from the test that called it. Callers
    // therefore assert the number of frames again before they index into them.
    ASSERT_TRUE(driver.pump_until(link, [&] { return link.frames().size() >= count; }))
        << "have " << link.frames().size() << " of " << count;
  }

  LinkDriver driver;
};

TEST_F(WebSocketLinkTest, OffersPermessageDeflateWithWindowBits11) {
  TestServer server(with_deflate());
  WebSocketLink link = open(server);
  const auto requests = server.upgrade_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/");
  EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(requests[0].header("Sec-WebSocket-Extensions"),
            "permessage-deflate; server_max_window_bits=11; client_max_window_bits=11");
}

TEST_F(WebSocketLinkTest, LogsConnectionProgressAndTheServersAnswer) {
  TestServer server(with_deflate());
  // The capture has to exist before the open, because the lines looked for are logged while it
  // runs.
  LogCapture capture;
  WebSocketLink link = open(server);
  EXPECT_EQ(capture.count("Establishing TCP connection to 127.0.0.1:" +
                          std::to_string(server.port()) + "..."),
            1u);
  EXPECT_EQ(capture.count("Upgrading to WebSocket..."), 1u);
  const auto* response = capture.find_containing("WebSocket response: 101 Switching Protocols\n");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->level, LogLevel::Info);
  EXPECT_EQ(response->target, "tide_link::connection::socket");
  EXPECT_NE(response->message.find(
                "\"sec-websocket-extensions\": \"permessage-deflate; server_max_window_bits=11"),
            std::string::npos)
      << response->message;
}

TEST_F(WebSocketLinkTest, RoundTripsMultiMegabyteMessagesWithAndWithoutDeflate) {
  for (bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflate" : "no deflate");
    TestServerOptions options = with_deflate(deflate);
    // The server's limit has to exceed the message of just over 3 MiB, or the server would close
    // instead of echoing it.
    options.max_client_message_bytes = 8 * 1024 * 1024;
    TestServer server(options);
    server.set_handlers(
        nullptr, [](auto& connection, const std::string& text) { connection.send_text(text); });
    WebSocketLink link = open(server);
    std::string message = "[";
    // The running number makes every object different, so a piece lost, repeated or out of place
    // changes the text.
    for (int i = 0; message.size() < 3 * 1024 * 1024; ++i) {
      message += "{\"cmd\":\"Print\",\"text\":\"item " + std::to_string(i) + "\"},";
    }
    message.back() = ']';
    ASSERT_TRUE(link.send_text(message));
    pump_for(link, 1);
    ASSERT_EQ(link.frames().size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch prints 200 characters rather than two texts
    // of several megabytes.
    EXPECT_TRUE(std::get<std::string>(link.frames().front()) == message)
        << text_of(link.frames().front()).substr(0, 200);
    EXPECT_EQ(server.received_texts().size(), 1u);
  }
}

// A message larger than a poll's read budget: pumping takes it in several polls, and waiting
// for a frame goes on past the spent budget by itself.
TEST_F(WebSocketLinkTest, AMessageBeyondAPollsBudgetArrivesWhole) {
  // The payload is twice the budget plus 4 bytes of brackets and quotes, so two polls cannot take
  // it all.
  const std::string text = "[\"" + std::string(2 * kMaxBytesPerPoll, 'x') + "\"]";
  for (bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "waiting for a frame" : "pumping");
    TestServer server;
    WebSocketLink link = open(server);
    server.send_text(text);
    if (waiting) {
      bool arrived = false;
      // Nothing calls pump() in this case: run_until only runs the io_context, so wait_for_frame
      // itself has to read on until the message is whole.
      boost::asio::co_spawn(
          driver.io,
          [&]() -> boost::asio::awaitable<void> {
            co_await link.wait_for_frame();
            arrived = true;
          },
          boost::asio::detached);
      ASSERT_TRUE(driver.run_until([&] { return arrived; }));
    } else {
      pump_for(link, 1);
    }
    ASSERT_EQ(link.frames().size(), 1u);
    EXPECT_TRUE(std::get<std::string>(link.frames().front()) == text);
    // Only the payload is counted; the frame's header is not part of the number.
    EXPECT_EQ(link.message_bytes_received(), text.size());
  }
}

TEST_F(WebSocketLinkTest, KeepsTextAndBinaryFramesInOrderAndGoesOn) {
  TestServer server;
  WebSocketLink link = open(server);
  server.send_text("[1]");
  server.send_binary(std::string("\x01\x02", 2));
  server.send_text("[2]");
  pump_for(link, 3);
  ASSERT_EQ(link.frames().size(), 3u);
  EXPECT_EQ(text_of(link.frames()[0]), "text: [1]");
  // A binary message becomes an error entry that carries its bytes and keeps its place between the
  // texts. Unlike an error that ends the connection, it leaves the link open, so "[2]" still
  // arrives.
  EXPECT_EQ(
      std::get<ClientError>(link.frames()[1]),
      (ClientError{ClientError::Protocol{ProtocolError{ProtocolError::BinaryMessage{{1, 2}}}}}));
  EXPECT_EQ(text_of(link.frames()[2]), "text: [2]");
  EXPECT_TRUE(link.is_open());
}

TEST_F(WebSocketLinkTest, AnswersPingsWhileNothingIsQueued) {
  TestServer server;
  WebSocketLink link = open(server);
  server.send_ping("keep-alive");
  const auto ponged = [&] {
    for (const ReceivedFrame& frame : server.received_frames()) {
      if (frame.kind == ReceivedFrame::Kind::Pong && frame.payload == "keep-alive") return true;
    }
    return false;
  };
  // The link queues nothing for a ping, so the wait has to be on what the server receives. Pumping
  // alone must get the pong written.
  EXPECT_TRUE(driver.pump_until(link, ponged));
  EXPECT_TRUE(link.frames().empty());
  EXPECT_TRUE(link.is_open());
}

// The bytes of a data message count as they arrive, before the message is whole; a ping's
// never do (the TCP count takes both).
TEST_F(WebSocketLinkTest, CountsDataMessageBytesAsTheyArriveButNoControlFrames) {
  TestServer server;
  WebSocketLink link = open(server);
  // Taken after the open, so that the comparison below sees only the growth caused by the ping.
  const std::uint64_t opened_bytes = link.bytes_received();
  server.send_ping("keep-alive");
  // frames_received takes in control frames, which makes it the sign that the ping has been read
  // although nothing is queued.
  ASSERT_TRUE(driver.pump_until(link, [&] { return link.frames_received() == 1; }));
  EXPECT_GT(link.bytes_received(), opened_bytes);
  EXPECT_EQ(link.message_bytes_received(), 0u);

  const std::string text = "[" + std::string(1000, 'x') + "]";
  const std::string frame = TestServer::encode_frame(0x1, text);
  // The text has 1002 bytes, too many for the 7-bit length, so an unmasked frame has 2 + 2 header
  // bytes. Of the first 500 bytes sent, 496 are then payload.
  const std::size_t header = frame.size() - text.size();
  server.send_raw(frame.substr(0, 500));
  ASSERT_TRUE(
      driver.pump_until(link, [&] { return link.message_bytes_received() == 500 - header; }));
  EXPECT_TRUE(link.frames().empty());
  server.send_raw(frame.substr(500));
  pump_for(link, 1);
  EXPECT_EQ(text_of(link.frames()[0]), "text: " + text);
  EXPECT_EQ(link.message_bytes_received(), text.size());
}

TEST_F(WebSocketLinkTest, CloseFrameEndsReadingEvenWhenDataFollows) {
  TestServer server;
  LogCapture capture;
  WebSocketLink link = open(server);
  // Both frames go out in one piece, so the text may already be in the client's buffer when the
  // close is handled. The close payload is status 1000 in network byte order: 0x03 * 256 + 0xe8 =
  // 768 + 232.
  server.send_raw(TestServer::encode_frame(0x8, std::string("\x03\xe8", 2)) +
                  TestServer::encode_frame(0x1, "[\"after close\"]"));
  ASSERT_TRUE(driver.pump_until(link, [&] { return !link.is_open(); }));
  // Whatever else arrives is never read.
  link.pump();
  ASSERT_EQ(link.frames().size(), 1u);
  EXPECT_EQ(text_of(link.frames().front()), "error: Connection closed normally");
  EXPECT_EQ(capture.count("--> [closed]"), 1u);
  EXPECT_EQ(capture.find_containing("after close"), nullptr);
  EXPECT_EQ(to_string(link.send_text("[]").error()), "Trying to work with closed connection");
}

TEST_F(WebSocketLinkTest, ADroppedConnectionIsTheLastEntry) {
  TestServer server;
  LogCapture capture;
  WebSocketLink link = open(server);
  server.send_text("[\"before\"]");
  server.drop_connection();
  pump_for(link, 2);
  // Data that came before the loss must not be dropped with the connection: the text stays first
  // and the error follows it.
  ASSERT_EQ(link.frames().size(), 2u);
  EXPECT_EQ(text_of(link.frames()[0]), "text: [\"before\"]");
  const auto& error = std::get<ClientError>(link.frames()[1]);
  EXPECT_TRUE(std::holds_alternative<ClientError::WebSocket>(error.value)) << error;
  EXPECT_TRUE(ends_connection(error));
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(capture.count("--> [error] " + to_string(error)), 1u);
}

// Printable text that deflate cannot shrink much, so that a compressed message too is copied
// into the WebSocket layer's write buffer in many pieces.
std::string incompressible_text(std::size_t size) {
  std::string text(size, ' ');
  // A fixed start value gives the same text in every run. The unsigned arithmetic wraps modulo
  // 2^32, which the generator relies on.
  std::uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    // The remainder is 0 to 93, so the characters run from '!' (33) to '~' (126), which is valid
    // UTF-8 as a text frame requires. The first state is 3554416254; shifted right by 16 it is
    // 54236, the remainder is 92, and the character is 125, '}'.
    c = static_cast<char>('!' + (state >> 16) % 94);
  }
  return text;
}

// The server records the loss of the TCP connection as an entry among its frames, so looking at
// the last entry covers an end with and without a close frame. No entries at all means the
// connection is not over yet.
bool connection_over(const TestServer& server) {
  const auto frames = server.received_frames();
  return !frames.empty() && (frames.back().kind == ReceivedFrame::Kind::Close ||
                             frames.back().kind == ReceivedFrame::Kind::Disconnected);
}

// However the connection ends while a multi-megabyte message is still being written, the
// message stays alive until its write has finished (the sanitizer build sees any read of freed
// memory) and nothing queued behind it is written.
TEST_F(WebSocketLinkTest, EndingWhileALargeMessageIsWrittenLeavesTheWriteItsMessage) {
  // Says whether the end is set off before the large message is handed to the link or once it is
  // queued. Without an `end` function the second kind relies on the server's limit or on dropping
  // the link.
  enum class Trigger { BeforeTheWrite, DuringTheWrite };
  struct Case {
    const char* name;
    std::size_t server_limit;
    Trigger trigger;
    // Makes the connection end; null: the message over the server's limit does.
    std::function<void(TestServer&, WebSocketLink&)> end;
    // The link's last entry, or "" when the owner dropped the link.
    std::string error;
  };
  const std::string closed = "Connection closed normally";
  const Case cases[] = {
      {"the server's close frame", kMaxMessageBytes, Trigger::BeforeTheWrite,
       [](TestServer& server, WebSocketLink&) {
         server.send_raw(TestServer::encode_frame(0x8, std::string("\x03\xe8", 2)));
       },
       closed},
      // The close or, when the server has shut its socket first, the failed write.
      {"the server's close 1009 for a message over its limit", 1024 * 1024, Trigger::DuringTheWrite,
       nullptr, "any"},
      {"the server dropping the connection", kMaxMessageBytes, Trigger::DuringTheWrite,
       [](TestServer& server, WebSocketLink&) { server.drop_connection(); }, "any"},
      {"the keep-alive loss", kMaxMessageBytes, Trigger::DuringTheWrite,
       [](TestServer&, WebSocketLink& link) { link.end_as_timed_out(); },
       "IO error: The socket was closed due to a timeout"},
      {"the owner dropping the link", kMaxMessageBytes, Trigger::DuringTheWrite, nullptr, ""},
  };
  // With 94 evenly spread characters, deflate needs about 6.5 bits for each, so the 8 MiB stay
  // above 6 MiB when compressed. That is still far over the 1 MiB server limit and too much to be
  // written at once.
  const std::string large = incompressible_text(8 * 1024 * 1024);
  for (bool deflate : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (deflate ? ", deflate" : ""));
      TestServerOptions options = with_deflate(deflate);
      options.max_client_message_bytes = c.server_limit;
      TestServer server(options);
      // Held in an optional so that a case can destroy the link while its write is still under
      // way.
      std::optional<WebSocketLink> link = open(server);
      if (c.trigger == Trigger::BeforeTheWrite) {
        // Sent before the link reads again, so it is read while the write is under way.
        c.end(server, *link);
        ASSERT_TRUE(server.wait_until_sent());
      }
      ASSERT_TRUE(link->send_text(large));
      // The ping and the second text wait behind the large message, so there is something queued
      // that must not go out after the end.
      ASSERT_TRUE(link->send_ping());
      ASSERT_TRUE(link->send_text("[\"queued\"]"));
      if (c.trigger == Trigger::DuringTheWrite && c.end) c.end(server, *link);
      if (c.error.empty()) {
        // From here on nobody pumps; only the io_context can finish the write or report its
        // failure.
        link.reset();
      } else {
        ASSERT_TRUE(driver.pump_until(*link, [&] { return !link->is_open(); }));
        ASSERT_FALSE(link->frames().empty());
        const auto* error = std::get_if<ClientError>(&link->frames().back());
        ASSERT_NE(error, nullptr) << text_of(link->frames().back());
        EXPECT_TRUE(ends_connection(*error)) << *error;
        // "any" accepts whichever error comes first, since a failed write and the server's end
        // race each other; it must still be one that ends the connection.
        if (c.error != "any") {
          EXPECT_EQ(to_string(*error), c.error);
        }
        EXPECT_EQ(to_string(link->send_text("[]").error()),
                  "Trying to work with closed connection");
      }
      // The server reads on until its connection is over: the write in flight goes on after the
      // end and finishes or fails, with its handler run.
      ASSERT_TRUE(driver.run_until([&] {
        if (link) link->pump();
        return connection_over(server);
      }));
      link.reset();
      // A cancelled operation still completes through the io_context, so the handlers left by
      // dropping the link are run here, where a sanitizer would see them touch a freed message.
      driver.io.poll();
      for (const std::string& text : server.received_texts()) {
        EXPECT_NE(text, "[\"queued\"]");
      }
    }
  }
}

TEST_F(WebSocketLinkTest, AnIdlePumpReturnsWithNothing) {
  TestServer server;
  WebSocketLink link = open(server);
  // pump() must not block when the socket has nothing to read, and the second call checks that it
  // can be repeated in the state the first one left.
  link.pump();
  link.pump();
  EXPECT_TRUE(link.frames().empty());
  EXPECT_TRUE(link.is_open());
}

TEST_F(WebSocketLinkTest, APollReadsAtMost256FramesAndTheRestNextTime) {
  TestServer server;
  WebSocketLink link = open(server);
  for (int i = 0; i < 300; ++i) server.send_text("[" + std::to_string(i) + "]");
  // All 300 frames must be on their way before the first pump; otherwise it could stop for lack of
  // data and not because of the limit.
  ASSERT_TRUE(server.wait_until_sent());
  link.pump();
  // With the limit at 256, 44 frames are left for the pumps that follow.
  EXPECT_EQ(link.frames().size(), kMaxFramesPerPoll);
  pump_for(link, 300);
  ASSERT_EQ(link.frames().size(), 300u);
  EXPECT_EQ(text_of(link.frames()[299]), "text: [299]");
}

TEST_F(WebSocketLinkTest, AMessageOverTheLimitEndsTheConnection) {
  struct Case {
    const char* name;
    bool deflate;
    std::function<void(TestServer&)> send;
  };
  const Case cases[] = {
      // A frame header announcing more than the limit: refused before any payload.
      {"announced", false,
       [](TestServer& server) {
         // The first byte marks a final text frame; the second holds length code 127, which says
         // that a 64-bit length follows.
         std::string header("\x81\x7f", 2);
         const std::uint64_t size = kMaxMessageBytes + 1;
         // Writes the length's eight bytes with the highest first, as the frame format demands. No
         // payload follows, so the error can come only from the announced size.
         for (int shift = 56; shift >= 0; shift -= 8) {
           header.push_back(static_cast<char>((size >> shift) & 0xff));
         }
         server.send_raw(header);
       }},
      // A small compressed frame that inflates beyond the limit.
      {"inflated", true,
       [](TestServer& server) {
         // 0x40 is the RSV1 bit, with which permessage-deflate marks a compressed message, and 0x1
         // is the text opcode. The frame itself is small, so the limit has to be applied to the
         // inflated size, here one byte over.
         server.send_raw(
             TestServer::encode_frame(0x40 | 0x1, deflated_repeats('a', kMaxMessageBytes + 1)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server(with_deflate(c.deflate));
    WebSocketLink link = open(server);
    c.send(server);
    pump_for(link, 1);
    ASSERT_EQ(link.frames().size(), 1u);
    EXPECT_EQ(text_of(link.frames().front()), "error: Space limit exceeded: message too long");
    EXPECT_FALSE(link.is_open());
  }
}

TEST_F(WebSocketLinkTest, UpgradeRefusedWithHttp404) {
  TestServerOptions options;
  options.refuse_upgrade_with_404 = true;
  TestServer server(options);
  // The TCP connection succeeds and the server answers in HTTP, so its status line is what the
  // error reports.
  auto result = driver.open(server.url("ws"));
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(to_string(result->error()), "HTTP error: 404 Not Found");
}

TEST_F(WebSocketLinkTest, UnsupportedSchemeFailsAfterTheTcpConnection) {
  TestServer server;
  auto result = driver.open(server.url("http"));
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(to_string(result->error()), "URL error: unsupported URL scheme http");
  // The accepted connection without an upgrade request shows that the scheme is refused between
  // the two steps.
  EXPECT_TRUE(server.wait_until([&] { return server.accept_count() == 1; }));
  EXPECT_TRUE(server.upgrade_requests().empty());
}

TEST_F(WebSocketLinkTest, PortIsTheUrlsOrTheDefault) {
  TestServer server;
  struct Case {
    std::string url;
    std::uint16_t port;
  };
  // A colon with no digits after it counts as no port, so the third URL gets the same default as
  // the first.
  const Case cases[] = {{"ws://archipelago.test", 38281},
                        {"ws://archipelago.test:1234", 1234},
                        {"ws://archipelago.test:", 38281}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The resolver sends every name to the local server, whatever port it was asked for.
    auto resolver = std::make_shared<FixedResolver>(
        std::vector<boost::asio::ip::tcp::endpoint>{loopback(server.port())});
    auto result = driver.open(c.url, nullptr, resolver);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ(resolver->asked_host, "archipelago.test");
    EXPECT_EQ(resolver->asked_port, c.port);
  }
  const auto requests = server.upgrade_requests();
  ASSERT_EQ(requests.size(), 3u);
  // The Host header names a port only when the URL does; the default is left out. The requests are
  // in the order of the cases because each open finishes before the next starts.
  EXPECT_EQ(requests[0].header("Host"), "archipelago.test");
  EXPECT_EQ(requests[1].header("Host"), "archipelago.test:1234");
}

TEST_F(WebSocketLinkTest, UnparsableUrlFailsBeforeAnyConnection) {
  // The URL has an empty host before its path. The resolver has no address to offer, and its empty
  // asked_host below shows that the open failed before any lookup.
  auto resolver = std::make_shared<FixedResolver>(std::vector<boost::asio::ip::tcp::endpoint>{});
  auto result = driver.open("ws:///room", nullptr, resolver);
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(to_string(result->error()), "URL error: no host name in the URL");
  EXPECT_TRUE(resolver->asked_host.empty());
}

TEST_F(WebSocketLinkTest, RefusedTcpConnectionIsAnIoError) {
  auto result = driver.open("ws://127.0.0.1:" + std::to_string(testing::unused_port()));
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(
      result->error(),
      (ClientError{ClientError::Io{{IoError::Kind::Os, "Connection refused (os error 111)"}}}));
}

TEST_F(WebSocketLinkTest, DroppingTheLinkClosesTheConnection) {
  TestServer server;
  {
    // The inner scope destroys the link while the server and the io_context live on, so that the
    // server can report how the connection ended.
    WebSocketLink link = open(server);
    ASSERT_TRUE(link.send_text("[\"bye\"]"));
    driver.pump_until(link, [&] { return server.received_texts().size() == 1; });
  }
  driver.io.poll();
  // The server sees the TCP connection end without a closing handshake.
  ASSERT_TRUE(server.wait_until([&] {
    const auto frames = server.received_frames();
    return !frames.empty() && frames.back().kind == ReceivedFrame::Kind::Disconnected;
  }));
  // Destroying the link only closes the socket: a Close frame would mean that a closing handshake
  // had been started.
  for (const ReceivedFrame& frame : server.received_frames()) {
    EXPECT_NE(frame.kind, ReceivedFrame::Kind::Close);
  }
}

}  // namespace
}  // namespace tide_link

namespace tide_link {
namespace {

// No time-outs: an open against a server that accepts and then stays silent waits until its
// owner drops the io_context, which abandons it cleanly.
TEST(WebSocketLinkOpen, AServerThatNeverAnswersLeavesTheOpenWaitingUntilDropped) {
  TestServerOptions options;
  options.hang_after_accept = true;
  TestServer server(options);
  // One server takes both opens, so its count goes on from one scheme to the next: 1 after "ws", 2
  // after "wss".
  std::size_t accepts = 0;
  for (const char* scheme : {"ws", "wss"}) {
    SCOPED_TRACE(scheme);
    // On the heap, so that the io_context can be destroyed at a chosen moment while the open is
    // still suspended. `result`, which the coroutine refers to, outlives that moment.
    auto driver = std::make_unique<LinkDriver>();
    std::optional<Result<WebSocketLink, ClientError>> result;
    boost::asio::co_spawn(
        driver->io,
        [&]() -> boost::asio::awaitable<void> {
          result.emplace(co_await open_websocket_link(server.url(scheme), nullptr, nullptr));
        },
        boost::asio::detached);
    ++accepts;
    ASSERT_TRUE(driver->run_until([&] { return server.accept_count() == accepts; }));
    // Runs whatever is ready after the accept, so that an open that fails at once would have
    // filled `result` before the check.
    driver->io.poll();
    EXPECT_FALSE(result.has_value());
    // Destroying the io_context destroys the suspended coroutine without resuming it, so `result`
    // must still be empty afterwards.
    driver.reset();
    EXPECT_FALSE(result.has_value());
  }
}

}  // namespace
}  // namespace tide_link
