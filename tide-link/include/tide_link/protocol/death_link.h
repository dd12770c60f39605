#pragma once
// The shared death notice: a bounced message tagged "DeathLink" carries one as its data.

#include <optional>
#include <string>
#include <string_view>

#include "tide_link/json/json_value.h"
#include "tide_link/json/json_writer.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/time_point.h"

namespace tide_link {

// The tag that marks a bounced message as a death notice (exact, case-sensitive).
inline constexpr std::string_view kDeathLinkTag = "DeathLink";

struct DeathLink {
  TimePoint time;                    // when the death happened
  std::optional<std::string> cause;  // a description of the death
  std::string source;                // the name of the player the death comes from

  friend bool operator==(const DeathLink&, const DeathLink&) = default;
};

// Reads a death notice from a bounced message's data (null when the message had none). Object
// members are examined in key order; a missing "time" is reported before a missing "source".
// The array form is time, cause, source. Errors carry no position.
ReadResult<DeathLink> read_death_link(const JsonValue& data);

// Appends {"time":...,"cause":...,"source":...}; "cause" is null when absent.
void write_death_link(std::string& out, const DeathLink& death);
void json_field_death_link(JsonObjectWriter& object, std::string_view key, const DeathLink& death);

}  // namespace tide_link
