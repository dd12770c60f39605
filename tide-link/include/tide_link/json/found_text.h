#pragma once
// What a reading error says it found: "null", "boolean `true`", "integer `5`", "floating point
// `1.5`" (float text, NaN/inf/-inf when not finite), "string \"text\"", "sequence", "map".
//
// A string is shown between double quotes with backslash escapes for the quotation mark, the
// backslash, tab (\t), line feed (\n), carriage return (\r) and NUL (\0); every other
// non-printable character and every combining mark is shown as \u{hex} (lower-case hex, no leading
// zeros). Non-printable means: the other C0 controls, DEL, the C1 controls, U+00AD, the zero-width
// and direction controls U+200B-U+200F, U+2028-U+202E, U+2060-U+206F, U+FEFF, U+FFF9-U+FFFB,
// the noncharacters U+FFFE/U+FFFF of every plane up to 3 and of plane 13, the tag characters
// U+E0001 and U+E0020-U+E007F, and the private-use planes 15 and 16. Combining marks are the
// combining blocks U+0300-U+036F, U+0483-U+0489, U+0591-U+05BD, U+0610-U+061A, U+064B-U+065F,
// U+0E31 and U+0E34-U+0E3A (Thai vowel signs above and below), U+1AB0-U+1AFF, U+1DC0-U+1DFF,
// U+20D0-U+20FF, U+302A-U+302F, U+3099-U+309A, U+FE00-U+FE0F (variation selectors),
// U+FE20-U+FE2F and U+E0100-U+E01EF. This compact table is ours, not the full Unicode database:
// other scripts' marks are shown as they are. Bytes that are no valid UTF-8 (only
// possible in hand-built values) are shown as \x{hex}.

#include <string>
#include <string_view>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_token.h"
#include "tide_link/json/json_value.h"

namespace tide_link {

void write_found_text(std::string& out, const JsonToken& token);
void write_found_text(std::string& out, const BufferedValue& value);
void write_found_text(std::string& out, const JsonValue& value);
// The quoted, escaped form of a string as it appears in a found text (without "string ").
void write_found_string(std::string& out, std::string_view text);

template <class Found>
std::string found_text(const Found& found) {
  std::string out;
  write_found_text(out, found);
  return out;
}

// The token a buffered value or JSON value starts with (strings refer to the value's text).
JsonToken token_of(const BufferedValue& value);
JsonToken token_of(const JsonValue& value);

}  // namespace tide_link
