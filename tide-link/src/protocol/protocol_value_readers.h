#pragma once
// Value readers for the protocol's own field kinds, in the form of json/value_readers.h so that
// record specs can name them: time points, permissions and slot types.

#include <string>
#include <utility>

#include "tide_link/json/value_readers.h"
#include "tide_link/protocol/network_slot.h"
#include "tide_link/protocol/permission.h"
#include "tide_link/protocol/time_point.h"

namespace tide_link {

// Epoch seconds (any JSON number) into a time point.
struct EpochSecondsReader {
  using value_type = TimePoint;
  static void write_expected(std::string& out) { json::F64Reader::write_expected(out); }
  template <class Source>
  static ReadResult<TimePoint> read(Source& source) {
    auto seconds = json::F64Reader::read(source);
    if (!seconds) return Err(std::move(seconds).error());
    auto time = time_point_from_epoch_seconds(*seconds);
    if (!time) return read_error(std::move(time).error());
    return *time;
  }
};

// A byte that must be one of a fixed set of codes: "invalid value: {byte}, expected one of: ...".
template <class Enum, const char* kAccepted, bool (*kIsAccepted)(std::uint8_t)>
struct ByteCodeReader {
  using value_type = Enum;
  static void write_expected(std::string& out) { json::U8Reader::write_expected(out); }
  template <class Source>
  static ReadResult<Enum> read(Source& source) {
    auto byte = json::U8Reader::read(source);
    if (!byte) return Err(std::move(byte).error());
    if (!kIsAccepted(*byte)) {
      return read_error("invalid value: " + std::to_string(*byte) +
                        ", expected one of: " + kAccepted);
    }
    return static_cast<Enum>(*byte);
  }
};

inline constexpr char kPermissionCodes[] = "0, 1, 2, 6, 7";
constexpr bool is_permission_code(std::uint8_t byte) { return byte <= 2 || byte == 6 || byte == 7; }
using PermissionReader = ByteCodeReader<Permission, kPermissionCodes, is_permission_code>;

inline constexpr char kSlotTypeCodes[] = "0, 1, 2";
constexpr bool is_slot_type_code(std::uint8_t byte) { return byte <= 2; }
using SlotTypeReader = ByteCodeReader<SlotType, kSlotTypeCodes, is_slot_type_code>;

}  // namespace tide_link
