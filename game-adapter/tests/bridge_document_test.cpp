// docs/bridge.md is what a game side is built from: its capability set must be the one the
// adapter pairs with, and its examples documents this client reads and writes, with payloads as
// the catalog gives them.
#include "support/bridge_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_adapter/item_mappings.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "kestrune_file_bridge/ack.h"
#include "kestrune_file_bridge/snapshot.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace game_adapter {
namespace {

using tide_link::JsonObject;
using tide_link::JsonValue;

// Keeps the raw block beside its parsed value, because `parse_snapshot` and `parse_ack` take text
// while the searches for keys need the tree.
struct Example {
  std::string text;
  JsonValue value;
};

// Every ```json block of the document, parsed.
std::vector<Example> json_examples() {
  const std::string& text = game_adapter_test::bridge_document();
  EXPECT_FALSE(text.empty()) << "cannot read " << KESTRUNE_BRIDGE_DOCUMENT;
  std::vector<Example> examples;
  const std::string open = "```json\n";
  // `at` moves first past the opening fence, then past the closing one, so each search starts
  // after the block just taken.
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    at += open.size();
    const std::size_t end = text.find("```", at);
    // An opening fence with no closing one ends the scan, and its block is not returned.
    if (end == std::string::npos) break;
    Example example{text.substr(at, end - at), JsonValue()};
    auto parsed = tide_link::json_read_document(example.text);
    EXPECT_TRUE(parsed) << parsed.error().to_string() << " in\n" << example.text;
    // A block that fails to parse has already failed the test, but is still returned, with a
    // default value, so the remaining blocks get checked too.
    if (parsed) example.value = std::move(*parsed);
    examples.push_back(std::move(example));
    at = end + 3;
  }
  return examples;
}

JsonValue pilot_capabilities() {
  // The values come from the adapter's own constant and only the key names are spelled here, so a
  // changed capability makes the document's copy differ.
  const auto& caps = kPilotCapabilities;
  return JsonObject{{"locations", caps.locations},
                    {"goal", caps.goal},
                    {"death_link", caps.death_link},
                    {"permanent_effects", caps.permanent_effects},
                    {"repeatable_effects", caps.repeatable_effects}};
}

// Calls `visit` on `value` and on every value nested in it.
void walk(const JsonValue& value, const std::function<void(const JsonValue&)>& visit) {
  // Parents come before their children, and scalars are visited too, so a visitor must cope with
  // any kind of value.
  visit(value);
  if (const auto* object = value.if_object()) {
    for (const auto& [key, member] : *object) walk(member, visit);
  } else if (const auto* array = value.if_array()) {
    for (const auto& element : *array) walk(element, visit);
  }
}

// Serves both to compare values, with a readable mismatch, and to count the bytes a value takes
// when written.
std::string compact(const JsonValue& value) {
  std::string text;
  tide_link::json_write_value(text, value);
  return text;
}

TEST(BridgeDocumentTest, StatesTheCapabilitySetTheAdapterPairsWith) {
  int stated = 0;
  for (const Example& example : json_examples()) {
    walk(example.value, [&](const JsonValue& value) {
      // The set on its own, or inside a snapshot.
      if (value.find("death_link") == nullptr) return;
      ++stated;
      EXPECT_EQ(compact(value), compact(pilot_capabilities())) << example.text;
    });
  }
  // Without a minimum count, a document that states no capabilities at all would pass.
  EXPECT_GE(stated, 2) << "the set on its own and in the snapshot example";
}

TEST(BridgeDocumentTest, ExamplesAreDocumentsTheClientReadsWithTheCatalogsPayloads) {
  const kestrune_file_bridge::ItemMappings mappings =
      build_item_mappings(*load_pinned_catalog().find("items"));
  int snapshots = 0;
  int acks = 0;
  int payloads = 0;
  for (const Example& example : json_examples()) {
    SCOPED_TRACE(example.text);
    // Only the top level is searched here, so a block counts as a snapshot by its own `heartbeat`
    // key, not by a nested one.
    if (example.value.find("heartbeat") != nullptr) {
      ++snapshots;
      auto snapshot = kestrune_file_bridge::parse_snapshot(example.text);
      ASSERT_TRUE(snapshot) << snapshot.error().to_string();
      EXPECT_EQ(snapshot->capabilities, kPilotCapabilities);
      for (std::int64_t id : snapshot->checked_locations) {
        EXPECT_TRUE(id >= 1 && id <= static_cast<std::int64_t>(kPhysicalLocationCount)) << id;
      }
    }
    if (example.value.find("outcome") != nullptr) {
      ++acks;
      auto ack = kestrune_file_bridge::parse_ack(example.text);
      EXPECT_TRUE(ack) << ack.error().to_string();
    }
    walk(example.value, [&](const JsonValue& value) {
      // A payload on its own, or inside an effect.
      const JsonValue* item_id = value.find("item_id");
      if (item_id == nullptr) return;
      const JsonValue* payload = &value;
      ++payloads;
      // Inside the lambda a failed ASSERT leaves only this visit; the walk goes on to the other
      // values.
      ASSERT_NE(item_id->if_unsigned(), nullptr) << compact(*payload);
      const auto mapping = mappings.find(static_cast<std::int64_t>(*item_id->if_unsigned()));
      ASSERT_NE(mapping, mappings.end()) << compact(*payload);
      // The whole payload is compared, so an added, missing or changed member fails even when the
      // id is right.
      EXPECT_EQ(compact(*payload), compact(mapping->second.payload));
    });
  }
  EXPECT_EQ(snapshots, 1);
  EXPECT_EQ(acks, 1);
  EXPECT_GE(payloads, 4) << "on its own, in the snapshot, the command and the acknowledgement";
}

// What the document says of the room receipts take, from the payloads this client sends.
TEST(BridgeDocumentTest, ReceiptsOfThisClientFillTheDocumentBeforeTheReceiptLimit) {
  // Ties the bounds below to the wording: if the sentence is edited, this fails and the numbers
  // need another look.
  EXPECT_TRUE(game_adapter_test::document_says(
      "a receipt of this client and its `permanent_states` entry take about 250 bytes written "
      "compactly, so about 4,000 fit"));
  const kestrune_file_bridge::ItemMappings mappings =
      build_item_mappings(*load_pinned_catalog().find("items"));
  const std::string id = "received:00000000000000000000";
  std::size_t smallest = SIZE_MAX;
  std::size_t largest = 0;
  for (const auto& [item_id, mapping] : mappings) {
    const JsonValue* supported = mapping.payload.find("supported");
    // Only payloads whose `supported` is the boolean true are measured; a missing or non-boolean
    // member counts as unsupported.
    if (supported == nullptr || supported->if_bool() == nullptr || !*supported->if_bool()) continue;
    const JsonValue effect(JsonObject{
        {"id", JsonValue(id)}, {"kind", JsonValue("Permanent")}, {"payload", mapping.payload}});
    // `"<id>":<effect>,` in receipts and `"<id>":true,` in permanent_states.
    const std::size_t bytes = (id.size() + 4 + compact(effect).size()) + (id.size() + 8);
    smallest = std::min(smallest, bytes);
    largest = std::max(largest, bytes);
  }
  // If nothing was measured, `smallest` is still SIZE_MAX and `largest` 0, so this stops the test
  // before the division by `largest`.
  ASSERT_LE(smallest, largest);
  EXPECT_GE(smallest, 225u);
  EXPECT_LE(largest, 275u);
  const std::size_t mebibyte = 1'048'576;
  EXPECT_GE(mebibyte / largest, 3'600u);
  // Tighter than the 225 above: 1,048,576 / 238 is 4,405 and fails, while 239 gives 4,387, so the
  // smallest entry must take at least 239 bytes.
  EXPECT_LE(mebibyte / smallest, 4'400u);
  // Uses the smallest entry, the case in which the receipt count would be reached soonest relative
  // to the size.
  EXPECT_GT(kestrune_file_bridge::kMaxReceipts * smallest, mebibyte) << "1 MiB comes first";
}

// What the document says of the numbers in this client's payloads, for games in languages with
// one kind of number.
TEST(BridgeDocumentTest, PayloadsHoldOnlyIntegersThatEveryJsonReaderKeeps) {
  EXPECT_TRUE(game_adapter_test::document_says(
      "this client's payloads hold only integers, none above 2^53, which `JSON.parse` and "
      "`JSON.stringify` give back as written"));
  const kestrune_file_bridge::ItemMappings mappings =
      build_item_mappings(*load_pinned_catalog().find("items"));
  ASSERT_FALSE(mappings.empty());
  // A double holds every integer up to 2^53 exactly; 2^53 + 1 is the first it cannot.
  constexpr std::uint64_t kLargestExactDouble = std::uint64_t{1} << 53;
  int numbers = 0;
  for (const auto& [item_id, mapping] : mappings) {
    walk(mapping.payload, [&](const JsonValue& value) {
      // Numbers are found by elimination, so a negative or fractional one is not skipped but
      // reaches the unsigned check and fails there.
      if (value.if_object() || value.if_array() || value.if_string() || value.if_bool() ||
          value.is_null()) {
        return;
      }
      ++numbers;
      const auto* unsigned_value = value.if_unsigned();
      ASSERT_NE(unsigned_value, nullptr) << item_id << ": " << compact(mapping.payload);
      EXPECT_LE(*unsigned_value, kLargestExactDouble) << item_id;
    });
  }
  EXPECT_GT(numbers, 0);
}

}  // namespace
}  // namespace game_adapter
