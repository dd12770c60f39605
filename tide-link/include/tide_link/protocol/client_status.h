#pragma once
// The small enumerations that client packets carry as their protocol numbers.

#include <cstdint>

namespace tide_link {

// A client's state as StatusUpdate reports it.
enum class ClientStatus : std::uint8_t {
  Unknown = 0,
  Connected = 5,
  Ready = 10,
  Playing = 20,
  Goal = 30,  // the player has reached the goal
};

// The state of a hint, as CreateHints and UpdateHint set it.
enum class HintStatus : std::uint8_t {
  Unspecified = 0,
  NoPriority = 10,
  Avoid = 20,
  Priority = 30,
  Found = 40,
};

// Whether LocationScouts also creates hints (one decimal digit on the wire).
enum class HintCreationMode : std::uint8_t {
  None = 0,         // only scout
  Announce = 1,     // create hints and announce all of them
  AnnounceNew = 2,  // create hints and announce only the new ones
};

}  // namespace tide_link
