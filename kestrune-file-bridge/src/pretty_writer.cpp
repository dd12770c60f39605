/*
 * Builds indented JSON text piece by piece in out_. has_entries_ keeps one flag per open
 * container, set once that container has an entry; the number of flags gives the indentation and
 * the last flag tells whether a comma is due. Values go through before_value(), which places the
 * separator, while key() places its own and sets after_key_ so that the value stays on the key's
 * line. Callers must pair each begin with its end and call key() only inside an object, as nothing
 * here checks it.
 */
#include "kestrune_file_bridge/pretty_writer.h"

#include "tide_link/json/json_writer.h"

namespace kestrune_file_bridge {

PrettyWriter::PrettyWriter() { out_.reserve(128); }

void PrettyWriter::new_line() {
  out_.push_back('\n');
  out_.append(2 * has_entries_.size(), ' ');
}

void PrettyWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_entries_.empty()) return;  // the document's top-level value
  if (has_entries_.back()) out_.push_back(',');
  has_entries_.back() = true;
  new_line();
}

void PrettyWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_entries_.push_back(false);
}

// The flag is popped before the line break, so the bracket is indented like the line that opened
// the container. An empty container gets no break and comes out as {} or [].
void PrettyWriter::close(char bracket) {
  const bool had_entries = has_entries_.back();
  has_entries_.pop_back();
  if (had_entries) new_line();
  out_.push_back(bracket);
}

void PrettyWriter::begin_object() { open('{'); }
void PrettyWriter::end_object() { close('}'); }
void PrettyWriter::begin_array() { open('['); }
void PrettyWriter::end_array() { close(']'); }

void PrettyWriter::key(std::string_view key) {
  if (has_entries_.back()) out_.push_back(',');
  has_entries_.back() = true;
  new_line();
  tide_link::json_write_string(out_, key);
  out_.append(": ");
  after_key_ = true;
}

void PrettyWriter::string(std::string_view value) {
  before_value();
  tide_link::json_write_string(out_, value);
}

void PrettyWriter::u64(std::uint64_t value) {
  before_value();
  tide_link::json_write_u64(out_, value);
}

void PrettyWriter::i64(std::int64_t value) {
  before_value();
  tide_link::json_write_i64(out_, value);
}

void PrettyWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void PrettyWriter::null() {
  before_value();
  out_.append("null");
}

void PrettyWriter::value(const tide_link::JsonValue& value) {
  using Kind = tide_link::JsonValue::Kind;
  switch (value.kind()) {
    case Kind::Array:
      begin_array();
      // The parameter hides the method of the same name, so the recursive call needs this->.
      for (const auto& element : *value.if_array()) this->value(element);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const auto& [member_key, member] : *value.if_object()) {
        key(member_key);
        this->value(member);
      }
      end_object();
      return;
    default:
      // Scalars have one form, the compact writer's.
      before_value();
      tide_link::json_write_value(out_, value);
      return;
  }
}

}  // namespace kestrune_file_bridge
