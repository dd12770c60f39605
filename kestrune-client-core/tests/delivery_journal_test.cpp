/*
 * Tests the delivery journal in memory: building it from a stored snapshot, enqueuing effects and
 * returning parked records to pending. The small helpers make effects and records that differ in
 * one chosen respect, so that a refusal can be put down to that difference. Errors are compared
 * whole, with the id they name.
 */
#include "kestrune_client_core/delivery_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_client_core {
namespace {

const SessionIdentity kIdentity{"Zolvin 2", "S3ED", 0, 7, "save-1"};

Effect effect(std::string id, tide_link::JsonValue payload = 1) {
  return Effect{std::move(id), EffectKind::Permanent, std::move(payload)};
}

DeliveryRecord record(std::string id, DeliveryState state, tide_link::JsonValue payload = 1) {
  return DeliveryRecord{effect(std::move(id), std::move(payload)), std::move(state)};
}

std::vector<std::string> ids(const HostSnapshot& snapshot) {
  std::vector<std::string> out;
  for (const auto& r : snapshot.records) out.push_back(r.effect.id);
  return out;
}

// The first snapshot has the same completed record twice and its ids out of order. The repeat is
// dropped, and the journal gives the rest back sorted.
TEST(ReconcileSnapshot, OrdersByIdDropsExactRepeatsAndRefusesConflicts) {
  HostSnapshot snapshot{kIdentity,
                        {record("received:00000000000000000010", DeliveryState::completed()),
                         record("received:00000000000000000002", DeliveryState::pending()),
                         record("received:00000000000000000010", DeliveryState::completed()),
                         record("Zeta", DeliveryState::pending())}};
  auto journal = reconcile_snapshot(kIdentity, snapshot);
  ASSERT_TRUE(journal);
  // Order is by bytes, so the capital Z comes before the small r; among the received ids, the
  // padding puts 2 before 10.
  EXPECT_EQ(ids(journal_to_snapshot(*journal)),
            (std::vector<std::string>{"Zeta", "received:00000000000000000002",
                                      "received:00000000000000000010"}));

  struct Refusal {
    HostSnapshot snapshot;
    EffectError error;
  };
  SessionIdentity other = kIdentity;
  other.save = "save-2";
  // Each case breaks one rule: a different save, one id with two states, one id with two rejection
  // reasons, and one id with payloads 1 and 1.0, which are equal as numbers but not as JSON
  // values. A repeat must therefore match in state, reason and payload kind to be dropped.
  const std::vector<Refusal> refusals = {
      {HostSnapshot{other, {}}, EffectError::session_mismatch()},
      {HostSnapshot{
           kIdentity,
           {record("a", DeliveryState::pending()), record("a", DeliveryState::completed())}},
       EffectError::reused_id("a")},
      {HostSnapshot{
           kIdentity,
           {record("a", DeliveryState::rejected("x")), record("a", DeliveryState::rejected("y"))}},
       EffectError::reused_id("a")},
      {HostSnapshot{
           kIdentity,
           {record("a", DeliveryState::pending(), 1), record("a", DeliveryState::pending(), 1.0)}},
       EffectError::reused_id("a")},
  };
  for (const Refusal& r : refusals) {
    auto refused = reconcile_snapshot(kIdentity, r.snapshot);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), r.error) << refused.error().text();
  }
}

TEST(DeliveryJournal, EnqueueKeepsKnownEffectsAndRefusesReusedIds) {
  DeliveryJournal journal{kIdentity, {}};
  ASSERT_TRUE(journal.enqueue(effect("a")));
  EXPECT_EQ(journal.records.at("a").state, DeliveryState::pending());

  // Enqueuing the same effect again succeeds but must not set a completed record back to pending,
  // or it would be delivered a second time. This is what lets the runner enter a history again.
  journal.records.at("a").state = DeliveryState::completed();
  ASSERT_TRUE(journal.enqueue(effect("a")));
  EXPECT_EQ(journal.records.at("a").state, DeliveryState::completed());

  // Same id, but the payload is a floating point 1.0 where the record has an integer 1.
  auto reused = journal.enqueue(effect("a", 1.0));
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error(), EffectError::reused_id("a"));
  Effect repeatable = effect("a");
  // The kind is part of an effect's content too, so changing it alone is refused.
  repeatable.kind = EffectKind::Repeatable;
  EXPECT_FALSE(journal.enqueue(repeatable));
  // A refused enqueue leaves the recorded effect as it was.
  EXPECT_EQ(journal.records.at("a").effect, effect("a"));
}

// Rejected and uncertain records are the parked ones. The journal holds one record in each state,
// keyed by its own id.
TEST(DeliveryJournal, UnparkReturnsOnlyParkedRecordsToPending) {
  DeliveryJournal journal{kIdentity,
                          {{"p", record("p", DeliveryState::pending())},
                           {"c", record("c", DeliveryState::completed())},
                           {"r", record("r", DeliveryState::rejected("refused"))},
                           {"u", record("u", DeliveryState::uncertain("unknown"))}}};
  ASSERT_TRUE(journal.unpark("r"));
  ASSERT_TRUE(journal.unpark("u"));
  EXPECT_EQ(journal.records.at("r").state, DeliveryState::pending());
  EXPECT_EQ(journal.records.at("u").state, DeliveryState::pending());
  // Pending and completed records are refused as not parked, while an id without a record gets an
  // error of its own, so a caller can tell the two apart.
  EXPECT_EQ(journal.unpark("p").error(), EffectError::not_parked("p"));
  EXPECT_EQ(journal.unpark("c").error(), EffectError::not_parked("c"));
  EXPECT_EQ(journal.unpark("gone").error(), EffectError::unknown_effect("gone"));
}

}  // namespace
}  // namespace kestrune_client_core
