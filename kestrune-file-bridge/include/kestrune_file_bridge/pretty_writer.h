#pragma once
// The pretty-printed form of every document the bridge writes: each member or element on its own
// line, indented by two spaces per open object or array, ": " after a key, "{}" and "[]" for
// empty containers, and no new line after the last closing bracket. Strings, numbers and free
// JSON values take the compact writer's forms (escapes, float text, sorted object keys).
//
//   PrettyWriter out;
//   out.begin_object();
//   out.key("version");
//   out.u64(1);
//   out.end_object();       // out.text() == "{\n  \"version\": 1\n}"
//
// Nothing here fails; one writer per thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tide_link/json/json_value.h"

namespace kestrune_file_bridge {

class PrettyWriter {
 public:
  PrettyWriter();

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts a member of the open object; the next call writes its value.
  void key(std::string_view key);

  void string(std::string_view value);
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  void boolean(bool value);
  void null();
  // A free JSON value, laid out like the rest of the document.
  void value(const tide_link::JsonValue& value);

  const std::string& text() const { return out_; }
  std::string take_text() { return std::move(out_); }

 private:
  // Before a value: the separator and indentation of an array element, nothing after a key.
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string out_;
  // One entry per open container: whether it holds a member or element yet.
  std::vector<bool> has_entries_;
  bool after_key_ = false;
};

}  // namespace kestrune_file_bridge
