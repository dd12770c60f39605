/*
 * Turns URL text into the scheme, host, port, request target and host header of a WebSocketUrl, or
 * into an error of kind Url. The scheme is copied as found and isn't checked here. Each text field
 * is copied out of the parsed view.
 */
#include "tide_link/connection/websocket_url.h"

#include <fmt/format.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace tide_link {
namespace {

WebSocketError url_error(std::string detail) {
  return WebSocketError{WebSocketError::Kind::Url, std::move(detail)};
}

}  // namespace

Result<WebSocketUrl, WebSocketError> parse_websocket_url(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed)
    return Err(url_error(fmt::format("cannot parse {}: {}", url, parsed.error().message())));
  const boost::urls::url_view& view = *parsed;

  WebSocketUrl result;
  result.scheme = std::string(view.scheme());
  if (!view.has_authority() || view.host_type() == boost::urls::host_type::none ||
      view.encoded_host().empty()) {
    return Err(url_error("no host name in the URL"));
  }
  result.host = view.host_address();
  result.host_is_ip_literal = view.host_type() == boost::urls::host_type::ipv4 ||
                              view.host_type() == boost::urls::host_type::ipv6;
  result.host_header = std::string(view.encoded_host_and_port());

  // The URL grammar guarantees digits only; Boost.URL's own number wraps above 65535, so the
  // range is checked on the text.
  const std::string_view port = view.has_port() ? std::string_view(view.port()) : "";
  if (!port.empty()) {
    std::uint32_t number = 0;
    for (char digit : port) {
      number = number * 10 + static_cast<std::uint32_t>(digit - '0');
      // Checking after each digit keeps number small enough that the next step can't overflow 32
      // bits, however long the port text is.
      if (number > 65535) return Err(url_error(fmt::format("invalid port number {}", port)));
    }
    result.port = static_cast<std::uint16_t>(number);
  } else {
    result.port = kDefaultArchipelagoPort;
    // Also reached for "host:", whose port is empty; the host alone leaves out the dangling colon.
    result.host_header = std::string(view.encoded_host());
  }

  const std::string_view path = view.encoded_path();
  result.target = path.empty() ? std::string(1, '/') : std::string(path);
  if (view.has_query()) {
    result.target += '?';
    result.target += std::string(view.encoded_query());
  }
  return result;
}

}  // namespace tide_link
