#pragma once
// Where one journal record stands in its life, and the record itself. Plain values.

#include <string>
#include <string_view>

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/effect_outcome.h"

namespace kestrune_client_core {

class DeliveryState {
 public:
  enum class Kind {
    Pending,    // to be delivered, or checked, at the next opportunity
    Completed,  // the game holds the effect
    Rejected,   // the game refused it (parked)
    Uncertain,  // a delivery started and its outcome is unknown (parked)
  };

  static DeliveryState pending() { return DeliveryState(Kind::Pending, {}); }
  static DeliveryState completed() { return DeliveryState(Kind::Completed, {}); }
  static DeliveryState rejected(std::string reason) {
    return DeliveryState(Kind::Rejected, std::move(reason));
  }
  static DeliveryState uncertain(std::string reason) {
    return DeliveryState(Kind::Uncertain, std::move(reason));
  }

  Kind kind() const { return kind_; }
  // The reason of Rejected and Uncertain; empty for the others.
  const std::string& reason() const { return reason_; }
  // Rejected and Uncertain: only these can be returned to Pending by a confirmed retry.
  bool is_parked() const { return kind_ == Kind::Rejected || kind_ == Kind::Uncertain; }

  // Same variant and, for Rejected and Uncertain, the same reason.
  friend bool operator==(const DeliveryState&, const DeliveryState&) = default;

 private:
  DeliveryState(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

  Kind kind_;
  std::string reason_;
};

// "Pending", "Completed", "Rejected" or "Uncertain".
std::string_view state_kind_name(DeliveryState::Kind kind);

// The variant name, or for Rejected and Uncertain the name and the reason quoted and escaped in
// parentheses: Uncertain("execution started; outcome not recorded").
std::string debug_text(const DeliveryState& state);

// The state an outcome leads to: Applied and AlreadySatisfied give Completed, NotReady gives
// Pending (its text dropped), Rejected and Uncertain the state of that name with the text.
DeliveryState state_after(const EffectOutcome& outcome);

struct DeliveryRecord {
  Effect effect;
  DeliveryState state = DeliveryState::pending();

  // The same record: equal effects and equal states.
  friend bool operator==(const DeliveryRecord&, const DeliveryRecord&) = default;
};

}  // namespace kestrune_client_core
