#include "kestrune_file_bridge/bridge_client.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "kestrune_file_bridge/ack.h"
#include "kestrune_file_bridge/command_record.h"
#include "kestrune_file_bridge/document_io.h"
#include "kestrune_file_bridge/role_lock.h"
#include "kestrune_file_bridge/snapshot_parser.h"
#include "kestrune_file_bridge/unique_id.h"

namespace kestrune_file_bridge {

using kestrune_client_core::Effect;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::GameObservation;
using kestrune_client_core::GameReadiness;
using kestrune_client_core::SessionIdentity;
using tide_link::Err;

namespace {

constexpr std::chrono::milliseconds kAckPollInterval{10};
constexpr std::size_t kMaxKeptAnswers = 65'536;

// Finds `key` in `map`, trying first the entry after the one found last: a runner step asks
// about its records in key order, the order of the game's maps too, so that is where the next
// answer usually is. `last` must point into `map` or be empty.
template <class Map>
typename Map::const_iterator find_from_last(const Map& map,
                                            std::optional<typename Map::const_iterator>& last,
                                            const std::string& key) {
  if (last) {
    const auto next = std::next(*last);
    if (next != map.end() && next->first == key) return *(last = next);
    if ((*last)->first == key) return *last;
  }
  const auto found = map.find(key);
  if (found != map.end()) last = found;
  return found;
}

}  // namespace

struct BridgeClient::SnapshotCache {
  std::string read_area;  // the current read lands here; see read_document_into
  SnapshotParser parser;
  // The entries found last in the parser's current snapshot; cleared with each new parse.
  std::uint64_t lookup_generation = 0;
  std::optional<std::map<std::string, Effect>::const_iterator> last_receipt;
  std::optional<std::map<std::string, bool>::const_iterator> last_state;
  // What each question of the current walk found in the two maps, in the order asked: a runner
  // step asks about the same records in the same order at every tick, so the next question is
  // usually the one at `next_answer`. Valid while the parser's maps_generation stays
  // `answers_generation`: the maps are then the very objects the pointers point into.
  struct Found {
    std::size_t id_begin = 0;  // the asked effect's id, in `answer_ids`
    std::size_t id_size = 0;
    const Effect* receipt = nullptr;  // null: no receipt under the id
    std::optional<bool> state;        // absent: no permanent state under the id
    // Nonzero: the receipt compared equal to the effect asked with this journal token.
    std::uint64_t matched_token = 0;
  };
  std::uint64_t answers_generation = 0;
  // The first `answers_used` are the current walk's; the rest keep their storage for the next.
  std::vector<Found> answers;
  std::size_t answers_used = 0;
  // The ids of the walk's answers one after another: a walk compares every id, and read in one
  // run they cost far less than each from its own allocation.
  std::string answer_ids;

  bool asked_at(std::size_t index, const std::string& id) const {
    return index < answers_used &&
           std::string_view(answer_ids).substr(answers[index].id_begin, answers[index].id_size) ==
               id;
  }
  std::size_t next_answer = 0;
};

tide_link::Status<std::string> default_slot_data_check(const Profile& profile,
                                                       const tide_link::JsonValue& slot_data) {
  const auto* version = slot_data.find("bridge_version");
  const auto* contract = slot_data.find("bridge_contract");
  const bool matches = version != nullptr && version->if_unsigned() != nullptr &&
                       *version->if_unsigned() == 1 && contract != nullptr &&
                       contract->if_string() != nullptr &&
                       *contract->if_string() == profile.contract;
  if (!matches) {
    return Err(std::string("APWorld slot_data must match bridge_version and bridge_contract"));
  }
  return tide_link::ok_status();
}

BridgeClient::BridgeClient(tide_link::Env& env, Profile profile,
                           std::unique_ptr<tide_link::OpenFile> lock)
    : env_(&env),
      profile_(std::move(profile)),
      lock_(std::move(lock)),
      snapshot_cache_(std::make_unique<SnapshotCache>()) {}

BridgeClient::BridgeClient(BridgeClient&&) noexcept = default;
BridgeClient& BridgeClient::operator=(BridgeClient&&) noexcept = default;
BridgeClient::~BridgeClient() = default;

tide_link::Result<BridgeClient> BridgeClient::open(tide_link::Env& env, Profile profile) {
  if (auto valid = validate_profile(profile); !valid) return Err(std::move(valid).error());
  auto lock = acquire_role_lock(env, profile.bridge_dir, "client");
  if (!lock) return Err(std::move(lock).error());
  return BridgeClient(env, std::move(profile), std::move(*lock));
}

tide_link::Result<BridgeClient> BridgeClient::set_capabilities(BridgeClient client,
                                                               Capabilities capabilities) {
  if (capabilities.death_link || !mappings_fit_capabilities(client.profile_.items, capabilities)) {
    // `client` goes out of scope here, closing client.lock.
    return Err(std::string("unsupported capability or profile effect mapping"));
  }
  client.capabilities_ = capabilities;
  client.look_ = false;
  return client;
}

tide_link::Status<std::string> BridgeClient::run_slot_data_validator(
    const tide_link::JsonValue& slot_data) const {
  return slot_data_validator(profile_, slot_data);
}

tide_link::Result<SessionIdentity> BridgeClient::pair_session(
    const kestrune_client_core::ServerSlotIdentity& server, const tide_link::JsonValue& slot_data) {
  if (auto valid = run_slot_data_validator(slot_data); !valid) {
    return Err(std::move(valid).error());
  }
  SessionIdentity identity{server.game, server.seed, server.team, server.slot, profile_.save};
  std::optional<tide_link::JsonValue> sent_slot_data;
  if (send_slot_data) sent_slot_data = slot_data;
  if (auto begun = begin_session(identity, std::move(sent_slot_data)); !begun) {
    return Err(std::move(begun).error());
  }
  return identity;
}

tide_link::Status<std::string> BridgeClient::begin_session(
    SessionIdentity identity, std::optional<tide_link::JsonValue> slot_data) {
  if (identity.game != profile_.game || identity.save != profile_.save || identity.seed.empty()) {
    return Err(std::string("session does not match configured game/save"));
  }
  SessionRecord record{1, profile_.contract, new_unique_id(*env_), std::move(identity),
                       std::move(slot_data)};
  if (auto written = write_json_document(*env_, bridge_file(kSessionFileName), record); !written) {
    return written;
  }
  session_ = std::move(record);
  heartbeat_tracker_.clear();
  look_ = false;
  return tide_link::ok_status();
}

tide_link::Result<ItemMapping> BridgeClient::lookup_item_mapping(std::int64_t item_id) const {
  return kestrune_file_bridge::lookup_item_mapping(profile_.items, item_id);
}

tide_link::Status<std::string> BridgeClient::check_snapshot(const Snapshot& snapshot) const {
  if (snapshot.version != 1) {
    return Err("unsupported bridge version " + std::to_string(snapshot.version));
  }
  if (snapshot.contract != session_->contract || snapshot.challenge != session_->challenge ||
      snapshot.identity != session_->identity) {
    return Err(std::string("snapshot session/challenge/contract mismatch"));
  }
  if (snapshot.boot.empty() || snapshot.heartbeat == 0) {
    return Err(std::string("missing boot/heartbeat"));
  }
  if (snapshot.capabilities != capabilities_ ||
      (!capabilities_.locations && !snapshot.checked_locations.empty()) ||
      (!capabilities_.goal && snapshot.goal)) {
    return Err(std::string("unsupported capability set"));
  }
  const bool locations_known =
      std::includes(profile_.locations.begin(), profile_.locations.end(),
                    snapshot.checked_locations.begin(), snapshot.checked_locations.end());
  if (!locations_known || snapshot.receipts.size() > kMaxReceipts) {
    return Err(std::string("snapshot catalogue/receipt bounds invalid"));
  }
  return tide_link::ok_status();
}

tide_link::Result<const Snapshot*> BridgeClient::poll_snapshot() {
  auto polled = read_and_check_snapshot();
  if (!polled) look_ = false;
  return polled;
}

tide_link::Result<const Snapshot*> BridgeClient::read_and_check_snapshot() {
  if (!session_) return Err(std::string("not paired"));
  SnapshotCache& cache = *snapshot_cache_;
  const auto path = bridge_file(kSnapshotFileName);
  auto read = read_document_into(*env_, path, cache.read_area);
  if (!read) return Err(std::move(read).error());
  const auto& parsed = cache.parser.parse(std::string_view(cache.read_area.data(), *read));
  if (!parsed) return Err(path.string() + ": " + parsed.error().to_string());
  const Snapshot& snapshot = *parsed;
  if (auto checked = check_snapshot(snapshot); !checked) return Err(std::move(checked).error());
  return heartbeat_verdict(snapshot);
}

tide_link::Result<const Snapshot*> BridgeClient::heartbeat_verdict(const Snapshot& snapshot) {
  const bool fresh =
      observe_heartbeat(heartbeat_tracker_, snapshot.boot, snapshot.heartbeat,
                        env_->monotonic_now(), std::chrono::milliseconds(profile_.stale_after_ms));
  if (!fresh) return Err(std::string("waiting for fresh advancing game heartbeat"));
  return &snapshot;
}

tide_link::Result<const Snapshot*> BridgeClient::snapshot_for_question() {
  if (!look_) return poll_snapshot();
  // The look's snapshot as a poll of unchanged bytes would give it: only the heartbeat's
  // freshness can have changed, with the clock.
  auto polled = heartbeat_verdict(*cache_snapshot());
  if (!polled) look_ = false;
  return polled;
}

const Snapshot* BridgeClient::cache_snapshot() const { return &*snapshot_cache_->parser.last(); }

GameObservation BridgeClient::observe_game() {
  auto polled = poll_snapshot();
  look_ = polled.ok();
  snapshot_cache_->next_answer = 0;  // a new walk begins
  if (!polled) {
    const std::string& failure = polled.error();
    return GameObservation{Err(failure), Err(failure), GameReadiness::not_ready(failure),
                           Err(failure)};
  }
  const Snapshot& snapshot = **polled;
  GameObservation observation{
      Err(std::string("location reporting unsupported")), snapshot.identity,
      snapshot.ready ? GameReadiness::ready() : GameReadiness::not_ready("game is not ready"),
      Err(std::string("goal reporting unsupported"))};
  if (capabilities_.locations) {
    observation.checked_locations = kestrune_client_core::LocationSet(
        snapshot.checked_locations.begin(), snapshot.checked_locations.end());
  }
  if (capabilities_.goal) observation.goal = snapshot.goal;
  return observation;
}

tide_link::Result<bool> BridgeClient::is_effect_applied(
    const Effect& effect, std::uint64_t journal_token,
    bool (*accepts)(const tide_link::JsonValue&)) {
  SnapshotCache& cache = *snapshot_cache_;
  if (accepts != nullptr) {
    // An effect matched under the token passed the condition then, and is the same one now.
    const bool matched_before = journal_token != 0 &&
                                cache.asked_at(cache.next_answer, effect.id) &&
                                cache.answers[cache.next_answer].matched_token == journal_token;
    if (!matched_before && !accepts(effect.payload)) return false;
  }
  auto polled = snapshot_for_question();
  if (!polled) return Err(std::move(polled).error());
  const Snapshot& snapshot = **polled;
  if (cache.lookup_generation != cache.parser.generation()) {
    cache.lookup_generation = cache.parser.generation();
    cache.last_receipt.reset();
    cache.last_state.reset();
  }
  if (cache.answers_generation != cache.parser.maps_generation()) {
    cache.answers_generation = cache.parser.maps_generation();
    cache.answers_used = 0;
    cache.next_answer = 0;
  }
  const auto asked_at = [&cache, &effect](std::size_t index) {
    return cache.asked_at(index, effect.id);
  };
  if (!asked_at(cache.next_answer)) {
    if (cache.next_answer > 0 && asked_at(cache.next_answer - 1)) {
      --cache.next_answer;  // the same question again
    } else if (asked_at(0)) {
      cache.next_answer = 0;  // a walk begun again without a new look
    } else {
      // Another walk than the last from here on: what follows is found again.
      if (cache.next_answer >= kMaxKeptAnswers) cache.next_answer = 0;
      cache.answers_used = std::min(cache.next_answer, cache.answers_used);
      if (cache.answers_used == cache.answers.size()) cache.answers.emplace_back();
      cache.answer_ids.resize(cache.answers_used == 0
                                  ? 0
                                  : cache.answers[cache.answers_used - 1].id_begin +
                                        cache.answers[cache.answers_used - 1].id_size);
      SnapshotCache::Found& found = cache.answers[cache.answers_used++];
      found.id_begin = cache.answer_ids.size();
      found.id_size = effect.id.size();
      cache.answer_ids += effect.id;
      const auto receipt = find_from_last(snapshot.receipts, cache.last_receipt, effect.id);
      found.receipt = receipt != snapshot.receipts.end() ? &receipt->second : nullptr;
      const auto state = find_from_last(snapshot.permanent_states, cache.last_state, effect.id);
      found.state =
          state != snapshot.permanent_states.end() ? std::optional(state->second) : std::nullopt;
      found.matched_token = 0;
    }
  }
  SnapshotCache::Found& found = cache.answers[cache.next_answer++];
  if (found.receipt == nullptr) return false;
  if (journal_token == 0 || found.matched_token != journal_token) {
    found.matched_token = 0;
    if (*found.receipt != effect) return Err(std::string("receipt payload mismatch"));
    found.matched_token = journal_token;
  }
  if (!found.state) return Err(std::string("no permanent-state observation"));
  return *found.state;
}

EffectOutcome BridgeClient::deliver_effect(const SessionIdentity& identity, const Effect& effect) {
  // What the game holds is about to change: later questions read the file again.
  look_ = false;
  auto polled = poll_snapshot();
  if (!polled) return EffectOutcome::not_ready(std::move(polled).error());
  const Snapshot& snapshot = **polled;
  if (snapshot.identity != identity) return EffectOutcome::rejected("session mismatch");
  if (!snapshot.ready) return EffectOutcome::not_ready("game is not ready; nothing queued");

  const CommandRecord command{
      1, snapshot.challenge, snapshot.boot, new_unique_id(*env_), identity, effect};
  if (auto written = write_json_document(*env_, bridge_file(kCommandFileName), command); !written) {
    return EffectOutcome::uncertain("command publication failed: " + written.error());
  }
  // The wait starts only now, so even the shortest timeout reads ack.json at least once.
  const auto deadline = env_->monotonic_now() + std::chrono::milliseconds(profile_.ack_timeout_ms);
  const auto ack_path = bridge_file(kAckFileName);
  std::string area;
  for (;;) {
    if (env_->monotonic_now() >= deadline) {
      return EffectOutcome::uncertain(
          "command queued; durable acknowledgement timed out; explicit recovery required");
    }
    // A missing, unreadable, oversized or malformed file is simply no acknowledgement yet.
    if (auto read = read_document_into(*env_, ack_path, area)) {
      auto ack = parse_ack(std::string_view(area.data(), *read));
      if (ack && ack->version == 1 && ack->challenge == command.challenge &&
          ack->boot == command.boot && ack->attempt == command.attempt &&
          ack->identity == command.identity && ack->effect == command.effect) {
        return std::move(ack->outcome);
      }
    }
    env_->sleep_for(kAckPollInterval);
  }
}

}  // namespace kestrune_file_bridge
