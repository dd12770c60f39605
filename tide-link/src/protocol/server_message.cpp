#include "tide_link/protocol/server_message.h"

#include <optional>
#include <string>
#include <utility>

#include "frame_decoding.h"
#include "packet_body_source.h"
#include "tide_link/json/read_error_texts.h"

namespace tide_link {
namespace {

constexpr std::string_view kCmd = "cmd";
constexpr std::string_view kServerMessageEnum = "internally tagged enum ServerMessage";

// Reads the "cmd" value (or the array form's first element) straight from the text. Its errors
// name the value where it stands, so they are located at once.
ReadResult<ServerCommand> read_command(JsonReader& reader) {
  auto token = json_read_token(reader);
  if (!token) return Err(std::move(token).error());
  if (token->kind != JsonTokenKind::String) {
    return Err(reader.locate(invalid_type_error(*token, "variant identifier")));
  }
  auto command = match_server_command(token->text);
  if (!command) return Err(reader.locate(std::move(command).error()));
  return *command;
}

struct ScannedPacket {
  ServerCommand command;
  BufferedValue body;
};

// Collects the members of an object-form packet up to (not including) its "}", matching "cmd"
// where it stands; `command` is set once a "cmd" member has been read.
ReadStatus collect_object_members(JsonReader& reader, bool& first,
                                  std::optional<ServerCommand>& command, BufferedObject& body) {
  for (;;) {
    auto has_next = json_object_has_next_key(reader, first);
    if (!has_next) return Err(std::move(has_next).error());
    if (!*has_next) return ok_status();
    auto key = json_read_key_view(reader);
    if (!key) return Err(std::move(key).error());
    if (*key == kCmd) {
      if (command) return Err(duplicate_field_error(kCmd));
      if (auto colon = json_read_colon(reader); !colon) return Err(std::move(colon).error());
      auto matched = read_command(reader);
      if (!matched) return Err(std::move(matched).error());
      command = *matched;
      continue;
    }
    std::string member_key(*key);
    if (auto colon = json_read_colon(reader); !colon) return Err(std::move(colon).error());
    auto value = json_read_buffered(reader);
    if (!value) return Err(std::move(value).error());
    body.push_back(buffered_member(std::move(member_key), std::move(*value)));
  }
}

// Collects the elements of an array-form packet after its command, up to (not including) "]".
ReadStatus collect_array_elements(JsonReader& reader, bool& first, BufferedArray& body) {
  for (;;) {
    auto has_next = json_array_has_next(reader, first);
    if (!has_next) return Err(std::move(has_next).error());
    if (!*has_next) return ok_status();
    auto value = json_read_buffered(reader);
    if (!value) return Err(std::move(value).error());
    body.push_back(std::move(*value));
  }
}

// The members of an object-form packet whose "{" is consumed, up to (not including) its "}".
ReadResult<ScannedPacket> scan_object_packet(JsonReader& reader) {
  std::optional<ServerCommand> command;
  BufferedObject body;
  bool first = true;
  if (auto collected = collect_object_members(reader, first, command, body); !collected) {
    return Err(std::move(collected).error());
  }
  if (!command) return Err(missing_field_error(kCmd));
  return ScannedPacket{*command, BufferedValue(std::move(body))};
}

// The elements of an array-form packet whose "[" is consumed, up to (not including) its "]".
ReadResult<ScannedPacket> scan_array_packet(JsonReader& reader) {
  bool first = true;
  auto has_command = json_array_has_next(reader, first);
  if (!has_command) return Err(std::move(has_command).error());
  if (!*has_command) return Err(missing_field_error(kCmd));
  auto command = read_command(reader);
  if (!command) return Err(std::move(command).error());
  BufferedArray body;
  if (auto collected = collect_array_elements(reader, first, body); !collected) {
    return Err(std::move(collected).error());
  }
  return ScannedPacket{*command, BufferedValue(std::move(body))};
}

// Opens the packet's container, scans it and closes it. A scan error that has no position yet
// (a missing or repeated "cmd") names the byte last consumed once the closing step has run; the
// closing step's own error is then dropped.
ReadResult<ScannedPacket> scan_packet(JsonReader& reader, bool object_form) {
  if (auto begin = object_form ? json_begin_object(reader) : json_begin_array(reader); !begin) {
    return Err(std::move(begin).error());
  }
  auto scanned = object_form ? scan_object_packet(reader) : scan_array_packet(reader);
  auto end = object_form ? json_end_object(reader) : json_end_array(reader);
  if (!scanned) {
    if (scanned.error().has_position()) return scanned;
    return Err(reader.locate(std::move(scanned).error()));
  }
  if (!end) return Err(std::move(end).error());
  return scanned;
}

// The form of the packet at the reader's index when its command comes first: an array (whose
// first element is the command) or an object whose first key is "cmd" written without escapes.
// Looks at the bytes only; nothing is consumed.
std::optional<JsonTokenKind> command_first_form(const JsonReader& reader) {
  const std::string_view text = reader.text();
  std::size_t i = reader.index();
  const auto skip_whitespace = [&] {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
      ++i;
    }
  };
  skip_whitespace();
  if (i == text.size()) return std::nullopt;
  if (text[i] == '[') return JsonTokenKind::Array;
  if (text[i] != '{') return std::nullopt;
  ++i;
  skip_whitespace();
  if (text.substr(i, 5) != R"("cmd")") return std::nullopt;
  return JsonTokenKind::Object;
}

// Reads a packet whose command comes first straight from the text into its record.
ReadResult<ServerMessage> read_command_first_packet(JsonReader& reader, JsonTokenKind form) {
  const bool object_form = form == JsonTokenKind::Object;
  if (auto begin = object_form ? json_begin_object(reader) : json_begin_array(reader); !begin) {
    return Err(std::move(begin).error());
  }
  bool first = true;
  if (object_form) {
    auto key = json_next_key(reader, first);
    if (!key) return Err(std::move(key).error());
    if (auto colon = json_read_colon(reader); !colon) return Err(std::move(colon).error());
  } else {
    auto has_command = json_array_has_next(reader, first);
    if (!has_command) return Err(std::move(has_command).error());
    if (!*has_command) return Err(missing_field_error(kCmd));
  }
  auto command = read_command(reader);
  if (!command) return Err(std::move(command).error());
  PacketBodySource body(reader, form);
  return read_server_packet_body(*command, body);
}

// The frame read in one pass, each packet whose command comes first read in place and any other
// collected first. Nothing when any step fails: the errors of this reading are not the reported
// ones (see PacketBodySource).
std::optional<std::vector<ServerMessage>> decode_frame_in_place(std::string_view frame) {
  JsonReader reader(frame);
  if (!json_begin_array(reader)) return std::nullopt;
  std::vector<ServerMessage> messages;
  bool first = true;
  for (;;) {
    auto has_next = json_array_has_next(reader, first);
    if (!has_next) return std::nullopt;
    if (!*has_next) break;
    const auto form = command_first_form(reader);
    auto message = form ? read_command_first_packet(reader, *form) : read_server_message(reader);
    if (!message) return std::nullopt;
    messages.push_back(std::move(*message));
  }
  if (!json_end_array(reader) || !json_end_document(reader)) return std::nullopt;
  return messages;
}

}  // namespace

ReadResult<ServerCommand> match_server_command(std::string_view cmd) {
  for (std::size_t index = 0; index < kServerCommandCount; ++index) {
    if (kServerCommandNames[index] == cmd) return static_cast<ServerCommand>(index);
  }
  return Err(unknown_variant_error(cmd, kServerCommandNames));
}

ReadResult<ServerMessage> read_server_message(JsonReader& reader) {
  auto token = json_read_token(reader);
  if (!token) return Err(std::move(token).error());
  if (token->kind != JsonTokenKind::Object && token->kind != JsonTokenKind::Array) {
    return Err(reader.locate(invalid_type_error(*token, kServerMessageEnum)));
  }
  auto scanned = scan_packet(reader, token->kind == JsonTokenKind::Object);
  if (!scanned) return Err(std::move(scanned).error());
  return read_server_packet_body(scanned->command, std::move(scanned->body));
}

ReadResult<BufferedValue> PacketBodySource::read_buffered_value() {
  if (form_ == JsonTokenKind::Array) {
    BufferedArray elements;
    if (auto collected = collect_array_elements(*reader_, first_, elements); !collected) {
      return Err(std::move(collected).error());
    }
    if (auto end = json_end_array(*reader_); !end) return Err(std::move(end).error());
    return BufferedValue(std::move(elements));
  }
  std::optional<ServerCommand> command = ServerCommand{};  // read already: a second one fails
  BufferedObject members;
  if (auto collected = collect_object_members(*reader_, first_, command, members); !collected) {
    return Err(std::move(collected).error());
  }
  if (auto end = json_end_object(*reader_); !end) return Err(std::move(end).error());
  return BufferedValue(std::move(members));
}

ReadResult<std::vector<ServerMessage>> decode_server_frame(std::string_view frame) {
  if (auto messages = decode_frame_in_place(frame)) return std::move(*messages);
  return decode_server_frame_buffered(frame);
}

ReadResult<std::vector<ServerMessage>> decode_server_frame_buffered(std::string_view frame) {
  JsonReader reader(frame);
  auto token = json_read_token(reader);
  if (!token) return Err(std::move(token).error());
  if (token->kind != JsonTokenKind::Array) {
    return Err(reader.locate(invalid_type_error(*token, "a sequence")));
  }
  if (auto begin = json_begin_array(reader); !begin) return Err(std::move(begin).error());

  std::vector<ServerMessage> messages;
  bool first = true;
  for (;;) {
    auto has_next = json_array_has_next(reader, first);
    if (!has_next) return Err(std::move(has_next).error());
    if (!*has_next) break;
    auto message = read_server_message(reader);
    if (!message) {
      // A record reader's error is placed after the frame's closing step: at the closing bracket,
      // or at the comma (and whitespace) after the failing packet.
      if (message.error().has_position()) return Err(std::move(message).error());
      (void)json_end_array(reader);
      return Err(reader.locate(std::move(message).error()));
    }
    messages.push_back(std::move(*message));
  }
  if (auto end = json_end_array(reader); !end) return Err(std::move(end).error());
  if (auto end = json_end_document(reader); !end) return Err(std::move(end).error());
  return messages;
}

}  // namespace tide_link
