/*
 * Names delivery outcomes and renders them for debugging, with the text in parentheses for the
 * kinds that carry one.
 */
#include "kestrune_client_core/effect_outcome.h"

#include "tide_link/json/found_text.h"

namespace kestrune_client_core {

std::string_view outcome_kind_name(EffectOutcome::Kind kind) {
  switch (kind) {
    case EffectOutcome::Kind::Applied:
      return "Applied";
    case EffectOutcome::Kind::AlreadySatisfied:
      return "AlreadySatisfied";
    case EffectOutcome::Kind::NotReady:
      return "NotReady";
    case EffectOutcome::Kind::Rejected:
      return "Rejected";
    case EffectOutcome::Kind::Uncertain:
      return "Uncertain";
  }
  return "Applied";
}

std::string debug_text(const EffectOutcome& outcome) {
  std::string out(outcome_kind_name(outcome.kind()));
  // The test goes by kind, so NotReady, Rejected and Uncertain get their parentheses even when the
  // text is empty.
  const bool has_text = outcome.kind() != EffectOutcome::Kind::Applied &&
                        outcome.kind() != EffectOutcome::Kind::AlreadySatisfied;
  if (has_text) {
    out += '(';
    tide_link::write_found_string(out, outcome.text());
    out += ')';
  }
  return out;
}

}  // namespace kestrune_client_core
