// Opening a connection: URL, TCP, TLS with its fallback to the system trust store, upgrade.

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/status.hpp>
#include <cctype>

#include "error_mapping.h"
#include "socket_log.h"
#include "tide_link/connection/websocket_link.h"
#include "tide_link/connection/websocket_url.h"
#include "websocket_link_core.h"

namespace tide_link {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using TlsStream = asio::ssl::stream<CountingTcpStream>;
// Awaited operations hand back their error code as a tuple element instead of throwing, so
// failures here become returned Err values.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

ClientError websocket_client_error(WebSocketError error) {
  return ClientError{ClientError::WebSocket{std::move(error)}};
}

// The raw code travels beside the mapped error because open_tls needs both: is_tls_error reads the
// code to decide on the fallback, while the mapped error is what gets logged or returned.
struct TlsFailure {
  boost::system::error_code code;
  WebSocketError error;
};

// Why the certificate check refused the server, when it did.
std::string verify_failure(TlsStream& stream) {
  const long result = SSL_get_verify_result(stream.native_handle());
  // OpenSSL also reports X509_V_OK when the server sent no certificate or the handshake failed
  // earlier, so the detail stays empty and the TLS error then has no certificate reason.
  if (result == X509_V_OK) return {};
  return X509_verify_cert_error_string(result);
}

// Sets the name the server must prove: SNI and a host-name check for names, an address check
// (without SNI) for IP literals.
bool expect_peer(TlsStream& stream, const WebSocketUrl& url) {
  SSL* ssl = stream.native_handle();
  // This parameter block belongs to the one SSL object, not to the shared context, so the expected
  // name does not leak into other connections. OpenSSL keeps ownership; it must not be freed here.
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (url.host_is_ip_literal) return X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str()) == 1;
  // A wildcard must fill the whole label: *.example.com can match a.example.com, but
  // a*.example.com matches nothing.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, url.host.c_str()) == 1 &&
         X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), url.host.size()) == 1;
}

// The config and URL are taken by reference, so the caller must keep both alive until the
// handshake has finished; open_tls does so by holding the config in its own frame.
asio::awaitable<Result<TlsStream, TlsFailure>> tls_handshake(CountingTcpStream tcp_stream,
                                                             const TlsClientConfig& config,
                                                             const WebSocketUrl& url) {
  TlsStream stream(std::move(tcp_stream), config.context());
  // This has to precede the handshake: SNI goes out in the first TLS message, and the name check
  // runs while the server's certificate is verified.
  if (!expect_peer(stream, url)) {
    co_return Err(TlsFailure{asio::error::invalid_argument,
                             {WebSocketError::Kind::Tls, "cannot set the expected server name"}});
  }
  auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::client, kNoThrow);
  // The verify result is stored in the SSL object, so it is read before the return destroys the
  // stream.
  if (ec) co_return Err(TlsFailure{ec, websocket_error_from(ec, verify_failure(stream))});
  co_return std::move(stream);
}

// The config accompanies the stream so that the link core can keep the TLS context for as long as
// the connection exists.
struct TlsSession {
  TlsStream stream;
  StreamKind kind;
  std::shared_ptr<const TlsClientConfig> config;
};

// The built-in TLS client first; on a TLS failure the operating system's trust store, over a
// new TCP connection to the same address (a failed handshake leaves its connection unusable).
asio::awaitable<Result<TlsSession, ClientError>> open_tls(
    TcpConnection tcp_connection, std::shared_ptr<const TlsClientConfig> tls,
    const WebSocketUrl& url, const ReceivedBytesCounter& received) {
  log(LogLevel::Info, kSocketLogTarget, "Upgrading connection to TLS with the built-in client...");
  // A config passed by the caller takes the place of the built-in roots here, and a success with
  // it is still reported as StreamKind::BuiltinTls.
  std::shared_ptr<const TlsClientConfig> builtin = tls ? tls : TlsClientConfig::builtin_roots();
  if (!builtin) {
    co_return Err(websocket_client_error(
        {WebSocketError::Kind::Tls, "the built-in root certificates are unavailable"}));
  }
  // Kept for a possible second attempt, which then needs no new name lookup and reaches the same
  // machine address.
  const tcp::endpoint endpoint = tcp_connection.endpoint;
  auto first = co_await tls_handshake(counting_stream(std::move(tcp_connection.socket), received),
                                      *builtin, url);
  if (first) co_return TlsSession{std::move(*first), StreamKind::BuiltinTls, builtin};
  // Another trust store can't cure a failure below TLS, such as a dropped TCP connection, so that
  // kind is returned at once.
  if (!is_tls_error(first.error().code)) co_return Err(websocket_client_error(first.error().error));

  log(LogLevel::Info, kSocketLogTarget,
      "Built-in TLS client failed: {}; trying the operating system's TLS service",
      to_string(first.error().error));
  auto system = TlsClientConfig::system_store();
  if (!system) {
    co_return Err(websocket_client_error({WebSocketError::Kind::Tls, std::move(system).error()}));
  }
  log(LogLevel::Info, kSocketLogTarget, "Establishing TCP connection to {}:{}...", url.host,
      url.port);
  auto second_connection = co_await connect_tcp_endpoint(endpoint);
  // From here on the newer failure is the one returned; the first handshake's error survives just
  // in the log line above. A failed reconnect is an Io error, not a WebSocket one.
  if (!second_connection) {
    co_return Err(ClientError{ClientError::Io{std::move(second_connection).error()}});
  }
  // Both attempts report to the same byte counter, so the count is not restarted for the second
  // connection.
  auto second = co_await tls_handshake(
      counting_stream(std::move(second_connection->socket), received), **system, url);
  if (!second) co_return Err(websocket_client_error(second.error().error));
  co_return TlsSession{std::move(*second), StreamKind::SystemTls, *system};
}

// Must be called before the upgrade handshake, because the compression settings are offered in the
// upgrade request and fixed by the server's reply.
template <class NextLayer>
void configure(websocket::stream<NextLayer>& stream) {
  // A longer incoming message fails the read, which ends the link, instead of growing the buffer
  // further.
  stream.read_message_max(kMaxMessageBytes);
  stream.write_buffer_bytes(kWriteBufferBytes);
  stream.auto_fragment(false);  // one message, one frame
  websocket::permessage_deflate deflate;
  // This merely offers compression; messages stay uncompressed when the server does not accept the
  // extension.
  deflate.client_enable = true;
  deflate.server_max_window_bits = kDeflateWindowBits;
  deflate.client_max_window_bits = kDeflateWindowBits;
  // Leaving takeover on for both directions keeps the compression window between messages, so text
  // repeated from earlier messages shrinks well, at the price of memory held per connection.
  deflate.server_no_context_takeover = false;
  deflate.client_no_context_takeover = false;
  deflate.compLevel = kDeflateLevel;
  stream.set_option(deflate);
  stream.text(true);
}

// A refusal with code 403 gives "403 Forbidden". The phrase comes from Beast's table for the code,
// not from the server's own status line.
std::string status_text(const websocket::response_type& response) {
  return fmt::format("{} {}", response.result_int(),
                     std::string_view(beast::http::obsolete_reason(response.result())));
}

// Upgrade: websocket followed by Connection: Upgrade becomes {"upgrade": "websocket",
// "connection": "Upgrade"}. Names are lowercased and values are copied without escaping, so the
// result is for reading in a log, not for parsing.
std::string headers_text(const websocket::response_type& response) {
  std::string text = "{";
  bool first = true;
  for (const auto& field : response) {
    if (!first) text += ", ";
    first = false;
    std::string name(field.name_string());
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the detour through unsigned char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text += fmt::format("\"{}\": \"{}\"", name, std::string_view(field.value()));
  }
  return text + "}";
}

template <class Core>
asio::awaitable<Result<WebSocketLink, ClientError>> upgrade(std::shared_ptr<Core> core,
                                                            const WebSocketUrl& url) {
  log(LogLevel::Info, kSocketLogTarget, "Upgrading to WebSocket...");
  // The reference stays valid across the awaits because this coroutine's own shared pointer keeps
  // the core alive.
  auto& stream = core->websocket();
  configure(stream);
  websocket::response_type response;
  auto [ec] = co_await stream.async_handshake(response, url.host_header, url.target, kNoThrow);
  // The server answered with a status other than 101, so the response is filled in and its status
  // says more than the error code would.
  if (ec == websocket::error::upgrade_declined) {
    co_return Err(websocket_client_error({WebSocketError::Kind::Http, status_text(response)}));
  }
  if (ec) co_return Err(websocket_client_error(websocket_error_from(ec)));
  log(LogLevel::Info, kSocketLogTarget, "WebSocket response: {}\n{}", status_text(response),
      headers_text(response));
  // From here the link owns the core and detaches it when destroyed; on the failure paths above no
  // link exists yet.
  co_return WebSocketLink(std::move(core));
}

}  // namespace

// The TLS config, resolver and counter may each be null, and a default then stands in. Everything
// is taken by value so that it lives in the coroutine across its awaits.
asio::awaitable<Result<WebSocketLink, ClientError>> open_websocket_link(
    std::string url, std::shared_ptr<const TlsClientConfig> tls,
    std::shared_ptr<TcpResolver> resolver, ReceivedBytesCounter received) {
  auto parsed = parse_websocket_url(url);
  if (!parsed) co_return Err(websocket_client_error(std::move(parsed).error()));
  if (!resolver) resolver = system_resolver();
  if (!received) received = std::make_shared<ReceivedBytes>();

  // The connection is made before the scheme is examined, so an unsupported scheme on an
  // unreachable host yields the Io error, not the Url one.
  auto tcp_connection = co_await connect_tcp_any(parsed->host, parsed->port, *resolver);
  if (!tcp_connection)
    co_return Err(ClientError{ClientError::Io{std::move(tcp_connection).error()}});

  if (parsed->scheme == "ws") {
    auto core = std::make_shared<PlainLinkCore>(
        counting_stream(std::move(tcp_connection->socket), received), StreamKind::Plain, nullptr,
        received);
    co_return co_await upgrade(std::move(core), *parsed);
  }
  if (parsed->scheme != "wss") {
    // A failure to close is dropped because the scheme error is the one to report.
    boost::system::error_code ignored;
    tcp_connection->socket.close(ignored);
    co_return Err(websocket_client_error(
        {WebSocketError::Kind::Url, fmt::format("unsupported URL scheme {}", parsed->scheme)}));
  }
  auto session = co_await open_tls(std::move(*tcp_connection), std::move(tls), *parsed, received);
  if (!session) co_return Err(std::move(session).error());
  auto core = std::make_shared<TlsLinkCore>(std::move(session->stream), session->kind,
                                            std::move(session->config), std::move(received));
  co_return co_await upgrade(std::move(core), *parsed);
}

}  // namespace tide_link
