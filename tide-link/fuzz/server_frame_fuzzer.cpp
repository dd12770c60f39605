// Any bytes given to decode_server_frame yield either messages or an error text, never a crash,
// a hang or a sanitizer report; and the same messages or error as the buffered reading, which
// every packet took before frames were read in place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/frame_decoding.h"
#include "tide_link/protocol/data_package.h"
#include "tide_link/protocol/server_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  // The same bytes as a data-package cache file, which is read straight from text.
  (void)tide_link::read_cached_game_data(frame);
  auto decoded = tide_link::decode_server_frame(frame);
  auto buffered = tide_link::decode_server_frame_buffered(frame);
  if (decoded.ok() != buffered.ok()) __builtin_trap();
  if (decoded.ok()) {
    if (*decoded != *buffered) __builtin_trap();
  } else {
    if (decoded.error() != buffered.error()) __builtin_trap();
    // Building the displayed text exercises the position and message formatting as well.
    const std::string shown = decoded.error().to_string();
    if (shown.empty()) __builtin_trap();
  }
  return 0;
}
