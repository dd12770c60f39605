#include "run_dir.h"

#include <fstream>
#include <iterator>

#include "game_adapter/patch_values.h"
#include "valid_patch.h"

namespace game_adapter_test {

using tide_link::JsonObject;
using tide_link::JsonValue;

void write_patch_archive(const std::filesystem::path& path, const JsonValue& patch) {
  write_file(path, patch_archive_bytes(patch_text(patch)));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::map<std::string, std::string> tree_contents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), dir).string()] = read_file(entry.path());
    }
  }
  return files;
}

JsonValue slot_data_for(const JsonValue& patch) {
  JsonObject slot_data;
  for (const char* key : {"debt", "cave_keys", "progressive_globes", "caves", "onion_locations",
                          "sublevels", "buried_treasure_locations"}) {
    slot_data.insert_or_assign(key, game_adapter::member_or_null(patch, key));
  }
  slot_data.insert_or_assign("weapons_in_pool", JsonValue(0));
  return JsonValue(std::move(slot_data));
}

}  // namespace game_adapter_test
