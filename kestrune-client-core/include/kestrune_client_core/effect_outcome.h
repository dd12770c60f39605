#pragma once
// The game's answer to one delivery. A plain value.

#include <string>

namespace kestrune_client_core {

class EffectOutcome {
 public:
  enum class Kind {
    Applied,           // applied now
    AlreadySatisfied,  // the game already held it
    NotReady,          // cannot take it now; try later
    Rejected,          // refused
    Uncertain,         // nobody knows whether it was applied
  };

  static EffectOutcome applied() { return EffectOutcome(Kind::Applied, {}); }
  static EffectOutcome already_satisfied() { return EffectOutcome(Kind::AlreadySatisfied, {}); }
  static EffectOutcome not_ready(std::string text) {
    return EffectOutcome(Kind::NotReady, std::move(text));
  }
  static EffectOutcome rejected(std::string text) {
    return EffectOutcome(Kind::Rejected, std::move(text));
  }
  static EffectOutcome uncertain(std::string text) {
    return EffectOutcome(Kind::Uncertain, std::move(text));
  }

  Kind kind() const { return kind_; }
  // The text of NotReady, Rejected and Uncertain; empty for the others.
  const std::string& text() const { return text_; }

  friend bool operator==(const EffectOutcome&, const EffectOutcome&) = default;

 private:
  EffectOutcome(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

// "Applied", "AlreadySatisfied", "NotReady", "Rejected" or "Uncertain".
std::string_view outcome_kind_name(EffectOutcome::Kind kind);

// The variant name, or for a variant with text the name and the text quoted and escaped in
// parentheses: Rejected("no \"slot\""). Shown in the activity log.
std::string debug_text(const EffectOutcome& outcome);

}  // namespace kestrune_client_core
