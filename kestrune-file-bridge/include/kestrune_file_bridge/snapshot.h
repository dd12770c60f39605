#pragma once
// snapshot.json: the game's published state, rewritten by the game as it runs and read by the
// client on every poll. Read strictly: exactly these twelve keys at the top level (any order),
// each once; the nested identity, capabilities and receipts skip keys they do not declare.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/session_identity.h"
#include "kestrune_file_bridge/capabilities.h"
#include "tide_link/json/read_error.h"

namespace kestrune_file_bridge {

inline constexpr const char* kSnapshotFileName = "snapshot.json";
inline constexpr std::size_t kMaxReceipts = 10'000;

struct Snapshot {
  std::uint32_t version = 0;  // must be 1
  std::string contract;
  std::string challenge;
  kestrune_client_core::SessionIdentity identity;
  std::string boot;             // one run of the game process
  std::uint64_t heartbeat = 0;  // the game's beat counter
  Capabilities capabilities;
  bool ready = false;
  std::set<std::int64_t> checked_locations;
  bool goal = false;
  std::map<std::string, kestrune_client_core::Effect> receipts;  // by effect id
  std::map<std::string, bool> permanent_states;                  // by effect id

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The snapshot in `text`, or the JSON reader's error with its position.
tide_link::ReadResult<Snapshot> parse_snapshot(std::string_view text);
inline tide_link::ReadResult<Snapshot> parse_document(std::string_view text,
                                                      std::type_identity<Snapshot>) {
  return parse_snapshot(text);
}

}  // namespace kestrune_file_bridge
