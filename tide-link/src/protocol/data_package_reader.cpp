// The data package read from a DataPackage packet body, and one game's tables read straight from
// the bytes of a cache file. Both paths share the record declarations.
#include <utility>

#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"
#include "tide_link/protocol/data_package.h"

namespace tide_link {

// Fills the map in document order.
using NameToIdMapReader = json::MapReader<json::InternedKey, json::I64Reader, NameToIdMap>;

inline const auto& json_spec(json::JsonSpecTag<GameData>) {
  static const auto spec = json::record<GameData>(
      "GameData",
      json::required_field<NameToIdMapReader>("item_name_to_id", &GameData::item_name_to_id),
      json::required_field<NameToIdMapReader>("location_name_to_id",
                                              &GameData::location_name_to_id),
      json::required_field("checksum", &GameData::checksum));
  return spec;
}

inline const auto& json_spec(json::JsonSpecTag<DataPackageObject>) {
  static const auto spec = json::record<DataPackageObject>(
      "DataPackageObject", json::required_field("games", &DataPackageObject::games));
  return spec;
}

inline const auto& json_spec(json::JsonSpecTag<DataPackage>) {
  static const auto spec =
      json::record<DataPackage>("DataPackage", json::required_field("data", &DataPackage::data));
  return spec;
}

ReadResult<DataPackage> read_data_package(BufferedValue body) {
  return json::read_record<DataPackage>(body);
}

ReadResult<DataPackage> read_data_package(PacketBodySource& body) {
  return json::SpecReader<DataPackage>::read(body);
}

ReadResult<GameData> read_cached_game_data(std::string_view bytes) {
  return json::read_record_document<GameData>(bytes);
}

}  // namespace tide_link
