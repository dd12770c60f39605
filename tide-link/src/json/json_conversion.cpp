/*
 * Converts value trees between the buffered form and JsonValue, recursing over arrays and objects
 * and choosing each case by the variant index. A buffered object is a plain list of entries, while
 * a JsonObject is sorted by key and holds each key once. Converting to JsonValue therefore drops
 * document order and repeated keys, and converting back cannot restore them.
 */
#include "tide_link/json/json_conversion.h"

#include <utility>

namespace tide_link {
namespace {

// Shared by the copying and the moving conversion: `Value` is const BufferedValue or
// BufferedValue, and strings are moved out of the latter.
template <class Value>
JsonValue convert(Value& value) {
  auto& data = value.data();
  switch (data.index()) {
    case 0:
      return JsonValue();
    case 1:
      return JsonValue(std::get<1>(data));
    case 2:
      return JsonValue(std::get<2>(data));
    case 3:
      return JsonValue(std::get<3>(data));  // a value of 0 or more becomes unsigned
    case 4:
      return JsonValue(std::get<4>(data));  // not finite: null
    case 5:
      // For a const source, std::move yields a const rvalue and the string is copied; this is how
      // one body serves both overloads. The entry keys below behave the same way.
      return JsonValue(std::move(std::get<5>(data)));
    case 6: {
      auto& elements = std::get<6>(data);
      JsonArray array;
      array.reserve(elements.size());
      for (auto& element : elements) array.push_back(convert(element));
      return JsonValue(std::move(array));
    }
    default: {
      auto& entries = std::get<7>(data);
      std::vector<JsonObject::Member> members;
      members.reserve(entries.size());
      for (auto& entry : entries) {
        members.emplace_back(std::move(entry.key), convert(entry.value));
      }
      // Sorting happens once, after all members are collected, and the last of equal keys wins:
      // entries b:1, a:2, b:3 become a:2, b:3.
      return JsonValue(JsonObject::from_unsorted(std::move(members)));
    }
  }
}

}  // namespace

ReadResult<JsonValue> json_value_from_buffered(const BufferedValue& value) {
  return convert(value);
}

// The named parameter is an lvalue, so Value is deduced as non-const and strings are taken out of
// the caller's tree, whose texts are unspecified afterwards.
ReadResult<JsonValue> json_value_from_buffered(BufferedValue&& value) { return convert(value); }

// Entries are added in document order, so a later duplicate replaces the earlier value, matching
// from_unsorted.
ReadResult<JsonObject> json_object_from_buffered(const BufferedObject& object) {
  JsonObject result;
  for (const auto& entry : object) {
    if (auto status = json_entry_from_buffered(result, entry); !status) {
      return Err(std::move(status).error());
    }
  }
  return result;
}

std::string json_key_from_buffered(const BufferedMember& member) { return member.key; }

// The value is converted before the object is touched, so an error leaves the object as it was.
ReadStatus json_entry_from_buffered(JsonObject& object, const BufferedMember& member) {
  auto value = json_value_from_buffered(member.value);
  if (!value) return Err(std::move(value).error());
  object.insert_or_assign(json_key_from_buffered(member), std::move(*value));
  return ok_status();
}

BufferedValue buffered_from_json_value(const JsonValue& value) {
  const auto& data = value.data();
  switch (data.index()) {
    case 0:
      return BufferedValue();
    case 1:
      return BufferedValue(std::get<1>(data));
    case 2:
      return BufferedValue(std::get<2>(data));
    case 3:
      return BufferedValue(std::get<3>(data));
    case 4:
      return BufferedValue(std::get<4>(data));
    case 5:
      return BufferedValue(std::get<5>(data));
    case 6: {
      BufferedArray array;
      array.reserve(std::get<6>(data).size());
      for (const auto& element : std::get<6>(data)) {
        array.push_back(buffered_from_json_value(element));
      }
      return BufferedValue(std::move(array));
    }
    default: {
      BufferedObject object;
      object.reserve(std::get<7>(data).size());
      // Entries come out in key order, since that is how JsonObject stores them.
      for (const auto& [key, member] : std::get<7>(data)) {
        object.push_back(BufferedMember{key, buffered_from_json_value(member)});
      }
      return BufferedValue(std::move(object));
    }
  }
}

}  // namespace tide_link
