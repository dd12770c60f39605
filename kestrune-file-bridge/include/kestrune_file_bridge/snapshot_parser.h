#pragma once
// Reads successive versions of snapshot.json as parse_snapshot reads each of them, parsing anew
// only what changed. A running game rewrites its snapshot at every heartbeat while its receipts
// and permanent states, the bulk of the document, stay as they were; parsing them again on every
// poll would cost far more than everything else a poll does.
//
// The answer for a text is always exactly parse_snapshot's: the same snapshot, or the same error
// with the same position. How: a structural scan finds the top-level members; the values of
// `receipts` and `permanent_states`, and inside them each member, whose bytes equal those of the
// last successful parse are replaced in a reduced copy of the document by what is new in them;
// the reduced copy is parsed in full, so every check of the reader (keys, types, limits, depth,
// text outside the object) runs on every byte that was not already accepted in the same place.
// A value is a function of its bytes and of the depth at which it stands, and a reused value
// stands where it stood before, so the parse of the reduced copy plus the kept values is the
// parse of the whole. Whenever the reduced copy is refused, or the text is not shaped so that
// this holds (keys with escapes or repeated inside the two maps), the whole text is parsed and
// its own answer given.
//
// A delivery adds one member to each map, so a poll costs in proportion to the change, not to
// the maps: each map is compared with what is kept of it (KeptMapMembers), which scans only the
// members between the bytes it shares with the kept value at its start and at its end, and
// which also tells where the map's value ends. That end need not be where a bracket match would
// put it on text that is not JSON: the map's text is an object of exactly the members found
// (its structure between members checked by the scan, unchanged members identical to accepted
// ones, changed ones in the reduced copy), so if the reduced copy parses, the whole does too and
// gives the same.
//
// One thread at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_file_bridge/json_member_scan.h"
#include "kestrune_file_bridge/kept_map_members.h"
#include "kestrune_file_bridge/snapshot.h"
#include "tide_link/json/read_error.h"

namespace kestrune_file_bridge {

class SnapshotParser {
 public:
  // parse_snapshot(text), reusing what the last successful parse gave for identical bytes. The
  // reference stays valid until the next call.
  const tide_link::ReadResult<Snapshot>& parse(std::string_view text);
  // The answer of the last call (an error before the first).
  const tide_link::ReadResult<Snapshot>& last() const { return parsed_; }

  // Moves at every call: what pointed into an earlier answer may no longer be valid.
  std::uint64_t generation() const { return generation_; }
  // Moves whenever the answer's receipts or permanent_states may differ from the last answer's,
  // as values or as objects; while it stands, the two maps are the very objects they were, and
  // what points into them stays valid.
  std::uint64_t maps_generation() const { return maps_generation_; }

  // How the last call came to its answer; for tests and benchmarks.
  enum class Path { kWhole, kReduced };
  Path last_path() const { return last_path_; }
  // How many bytes of the two maps' members the last call scanned for what changed in them.
  std::size_t last_scanned_map_bytes() const { return last_scanned_map_bytes_; }

 private:
  bool parse_reduced(std::string_view text);
  void parse_whole(std::string_view text);

  tide_link::ReadResult<Snapshot> parsed_ = tide_link::Err(tide_link::ReadError{});
  KeptMapMembers receipts_;
  KeptMapMembers states_;
  KeptMapMembers::Plan receipts_plan_;  // reused from call to call, with their capacity
  KeptMapMembers::Plan states_plan_;
  std::vector<MemberSpan> members_;
  std::string reduced_;
  Path last_path_ = Path::kWhole;
  std::size_t last_scanned_map_bytes_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t maps_generation_ = 0;
};

}  // namespace kestrune_file_bridge
