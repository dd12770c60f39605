// The members of a Bounce command.
#include "tide_link/protocol/bounce.h"

namespace tide_link {
namespace {

// The key has to go first: object.out() is the string that the array is then written to, right
// behind it.
void json_field_string_set(JsonObjectWriter& object, std::string_view key, const StringSet& set) {
  object.write_key(key);
  json_write_array(object.out(), set,
                   [](std::string& out, const std::string& text) { json_write_string(out, text); });
}

}  // namespace

// Writes members only. The caller opens the object, has already written "cmd", and finishes it
// afterwards.
void write_bounce_members(JsonObjectWriter& object, const Bounce& bounce) {
  if (bounce.games) json_field_string_set(object, "games", *bounce.games);
  if (bounce.slots) json_field_u32_set(object, "slots", *bounce.slots);
  if (const DeathLink* death = bounce.death_link()) {
    // A death notice always names its tag, once.
    StringSet tags = bounce.tags.value_or(StringSet{});
    // Works on a copy, so the caller's bounce keeps its tags. If the set already holds the tag,
    // emplace changes nothing.
    tags.emplace(kDeathLinkTag);
    json_field_string_set(object, "tags", tags);
    json_field_death_link(object, "data", *death);
    // Has to leave here: std::get<BounceData> below would throw for a payload that holds a
    // DeathLink.
    return;
  }
  if (bounce.tags) json_field_string_set(object, "tags", *bounce.tags);
  json_field_opt_value(object, "data", std::get<BounceData>(bounce.payload).data);
}

}  // namespace tide_link
