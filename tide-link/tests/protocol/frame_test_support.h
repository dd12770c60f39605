#pragma once
// Helpers for tests that read packets through decode_server_frame, the way the session client
// receives them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tide_link/protocol/server_message.h"

namespace tide_link::testing {

// Decodes a frame that must hold exactly one packet of kind T and returns its record.
template <class T>
T decode_single(std::string_view frame) {
  auto decoded = decode_server_frame(frame);
  if (!decoded.ok()) {
    ADD_FAILURE() << "frame " << frame << " failed: " << decoded.error().to_string();
    return T{};
  }
  if (decoded->size() != 1 || !std::holds_alternative<T>(decoded->front())) {
    ADD_FAILURE() << "frame " << frame << " did not hold exactly one packet of the expected kind";
    return T{};
  }
  return std::get<T>(std::move(decoded->front()));
}

// Decodes a frame that must fail and returns the error message without its position.
inline std::string decode_failure(std::string_view frame) {
  auto decoded = decode_server_frame(frame);
  if (decoded.ok()) {
    ADD_FAILURE() << "frame " << frame << " decoded although it should fail";
    return {};
  }
  EXPECT_TRUE(decoded.error().has_position()) << decoded.error().message;
  return decoded.error().message;
}

// One packet body that either reads or fails with a message; `check` runs on success.
template <class T>
struct PacketCase {
  std::string name;
  std::string frame;
  std::string error;                         // empty: the frame must decode
  std::function<void(const T&)> check = {};  // may be empty
};

template <class T>
void run_packet_cases(const std::vector<PacketCase<T>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.frame);
    if (c.error.empty()) {
      const T record = decode_single<T>(c.frame);
      if (c.check) c.check(record);
    } else {
      EXPECT_EQ(decode_failure(c.frame), c.error);
    }
  }
}

}  // namespace tide_link::testing
