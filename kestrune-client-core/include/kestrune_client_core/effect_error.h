#pragma once
// What can go wrong when journal records are matched, changed or saved.

#include <string>

namespace kestrune_client_core {

class EffectError {
 public:
  enum class Kind { SessionMismatch, ReusedId, UnknownEffect, NotParked, CheckpointFailed };

  static EffectError session_mismatch() { return EffectError(Kind::SessionMismatch, {}); }
  static EffectError reused_id(std::string id) {
    return EffectError(Kind::ReusedId, std::move(id));
  }
  static EffectError unknown_effect(std::string id) {
    return EffectError(Kind::UnknownEffect, std::move(id));
  }
  static EffectError not_parked(std::string id) {
    return EffectError(Kind::NotParked, std::move(id));
  }
  static EffectError checkpoint_failed(std::string text) {
    return EffectError(Kind::CheckpointFailed, std::move(text));
  }

  Kind kind() const { return kind_; }
  // The effect id, or for CheckpointFailed the failure's text; empty for SessionMismatch.
  const std::string& detail() const { return detail_; }

  // The text every caller shows:
  //   SessionMismatch   "adapter session does not match host session"
  //   ReusedId          "effect ID {id} reused with different content"
  //   UnknownEffect     "unknown effect {id}"
  //   NotParked         "effect {id} is not parked"
  //   CheckpointFailed  "effect checkpoint failed: {text}"
  std::string text() const;

  friend bool operator==(const EffectError&, const EffectError&) = default;

 private:
  EffectError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace kestrune_client_core
