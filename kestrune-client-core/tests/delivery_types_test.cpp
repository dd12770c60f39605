/*
 * Tests the delivery types' JSON form, equality, state changes and texts. Reading cases run
 * through one table checker that takes either the expected value or the start of the error
 * message; writing is compared with exact text, since field order and spacing are part of what is
 * tested. The later tests fix how values compare and which state an outcome leads to.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kestrune_client_core/delivery_json.h"
#include "kestrune_client_core/effect_error.h"
#include "tide_link/json/json_reader.h"

namespace kestrune_client_core {
namespace {

using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Reads the text as a whole document, so anything left after the value is an error.
template <class T>
tide_link::ReadResult<T> read(std::string_view text) {
  return tide_link::json::read_document<tide_link::json::DefaultReader<T>>(text);
}

template <class T>
std::string written(const T& value) {
  std::string out;
  write_json(out, value);
  return out;
}

// A case reads `text`; it either gives `expected` or fails with a message starting `refusal`.
template <class T>
struct ReadCase {
  std::string text;
  std::optional<T> expected;
  // Empty by default, so that cases which expect a value can leave it out.
  std::string refusal = {};
};

template <class T>
void check_reads(const std::vector<ReadCase<T>>& cases) {
  for (const ReadCase<T>& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = read<T>(c.text);
    if (c.expected) {
      ASSERT_TRUE(result) << result.error().to_string();
      EXPECT_TRUE(*result == *c.expected);
    } else {
      ASSERT_FALSE(result);
      // Just as many characters as `refusal` has are compared, so a case may give the start of a
      // long message. An empty refusal would match any message; the position check below would
      // still apply.
      EXPECT_EQ(result.error().message.substr(0, c.refusal.size()), c.refusal)
          << result.error().to_string();
      EXPECT_TRUE(result.error().has_position()) << "refusals from text carry a position";
    }
  }
}

const SessionIdentity kIdentity{"Zolvin 2", "S3ED", 0, 7, "save-1"};

// The payload's keys are given as b, a on purpose: the writing test expects them as a, b.
Effect sample_effect() {
  return Effect{"received:00000000000000000003", EffectKind::Permanent,
                JsonObject{{"b", JsonArray{true, nullptr}}, {"a", 1}}};
}

TEST(DeliveryStateJson, ReadsNamesAndSingleKeyObjectsOnly) {
  // A state without text may be a bare name or an object with a null value; a state with text
  // needs the object form and a string, which may be empty. The object must have exactly one key,
  // so {} and two keys fail on length. Names are case-sensitive, and neither an array nor a number
  // will do.
  check_reads<DeliveryState>({
      {R"("Pending")", DeliveryState::pending()},
      {R"({"Pending":null})", DeliveryState::pending()},
      {R"( {"Completed" : null} )", DeliveryState::completed()},
      {R"({"Rejected":""})", DeliveryState::rejected("")},
      {R"({"Uncertain":"execution started"})", DeliveryState::uncertain("execution started")},
      {R"(["Pending"])", std::nullopt, "invalid type: sequence, expected enum DeliveryState"},
      {R"("Rejected")", std::nullopt, "invalid type: unit variant, expected newtype variant"},
      {R"({"Rejected":null})", std::nullopt, "invalid type: null, expected a string"},
      {R"({"Pending":1})", std::nullopt, "invalid type: integer `1`, expected unit"},
      {R"({"Rejected":"a","Uncertain":"b"})", std::nullopt, "invalid length 2"},
      {R"({})", std::nullopt, "invalid length 0"},
      {R"("Done")", std::nullopt,
       "unknown variant `Done`, expected one of `Pending`, `Completed`, `Rejected`, `Uncertain`"},
      {R"("pending")", std::nullopt, "unknown variant `pending`"},
      {R"(3)", std::nullopt, "invalid type: integer `3`, expected enum DeliveryState"},
  });
}

TEST(EffectOutcomeJson, ReadsEveryVariant) {
  // Outcomes follow the same two forms as states but have their own names: Completed is a state,
  // not an outcome, and is refused here.
  check_reads<EffectOutcome>({
      {R"("Applied")", EffectOutcome::applied()},
      {R"({"AlreadySatisfied":null})", EffectOutcome::already_satisfied()},
      {R"({"NotReady":"loading"})", EffectOutcome::not_ready("loading")},
      {R"({"Rejected":"no slot"})", EffectOutcome::rejected("no slot")},
      {R"({"Uncertain":"timeout"})", EffectOutcome::uncertain("timeout")},
      {R"("NotReady")", std::nullopt, "invalid type: unit variant, expected newtype variant"},
      {R"("Completed")", std::nullopt, "unknown variant `Completed`"},
  });
}

TEST(SessionIdentityJson, TeamAndSlotAreUnsigned32BitIntegers) {
  // Stops right before the team's value, so that each case adds a value and the closing brace.
  const std::string prefix = R"({"game":"Zolvin 2","seed":"S3ED","slot":7,"save":"save-1","team":)";
  SessionIdentity top_team = kIdentity;
  // The largest 32-bit value, 2^32 - 1; the case with 4294967296 is one past it.
  top_team.team = 4294967295u;
  // Numbers are not converted: 1.0 and "0" are refused by type, 4294967296 and -1 by range. An
  // identity may also be an array in field order; one element short fails on length, while one too
  // many is reported as trailing characters. In the object form a missing field is an error, but
  // an unknown one such as port is skipped along with its nested value.
  check_reads<SessionIdentity>({
      {prefix + "0}", kIdentity},
      {prefix + "4294967295}", top_team},
      {prefix + "4294967296}", std::nullopt, "invalid value: integer `4294967296`, expected u32"},
      {prefix + "-1}", std::nullopt, "invalid value: integer `-1`, expected u32"},
      {prefix + "1.0}", std::nullopt, "invalid type: floating point `1.0`, expected u32"},
      {prefix + "\"0\"}", std::nullopt, R"(invalid type: string "0", expected u32)"},
      {R"(["Zolvin 2","S3ED",0,7,"save-1"])", kIdentity},
      {R"(["Zolvin 2","S3ED",0,7])", std::nullopt,
       "invalid length 4, expected struct SessionIdentity with 5 elements"},
      {R"(["Zolvin 2","S3ED",0,7,"save-1","extra"])", std::nullopt, "trailing characters"},
      {R"({"game":"Zolvin 2","seed":"S3ED","team":0,"slot":7})", std::nullopt,
       "missing field `save`"},
      {R"({"game":1,"seed":"S3ED","team":0,"slot":7,"save":"s"})", std::nullopt,
       "invalid type: integer `1`, expected a string"},
      {R"({"game":"Zolvin 2","seed":"S3ED","team":0,"slot":7,"save":"save-1","port":[1,{"x":2}]})",
       kIdentity},
  });
}

TEST(EffectJson, RecordRulesHoldForNestedEffects) {
  const Effect effect = sample_effect();
  Effect null_payload = effect;
  null_payload.payload = nullptr;
  // Field order does not matter, in the effect or in its payload. A null payload counts as
  // present, whereas leaving the field out is an error. A field given twice is refused rather than
  // the last one winning. Unknown fields are skipped, but their text must still be valid JSON, as
  // the broken array in the last case shows.
  check_reads<Effect>({
      {R"({"payload":{"a":1,"b":[true,null]},"kind":"Permanent","id":"received:00000000000000000003"})",
       effect},
      {R"({"id":"received:00000000000000000003","kind":"Permanent","payload":{"b":[true,null],"a":1},"note":{"x":[]}})",
       effect},
      {R"(["received:00000000000000000003","Permanent",{"a":1,"b":[true,null]}])", effect},
      {R"({"id":"received:00000000000000000003","kind":"Permanent","payload":null})", null_payload},
      {R"({"id":"a","id":"b","kind":"Permanent","payload":1})", std::nullopt,
       "duplicate field `id`"},
      {R"({"id":"a","kind":"Permanent"})", std::nullopt, "missing field `payload`"},
      {R"({"id":"a","kind":"Sometimes","payload":1})", std::nullopt,
       "unknown variant `Sometimes`, expected `Permanent` or `Repeatable`"},
      {R"({"id":"a","kind":"Permanent","payload":1,"extra":[1,})", std::nullopt, "expected value"},
  });
}

TEST(DeliveryRecordJson, WritesCompactlyInFieldOrderAndReadsBack) {
  const DeliveryRecord record{sample_effect(),
                              DeliveryState::uncertain("execution started; outcome not recorded")};
  const std::string text = written(record);
  // Fields come in a fixed order with no spaces. The payload's keys appear sorted, not in the
  // order in which sample_effect gives them.
  EXPECT_EQ(text, R"({"effect":{"id":"received:00000000000000000003","kind":"Permanent",)"
                  R"("payload":{"a":1,"b":[true,null]}},)"
                  R"("state":{"Uncertain":"execution started; outcome not recorded"}})");
  auto back = read<DeliveryRecord>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  // Reading back gives an equal record although the payload's keys changed places, because
  // equality ignores key order.
  EXPECT_EQ(*back, record);

  EXPECT_EQ(written(kIdentity),
            R"({"game":"Zolvin 2","seed":"S3ED","team":0,"slot":7,"save":"save-1"})");
  // States and outcomes without text are written as bare names, although reading also takes the
  // object form with null. Those with text become objects with one key, and quotes inside the text
  // are escaped.
  EXPECT_EQ(written(DeliveryState::pending()), R"("Pending")");
  EXPECT_EQ(written(DeliveryState::rejected("say \"no\"")), R"({"Rejected":"say \"no\""})");
  EXPECT_EQ(written(EffectOutcome::already_satisfied()), R"("AlreadySatisfied")");
  EXPECT_EQ(written(EffectOutcome::not_ready("busy")), R"({"NotReady":"busy"})");
  EXPECT_EQ(written(EffectKind::Repeatable), R"("Repeatable")");
}

TEST(DeliveryTypes, EqualityFollowsJsonValueKindsAndEveryIdentityField) {
  // Builds effects that differ in their payload alone, from JSON text, so that number kinds are
  // those the reader assigns.
  auto payload_effect = [](std::string_view payload) {
    auto effect =
        read<Effect>(R"({"id":"x","kind":"Permanent","payload":)" + std::string(payload) + "}");
    EXPECT_TRUE(effect);
    return *effect;
  };
  // An integer and a floating point number differ even when their values are equal, and a string
  // differs from both. The journal relies on this when it refuses a reused id.
  EXPECT_NE(payload_effect("1"), payload_effect("1.0"));
  EXPECT_NE(payload_effect("1"), payload_effect("\"1\""));
  EXPECT_NE(payload_effect("-1"), payload_effect("-1.0"));
  // Key order in objects is ignored, but element order in arrays counts, and a key with null is
  // not the same as no key.
  EXPECT_EQ(payload_effect(R"({"a":1,"b":2})"), payload_effect(R"({"b":2,"a":1})"));
  EXPECT_NE(payload_effect("[1,2]"), payload_effect("[2,1]"));
  EXPECT_NE(payload_effect(R"({"a":1})"), payload_effect(R"({"a":1,"b":null})"));

  Effect repeatable = sample_effect();
  repeatable.kind = EffectKind::Repeatable;
  EXPECT_NE(repeatable, sample_effect());

  SessionIdentity other_save = kIdentity;
  other_save.save = "save-2";
  EXPECT_FALSE(session_identity_equals(kIdentity, other_save));
  SessionIdentity other_team = kIdentity;
  other_team.team = 1;
  EXPECT_FALSE(session_identity_equals(kIdentity, other_team));
  EXPECT_TRUE(session_identity_equals(kIdentity, SessionIdentity(kIdentity)));

  // Both the kind of state and its text count: the same text under another kind differs, and so
  // does another text under the same kind.
  EXPECT_NE(DeliveryState::rejected("a"), DeliveryState::uncertain("a"));
  EXPECT_NE(DeliveryState::rejected("a"), DeliveryState::rejected("b"));
  EXPECT_NE((DeliveryRecord{sample_effect(), DeliveryState::pending()}),
            (DeliveryRecord{sample_effect(), DeliveryState::completed()}));
}

TEST(DeliveryTypes, OutcomeLeadsToItsState) {
  struct Case {
    EffectOutcome outcome;
    DeliveryState state;
  };
  // Applied and already satisfied both end as completed, since in either case nothing is left to
  // do. Not ready goes back to pending and drops its text, so the effect can be tried again.
  // Rejected and uncertain keep their text in the state.
  const std::vector<Case> cases = {
      {EffectOutcome::applied(), DeliveryState::completed()},
      {EffectOutcome::already_satisfied(), DeliveryState::completed()},
      {EffectOutcome::not_ready("loading"), DeliveryState::pending()},
      {EffectOutcome::rejected("no slot"), DeliveryState::rejected("no slot")},
      {EffectOutcome::uncertain("timeout"), DeliveryState::uncertain("timeout")},
  };
  for (const Case& c : cases) EXPECT_EQ(state_after(c.outcome), c.state) << debug_text(c.outcome);
  // The texts are empty here to show that parking depends on the kind of state and not on there
  // being a reason.
  EXPECT_TRUE(DeliveryState::rejected("").is_parked());
  EXPECT_TRUE(DeliveryState::uncertain("").is_parked());
  EXPECT_FALSE(DeliveryState::pending().is_parked());
  EXPECT_FALSE(DeliveryState::completed().is_parked());
}

TEST(DeliveryTypes, DebugTextsQuoteAndEscapeTheirText) {
  EXPECT_EQ(debug_text(DeliveryState::pending()), "Pending");
  EXPECT_EQ(debug_text(DeliveryState::completed()), "Completed");
  EXPECT_EQ(debug_text(DeliveryState::uncertain("said \"maybe\"")),
            R"(Uncertain("said \"maybe\""))");
  // The length 8 is given because the string contains a zero byte; built from the bare literal, it
  // would end after 6 characters. Tab, return, newline and zero have short escapes, while the
  // control character 1 is written as a hexadecimal code in braces.
  EXPECT_EQ(debug_text(DeliveryState::rejected(std::string("a\\b\t\r\n\0\x01", 8))),
            R"(Rejected("a\\b\t\r\n\0\u{1}"))");
  EXPECT_EQ(debug_text(DeliveryState::rejected("")), R"(Rejected(""))");
  EXPECT_EQ(debug_text(EffectOutcome::applied()), "Applied");
  EXPECT_EQ(debug_text(EffectOutcome::already_satisfied()), "AlreadySatisfied");
  // Letters outside ASCII are kept as they are, not escaped.
  EXPECT_EQ(debug_text(EffectOutcome::not_ready("Grüße")), R"(NotReady("Grüße"))");
}

// Texts are compared in full because the session runner passes them on as its own error messages.
TEST(DeliveryTypes, EffectErrorTexts) {
  EXPECT_EQ(EffectError::session_mismatch().text(), "adapter session does not match host session");
  EXPECT_EQ(EffectError::reused_id("received:7").text(),
            "effect ID received:7 reused with different content");
  EXPECT_EQ(EffectError::unknown_effect("received:7").text(), "unknown effect received:7");
  EXPECT_EQ(EffectError::not_parked("received:7").text(), "effect received:7 is not parked");
  EXPECT_EQ(EffectError::checkpoint_failed("disk full").text(),
            "effect checkpoint failed: disk full");
}

}  // namespace
}  // namespace kestrune_client_core
