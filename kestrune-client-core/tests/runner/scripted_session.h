#pragma once
// A session client for runner tests: each connection plays a script that the test writes and
// keeps access to after the runner owns the connection, and records every request it receives.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrune_client_core/session_link.h"

namespace kestrune_client_core::testing {

// The reply slot of one barrier, shared between the test and the fence the runner holds.
struct FenceSlot {
  std::optional<HistoryFence::Poll> value;  // set by the test: the server's answer
  bool sender_gone = false;
  bool taken = false;
};

class ScriptedFence final : public HistoryFence {
 public:
  explicit ScriptedFence(std::shared_ptr<FenceSlot> slot) : slot_(std::move(slot)) {}
  Poll poll() override {
    if (slot_->taken || (slot_->sender_gone && !slot_->value)) return {Poll::Kind::Closed, 0, {}};
    if (!slot_->value) return {Poll::Kind::Empty, 0, {}};
    slot_->taken = true;
    return *slot_->value;
  }

 private:
  std::shared_ptr<FenceSlot> slot_;
};

// What one connection does and what it was asked.
struct SessionScript {
  struct Poll {
    std::optional<ConnectionState> becomes;  // the state after this poll
    std::string disconnect_text;             // when it becomes Disconnected
    std::vector<SessionEvent> events;
  };
  ConnectionState state = ConnectionState::Connecting;
  std::string disconnect_text;
  std::deque<Poll> polls;  // one per poll_events; an empty queue yields nothing

  tide_link::JsonValue slot_data;
  ServerSlotIdentity server{"Zolvin 2", "seed-1", 0, 1};
  std::vector<HistoryItem> history;
  LocationSet server_checked;

  // Failure texts for the next request of each kind (kept until cleared).
  std::optional<std::string> sync_failure, checks_failure, status_failure;

  int syncs = 0;
  std::vector<std::shared_ptr<FenceSlot>> barriers;
  std::vector<std::vector<std::int64_t>> location_checks;
  std::vector<tide_link::ClientStatus> statuses;
  std::vector<std::string> says;
  bool ended = false;

  // Helpers for the common scripts.
  void connect_with(std::vector<SessionEvent> more = {}) {
    std::vector<SessionEvent> events{{SessionEvent::Kind::Connected, 0, {}, nullptr}};
    for (auto& event : more) events.push_back(std::move(event));
    polls.push_back({ConnectionState::Connected, {}, std::move(events)});
  }
  void drop(std::string text) {
    polls.push_back(
        {ConnectionState::Disconnected,
         std::move(text),
         {{SessionEvent::Kind::Error, 0, "a full error is available elsewhere", nullptr}}});
  }
  void receive(std::vector<SessionEvent> events) { polls.push_back({{}, {}, std::move(events)}); }
};

inline SessionEvent received_items(std::uint64_t index) {
  return {SessionEvent::Kind::ReceivedItems, index, {}, nullptr};
}
inline SessionEvent error_event(std::string text) {
  return {SessionEvent::Kind::Error, 0, std::move(text), nullptr};
}

class ScriptedConnection final : public SessionConnection {
 public:
  explicit ScriptedConnection(std::shared_ptr<SessionScript> script) : s_(std::move(script)) {}

  ConnectionState state() const override { return s_->state; }
  std::string disconnect_text() const override { return s_->disconnect_text; }
  std::vector<SessionEvent> poll_events() override {
    if (s_->state == ConnectionState::Disconnected || s_->polls.empty()) return {};
    SessionScript::Poll poll = std::move(s_->polls.front());
    s_->polls.pop_front();
    if (poll.becomes) s_->state = *poll.becomes;
    if (s_->state == ConnectionState::Disconnected) {
      s_->disconnect_text = poll.disconnect_text;
      for (auto& slot : s_->barriers) slot->sender_gone = true;
    }
    return std::move(poll.events);
  }
  void end() override {
    s_->ended = true;
    s_->state = ConnectionState::Disconnected;
    s_->disconnect_text = "the client ended the connection";
    for (auto& slot : s_->barriers) slot->sender_gone = true;
  }
  const tide_link::JsonValue& slot_data() const override { return s_->slot_data; }
  ServerSlotIdentity server_slot() const override { return s_->server; }
  std::vector<HistoryItem> history() const override { return s_->history; }
  LocationSet server_checked_locations() const override { return s_->server_checked; }
  tide_link::Status<> send_sync() override {
    if (s_->sync_failure) return tide_link::Err(*s_->sync_failure);
    ++s_->syncs;
    return tide_link::ok_status();
  }
  std::unique_ptr<HistoryFence> request_barrier() override {
    s_->barriers.push_back(std::make_shared<FenceSlot>());
    return std::make_unique<ScriptedFence>(s_->barriers.back());
  }
  tide_link::Status<> mark_locations_checked(const std::vector<std::int64_t>& ids) override {
    if (s_->checks_failure) return tide_link::Err(*s_->checks_failure);
    s_->location_checks.push_back(ids);
    return tide_link::ok_status();
  }
  tide_link::Status<> send_status(tide_link::ClientStatus status) override {
    if (s_->status_failure) return tide_link::Err(*s_->status_failure);
    s_->statuses.push_back(status);
    return tide_link::ok_status();
  }
  tide_link::Status<> say(const std::string& text) override {
    s_->says.push_back(text);
    return tide_link::ok_status();
  }

 private:
  std::shared_ptr<SessionScript> s_;
};

// Hands out connections in order; a connection without a prepared script stays connecting.
class ScriptedConnector final : public SessionConnector {
 public:
  // The script of the next connection to be opened.
  std::shared_ptr<SessionScript> next() {
    upcoming_.push_back(std::make_shared<SessionScript>());
    return upcoming_.back();
  }
  std::unique_ptr<SessionConnection> open_connection(const RunnerConfig& config) override {
    configs.push_back(config);
    std::shared_ptr<SessionScript> script;
    if (upcoming_.empty()) {
      script = std::make_shared<SessionScript>();
    } else {
      script = upcoming_.front();
      upcoming_.pop_front();
    }
    opened.push_back(script);
    return std::make_unique<ScriptedConnection>(script);
  }

  std::vector<RunnerConfig> configs;
  std::vector<std::shared_ptr<SessionScript>> opened;

 private:
  std::deque<std::shared_ptr<SessionScript>> upcoming_;
};

}  // namespace kestrune_client_core::testing
