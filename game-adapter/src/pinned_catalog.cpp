/*
 * Loads the catalog built into the program and reads lists of names from it. The catalog is
 * program data, not user input, so a fault in it ends the process through stop_on_catalog_fault
 * instead of returning an error. Callers rely on that: they use a pointer right after the null
 * test that leads to the stop.
 */
#include "game_adapter/pinned_catalog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tide_link/json/json_reader.h"

namespace game_adapter {

using tide_link::JsonValue;

void stop_on_catalog_fault(std::string_view what) {
  // The precision bounds the print, since a string_view need not end in a null character.
  std::fprintf(stderr, "generated pinned catalog: %.*s\n", static_cast<int>(what.size()),
               what.data());
  std::fflush(stderr);
  std::abort();
}

JsonValue parse_catalog_or_stop(std::string_view text) {
  auto parsed = tide_link::json_read_document(text);
  if (!parsed) stop_on_catalog_fault(parsed.error().to_string());
  if (!parsed->is_object()) stop_on_catalog_fault("the catalog is not a JSON object");
  return std::move(*parsed);
}

// Parses the text again on each call and hands the caller its own value.
JsonValue load_pinned_catalog() { return parse_catalog_or_stop(pinned_catalog_text()); }

std::vector<std::string> catalog_string_array(const JsonValue& catalog, std::string_view key) {
  const JsonValue* member = catalog.find(key);
  const tide_link::JsonArray* array = member != nullptr ? member->if_array() : nullptr;
  if (array == nullptr) stop_on_catalog_fault(std::string(key) + " is not an array");
  std::vector<std::string> strings;
  strings.reserve(array->size());
  for (const JsonValue& element : *array) {
    const std::string* text = element.if_string();
    if (text == nullptr) stop_on_catalog_fault(std::string(key) + " holds a non-string");
    strings.push_back(*text);
  }
  return strings;
}

std::vector<std::string> physical_location_names(const JsonValue& catalog) {
  const JsonValue* member = catalog.find("locations");
  const tide_link::JsonArray* locations = member != nullptr ? member->if_array() : nullptr;
  // More entries than the count are allowed: the physical placements are the leading ones, and the
  // loop below ignores the rest.
  if (locations == nullptr || locations->size() < kPhysicalLocationCount) {
    stop_on_catalog_fault("locations lacks the physical placements");
  }
  std::vector<std::string> names;
  names.reserve(kPhysicalLocationCount);
  for (std::size_t i = 0; i < kPhysicalLocationCount; ++i) {
    const JsonValue* name = (*locations)[i].find("name");
    if (name == nullptr || !name->is_string()) {
      stop_on_catalog_fault("a physical location has no string name");
    }
    names.push_back(*name->if_string());
  }
  return names;
}

}  // namespace game_adapter
