// Any bytes given to decode_server_frame yield either messages or an error text, never a crash,
// a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tide_link/protocol/data_package.h"
#include "tide_link/protocol/server_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  // The same bytes as a data-package cache file, which is read straight from text.
  (void)tide_link::read_cached_game_data(frame);
  auto decoded = tide_link::decode_server_frame(frame);
  if (!decoded.ok()) {
    // Building the displayed text exercises the position and message formatting as well.
    const std::string shown = decoded.error().to_string();
    if (shown.empty()) __builtin_trap();
  }
  return 0;
}
