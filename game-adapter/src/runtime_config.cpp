/*
 * Assembles the runtime configuration from pinned constants, the pinned catalog and a caller's
 * patch, and converts it to and from JSON. Reading goes through a strict record spec in which the
 * six members are required, while writing emits the same six keys by hand, so a member added on
 * one side must be added on the other.
 */
#include "game_adapter/runtime_config.h"

#include <utility>

#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "tide_link/json/record_reader.h"

namespace game_adapter {

inline const auto& json_spec(tide_link::json::JsonSpecTag<RuntimeConfig>) {
  namespace json = tide_link::json;
  // Static, so the spec is built on the first call and the returned reference stays valid
  // afterwards.
  static const auto spec = json::strict_record<RuntimeConfig>(
      "RuntimeConfig", json::required_field("version", &RuntimeConfig::version),
      json::required_field("contract", &RuntimeConfig::contract),
      json::required_field("apworld_sha256", &RuntimeConfig::apworld_sha256),
      json::required_field("toolkit_revision", &RuntimeConfig::toolkit_revision),
      json::required_field("patch", &RuntimeConfig::patch),
      json::required_field("catalog", &RuntimeConfig::catalog));
  return spec;
}

RuntimeConfig pinned_runtime_config(tide_link::JsonValue patch) {
  // The initialisers are positional: their order must follow the order in which RuntimeConfig
  // declares its members.
  return RuntimeConfig{
      kRuntimeConfigVersion,         std::string(kContractId), std::string(kApworldSha256),
      std::string(kToolkitRevision), std::move(patch),         load_pinned_catalog()};
}

tide_link::Status<std::string> write_document(kestrune_file_bridge::PrettyWriter& out,
                                              const RuntimeConfig& config) {
  out.begin_object();
  out.key("version");
  out.u64(config.version);
  out.key("contract");
  out.string(config.contract);
  out.key("apworld_sha256");
  out.string(config.apworld_sha256);
  out.key("toolkit_revision");
  out.string(config.toolkit_revision);
  out.key("patch");
  out.value(config.patch);
  out.key("catalog");
  out.value(config.catalog);
  out.end_object();
  return tide_link::ok_status();
}

tide_link::ReadResult<RuntimeConfig> parse_runtime_config(std::string_view text) {
  return tide_link::json::read_record_document<RuntimeConfig>(text);
}

}  // namespace game_adapter
