/*
 * Drives the JSON reader in three ways: whole documents into a JsonValue, whole documents into a
 * BufferedValue, and single steps on a JsonReader. The steps share the reader's position and
 * nesting depth, so they must follow the grammar: begin a container, ask for the next key or
 * element, read the colon after a key, read or skip the value, then end the container. Tables of
 * bad input pin the message, line and column of each error, and several are run through more than
 * one path, because reading and skipping have to agree.
 */
#include "tide_link/json/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tide_link/json/json_writer.h"

namespace tide_link {
namespace {

// An input and the error it must give. Lines count from 1. Columns count bytes, not characters,
// and give the last byte consumed or the offending one, so column 0 means that nothing on that
// line was taken yet.
struct ErrorCase {
  std::string text;
  std::string message;
  std::size_t line;
  std::size_t column;
};

void expect_document_error(const ErrorCase& c, const ReadError& error) {
  EXPECT_EQ(error.message, c.message);
  EXPECT_EQ(error.line, c.line);
  EXPECT_EQ(error.column, c.column);
}

TEST(JsonReader, LexicalErrorsCarryTextAndPosition) {
  // For a wrong byte the column is that byte: in "[1,2,]" the closing bracket is byte 6. When the
  // text ends too soon it is the last byte there is, so "[1," gives 3 and empty text gives 0. A
  // bad surrogate pair is noticed only after both escapes were read: one quotation mark and two
  // escapes of six bytes make 13.
  const std::vector<ErrorCase> cases = {
      // Arrays and objects.
      {"[1,2,]", "trailing comma", 1, 6},
      {"[1 2]", "expected `,` or `]`", 1, 4},
      {"[", "EOF while parsing a list", 1, 1},
      {"[1,", "EOF while parsing a value", 1, 3},
      {"[,1]", "expected value", 1, 2},
      {R"({"a":1,})", "trailing comma", 1, 8},
      {R"({"a":1 "b":2})", "expected `,` or `}`", 1, 8},
      {"{1:2}", "key must be a string", 1, 2},
      {"{,}", "key must be a string", 1, 2},
      {R"({"a":1,2})", "key must be a string", 1, 8},
      {R"({"a" 1})", "expected `:`", 1, 6},
      {R"({"a")", "EOF while parsing an object", 1, 4},
      {R"({"a":1)", "EOF while parsing an object", 1, 6},
      {R"({"a":1,)", "EOF while parsing a value", 1, 7},
      {"[]x", "trailing characters", 1, 3},
      {"1 2", "trailing characters", 1, 3},
      // Lines and columns.
      {"[1,\n2,\nx]", "expected value", 3, 1},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
      {"[\n1,\n", "EOF while parsing a value", 3, 0},
      {"", "EOF while parsing a value", 1, 0},
      {"   ", "EOF while parsing a value", 1, 3},
      // Whitespace is exactly four bytes.
      {"\f1", "expected value", 1, 1},
      {"\xC2\xA0"
       "1",
       "expected value", 1, 1},
      {"\xEF\xBB\xBF[]", "expected value", 1, 1},
      {"{\"a\":1\f,\"b\":2}", "expected `,` or `}`", 1, 7},
      // Literals.
      {"tru", "EOF while parsing a value", 1, 3},
      {"trux", "expected ident", 1, 4},
      {"[nul]", "expected ident", 1, 5},
      {"fals", "EOF while parsing a value", 1, 4},
      {"?", "expected value", 1, 1},
      // Numbers.
      {"01", "invalid number", 1, 2},
      {"-01", "invalid number", 1, 3},
      {"-", "EOF while parsing a value", 1, 1},
      {"-a", "invalid number", 1, 2},
      {"1.", "invalid number", 1, 2},
      {"1.e5", "invalid number", 1, 3},
      {"1e", "invalid number", 1, 2},
      {"1e+", "invalid number", 1, 3},
      {"[1ex]", "invalid number", 1, 4},
      {"1e400", "number out of range", 1, 5},
      {"[-1e400]", "number out of range", 1, 7},
      {"1" + std::string(400, '0'), "number out of range", 1, 401},
      // Strings and escapes.
      {R"("abc)", "EOF while parsing a string", 1, 4},
      {R"("\q")", "invalid escape", 1, 3},
      {R"("\u12G4")", "invalid escape", 1, 6},
      {R"("\u12")", "EOF while parsing a string", 1, 6},
      {R"("\)", "EOF while parsing a string", 1, 2},
      {R"("\udc00")", "lone leading surrogate in hex escape", 1, 7},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape", 1, 13},
      {R"("\ud800")", "unexpected end of hex escape", 1, 8},
      {R"("\ud800\n")", "unexpected end of hex escape", 1, 9},
      {"\"\xFF\"", "invalid unicode code point", 1, 2},
      {"\"a\xC3(\"", "invalid unicode code point", 1, 4},
      {"\"\xC0\x80\"", "invalid unicode code point", 1, 2},
      {"\"\xED\xA0\x80\"", "invalid unicode code point", 1, 3},
      {"\"\xF4\x90\x80\x80\"", "invalid unicode code point", 1, 3},
      {"\"\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = json_read_document(c.text);
    ASSERT_FALSE(value);
    expect_document_error(c, value.error());
    // Reading into a buffered value or skipping meets the same error.
    auto buffered = json_read_buffered_document(c.text);
    ASSERT_FALSE(buffered);
    expect_document_error(c, buffered.error());
  }
}

// Skipping keeps no value but still checks grammar, literals and escapes, with the same messages
// and positions as reading. In the first case the q after the backslash is byte 17, inside an
// array in an object in an array.
TEST(JsonReader, SkippingChecksTheTextLikeReading) {
  const std::vector<ErrorCase> cases = {
      {R"([1,{"a":[true,"\q"]}])", "invalid escape", 1, 17},
      {"[1,2,]", "trailing comma", 1, 6},
      {"{\"a\":nul}", "expected ident", 1, 9},
      {"01", "invalid number", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonReader reader(c.text);
    auto skipped = json_skip_value(reader);
    ASSERT_FALSE(skipped);
    expect_document_error(c, skipped.error());
  }
  JsonReader reader(R"( {"a":[1,-2.5e3,"x\u00e9",null,{}]} tail)");
  ASSERT_TRUE(json_skip_value(reader));
  // A skip takes the whitespace before the value but none after it, so the blank before "tail" is
  // still unread.
  EXPECT_EQ(reader.text().substr(reader.index()), " tail");
  // Range is not checked when nothing is kept.
  JsonReader huge("1e400");
  EXPECT_TRUE(json_skip_value(huge));
}

TEST(JsonReader, NestingBudgetAllowsAtMost127OpenContainers) {
  for (const char* pair : {"[]", "{}"}) {
    SCOPED_TRACE(pair);
    // Builds `depth` containers inside one another with the innermost empty. Objects need a key
    // before each nested one, so depth 2 gives [[]] or {"k":{}}.
    const auto nested = [pair](int depth) {
      std::string text;
      for (int i = 0; i < depth; ++i) {
        text += pair[0];
        if (pair[0] == '{' && i + 1 < depth) text += "\"k\":";
      }
      text.append(static_cast<std::size_t>(depth), pair[1]);
      return text;
    };
    EXPECT_TRUE(json_read_document(nested(127)));
    const std::string too_deep = nested(128);
    auto value = json_read_document(too_deep);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message, "recursion limit exceeded");
    // The error points at the opening byte of the 128th container. For arrays that is column 128;
    // for objects each of the 127 outer levels takes five bytes, which makes column 636.
    EXPECT_EQ(value.error().column, too_deep.find_last_of(pair[0]) + 1);
    JsonReader reader(too_deep);
    EXPECT_FALSE(json_skip_value(reader));
  }
  // Closed containers give their budget back.
  std::string siblings = "[";
  // Each round opens two containers, 600 in total, but no more than three are open at once. A
  // budget that was not given back on closing would run out long before the end.
  for (int i = 0; i < 300; ++i) siblings += "[[]],";
  siblings += "1]";
  EXPECT_TRUE(json_read_document(siblings));
}

// A literal, the kind it must get, and the text json_write_value makes of the value, which also
// shows any rounding.
struct NumberCase {
  std::string text;
  JsonValue::NumberKind kind;
  std::string written;
};

TEST(JsonReader, NumbersTakeTheirKindFromTheLiteral) {
  // Integers that fit 64 bits are Unsigned, or Signed when negative; a fraction, an exponent or
  // one step past the range makes a Float. "-0" is a Float too, because an integer would lose its
  // sign. Too small a magnitude quietly becomes zero with its sign kept, while too large a one is
  // an error in the lexical table.
  const std::vector<NumberCase> cases = {
      {"0", JsonValue::NumberKind::Unsigned, "0"},
      {"18446744073709551615", JsonValue::NumberKind::Unsigned, "18446744073709551615"},
      {"18446744073709551616", JsonValue::NumberKind::Float, "1.8446744073709552e+19"},
      {"-1", JsonValue::NumberKind::Signed, "-1"},
      {"-9223372036854775808", JsonValue::NumberKind::Signed, "-9223372036854775808"},
      {"-9223372036854775809", JsonValue::NumberKind::Float, "-9.223372036854776e+18"},
      {"-0", JsonValue::NumberKind::Float, "-0.0"},
      {"-0.0", JsonValue::NumberKind::Float, "-0.0"},
      {"1.0", JsonValue::NumberKind::Float, "1.0"},
      {"1e2", JsonValue::NumberKind::Float, "100.0"},
      {"1E+2", JsonValue::NumberKind::Float, "100.0"},
      {"0.1", JsonValue::NumberKind::Float, "0.1"},
      {"123.456e1", JsonValue::NumberKind::Float, "1234.56"},
      {"1e-400", JsonValue::NumberKind::Float, "0.0"},
      {"-1e-400", JsonValue::NumberKind::Float, "-0.0"},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "001",
       JsonValue::NumberKind::Float, "0.0"},
      {"4.9e-324", JsonValue::NumberKind::Float, "5e-324"},
      {"1.7976931348623157e308", JsonValue::NumberKind::Float, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = json_read_document(c.text);
    ASSERT_TRUE(value) << value.error().to_string();
    ASSERT_TRUE(value->is_number());
    EXPECT_EQ(value->number_kind(), c.kind);
    std::string written;
    json_write_value(written, *value);
    EXPECT_EQ(written, c.written);
  }
}

// Integer digits are taken several at a time: every length, and every place of a byte that ends
// the digits, must give the same value and the same errors as one digit at a time.
TEST(JsonReader, IntegerDigitsAreReadWholeAtEveryLength) {
  for (std::size_t length = 1; length <= 19; ++length) {  // twenty: see the kinds above
    SCOPED_TRACE(length);
    std::string digits;
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // Gives 1, 8, 6, 4, 2, 9, 7, 5, 3 and then repeats. No digit is zero, so there is no leading
      // zero, and neighbours differ, so a swapped or lost digit changes the value. All nineteen
      // digits make 1864297531864297531, which also fits a signed integer, as the negative check
      // below needs.
      const char digit = static_cast<char>('1' + (i * 7) % 9);
      digits += digit;
      expected = expected * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    // The digits end at the end of the text, at a closing bracket or at a comma. The last two need
    // the number inside an array, so it is then taken from element 0.
    for (const std::string& after : {std::string(), std::string("]"), std::string(",0]")}) {
      const std::string text = after.empty() ? digits : "[" + digits + after;
      auto value = json_read_document(text);
      ASSERT_TRUE(value) << value.error().to_string();
      const JsonValue& number = after.empty() ? *value : (*value->if_array())[0];
      ASSERT_TRUE(number.is_unsigned());
      EXPECT_EQ(*number.if_unsigned(), expected);
    }
    auto negative = json_read_document("-" + digits);
    ASSERT_TRUE(negative);
    ASSERT_TRUE(negative->is_signed());
    EXPECT_EQ(*negative->if_signed(), -static_cast<std::int64_t>(expected));
    // Bytes just outside the digit range end the digits where they stand.
    for (const char stop : {'/', ':', 'x', '.', 'e'}) {
      // '/' and ':' are the ASCII neighbours of '0' and '9'. The eight digits after the stop byte
      // would be swallowed by a step that looked past it. After 'e' only a 1 follows, since
      // 12345678 as an exponent would be out of range.
      const ErrorCase c{"[" + digits + stop + (stop == 'e' ? "1]" : "12345678]"),
                        stop == '.' || stop == 'e' ? "" : "expected `,` or `]`", 1, length + 2};
      auto value = json_read_document(c.text);
      if (c.message.empty()) {
        ASSERT_TRUE(value) << value.error().to_string();
        EXPECT_TRUE((*value->if_array())[0].is_float());
      } else {
        ASSERT_FALSE(value);
        expect_document_error(c, value.error());
      }
    }
  }
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
  // Hex digits may be of either case, and a surrogate pair joins into one code point of four UTF-8
  // bytes. The text with a NUL needs its length given, or the expected string would end at "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80\"",
       "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {R"("")", ""},
  };
  for (const auto& [text, decoded] : cases) {
    SCOPED_TRACE(text);
    auto value = json_read_document(text);
    ASSERT_TRUE(value) << value.error().to_string();
    ASSERT_TRUE(value->is_string());
    EXPECT_EQ(*value->if_string(), decoded);
  }
}

// The string scanner steps over plain bytes several at a time: each byte that ends or interrupts
// a plain run must be found at every offset within and across those steps, as a value and as a
// key, and nothing after it may be taken.
TEST(JsonReader, StringScanFindsEachSpecialByteAtEveryOffset) {
  constexpr const char* kControl =
      "control character (\\u0000-\\u001F) found while parsing a string";
  for (std::size_t offset = 0; offset <= 40; ++offset) {
    SCOPED_TRACE(offset);
    const std::string before(offset, 'a');
    const std::string after(33, 'b');
    // With offset 0 the special byte is byte 2, straight after the quotation mark.
    const std::size_t column = offset + 2;  // the special byte after the opening quotation mark
    // Pairs of a string body as written and its decoded form. The first has an empty second half
    // because a body of plain bytes decodes to itself; `expected` below puts that in.
    const std::vector<std::pair<std::string, std::string>> decoded = {
        {before, ""},
        {before + "\\n" + after, before + "\n" + after},
        {before + "\xC3\xA9" + after, before + "\xC3\xA9" + after},
        {before + "\xF0\x9F\x98\x80" + after, before + "\xF0\x9F\x98\x80" + after},
        {before + "\x7F" + after, before + "\x7F" + after},
    };
    for (const auto& [body, expected_suffix] : decoded) {
      const std::string expected = body == before ? before : expected_suffix;
      // A second string follows directly, so a scan that ran past the closing quotation mark would
      // spoil it or the element count.
      auto value = json_read_document("[\"" + body + "\",\"" + after + "\"]");
      ASSERT_TRUE(value) << value.error().to_string();
      ASSERT_EQ(value->if_array()->size(), 2u);
      EXPECT_EQ(*(*value->if_array())[0].if_string(), expected);
      EXPECT_EQ(*(*value->if_array())[1].if_string(), after);
      auto object = json_read_document("{\"" + body + "\":1}");
      ASSERT_TRUE(object) << object.error().to_string();
      EXPECT_EQ(object->if_object()->begin()->first, expected);
    }
    // The column moves with the byte that proves the error: one further for a bad second byte of a
    // sequence or a bad escape letter, and one further for a key because of the brace before it.
    // An unterminated string reports its last byte, offset + 1.
    const std::vector<ErrorCase> errors = {
        {"\"" + before + "\x01" + after + "\"", kControl, 1, column},
        {"\"" + before + "\x1F" + after + "\"", kControl, 1, column},
        {"\"" + before + "\xFF" + after + "\"", "invalid unicode code point", 1, column},
        {"\"" + before + "\xC3(" + after + "\"", "invalid unicode code point", 1, column + 1},
        {"\"" + before + "\\q" + after + "\"", "invalid escape", 1, column + 1},
        {"\"" + before, "EOF while parsing a string", 1, offset + 1},
        {"{\"" + before + "\x01" + after + "\":1}", kControl, 1, column + 1},
    };
    for (const auto& c : errors) {
      auto value = json_read_document(c.text);
      ASSERT_FALSE(value);
      expect_document_error(c, value.error());
      // A fresh reader is needed, as the document read above has its own position.
      JsonReader reader(c.text);
      auto skipped = json_skip_value(reader);
      ASSERT_FALSE(skipped);
      expect_document_error(c, skipped.error());
    }
  }
}

TEST(JsonReader, BufferedValueKeepsDocumentOrderAndDuplicates) {
  auto buffered = json_read_buffered_document(R"({"b":1,"a":2,"b":[true,null]})");
  ASSERT_TRUE(buffered);
  // The buffered form is a plain list of members in document order, so both "b" entries survive at
  // positions 0 and 2.
  const BufferedObject& members = *buffered->if_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[2].key, "b");
  EXPECT_EQ(members[2].value, BufferedValue(BufferedArray{BufferedValue(true), BufferedValue()}));

  auto value = json_read_document(R"({"b":1,"a":2,"b":[true,null]})");
  ASSERT_TRUE(value);
  std::string written;
  json_write_value(written, *value);
  // Read into a JsonValue, the same text keeps the last "b" only, and its keys are written in
  // sorted order, not in document order.
  EXPECT_EQ(written, R"({"a":2,"b":[true,null]})");
}

TEST(JsonReader, StepsReadARecordByHand) {
  const std::string text =
      " { \"name\" : \"Ada\", \"skip\" : [1, {\"x\": 2}], \"n\\u0061me2\": 5 } ";
  JsonReader reader(text);
  ASSERT_TRUE(json_begin_object(reader));
  // The flag must be true when a container is entered. The loop does not change it and hands the
  // same variable to each json_next_key call.
  bool first = true;
  std::vector<std::string> keys;
  JsonValue name;
  for (;;) {
    auto key = json_next_key(reader, first);
    ASSERT_TRUE(key) << key.error().to_string();
    // Two different outcomes: a failed result is an error, caught above, while a successful but
    // empty one means that the object has no more keys.
    if (!*key) break;
    keys.emplace_back(**key);
    ASSERT_TRUE(json_read_colon(reader));
    if (keys.back() == "name") {
      auto value = json_read_value(reader);
      ASSERT_TRUE(value);
      name = *value;
    } else {
      // A value that is not wanted must still be consumed, or the next key step would start in the
      // middle of it.
      ASSERT_TRUE(json_skip_value(reader));
    }
  }
  // The key step that found no further key leaves the closing brace to this call, which also gives
  // the nesting level back, hence depth 0 at the end.
  ASSERT_TRUE(json_end_object(reader));
  ASSERT_TRUE(json_end_document(reader));
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "skip", "name2"}));
  EXPECT_EQ(name, JsonValue("Ada"));
  EXPECT_EQ(reader.depth(), 0);
}

TEST(JsonReader, ClosingStepsOfAReaderThatStoppedEarly) {
  // Each reader takes one element and then ends the array. In "[1,2]" the ending step passes the
  // comma and objects to the 2 at column 4; if a bracket follows the comma, as in "[1 , ]", it
  // reports a trailing comma at the bracket.
  const std::vector<ErrorCase> cases = {
      {"[1,2]", "trailing characters", 1, 4}, {"[1 , ]", "trailing comma", 1, 6},
      {"[1,", "trailing characters", 1, 3},   {"[1", "EOF while parsing a list", 1, 2},
      {"[1}", "trailing characters", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonReader reader(c.text);
    ASSERT_TRUE(json_begin_array(reader));
    bool first = true;
    ASSERT_TRUE(json_array_has_next(reader, first));
    ASSERT_TRUE(json_read_value(reader));
    auto end = json_end_array(reader);
    ASSERT_FALSE(end);
    expect_document_error(c, end.error());
  }
  // Ending an object early differs from an array: the comma itself is reported, at column 7, and
  // not the byte after it.
  const std::vector<ErrorCase> object_cases = {
      {R"({"a":1,"b":2})", "trailing comma", 1, 7},
      {R"({"a":1 x)", "trailing characters", 1, 8},
      {R"({"a":1)", "EOF while parsing an object", 1, 6},
  };
  for (const auto& c : object_cases) {
    SCOPED_TRACE(c.text);
    JsonReader reader(c.text);
    ASSERT_TRUE(json_begin_object(reader));
    bool first = true;
    ASSERT_TRUE(json_next_key(reader, first));
    ASSERT_TRUE(json_read_colon(reader));
    ASSERT_TRUE(json_read_value(reader));
    auto end = json_end_object(reader);
    ASSERT_FALSE(end);
    expect_document_error(c, end.error());
  }
}

TEST(JsonReader, ErrorWithoutPositionTakesTheByteLastConsumed) {
  JsonReader reader("[\"ab\"\n, 1]");
  ASSERT_TRUE(json_begin_array(reader));
  bool first = true;
  ASSERT_TRUE(json_array_has_next(reader, first));
  ASSERT_TRUE(json_read_value(reader));
  const ReadError located = reader.locate(ReadError{"missing field `x`"});
  EXPECT_EQ(located.to_string(), "missing field `x` at line 1 column 5");
  // An error that has a position keeps it.
  EXPECT_EQ(reader.locate(ReadError{"e", 7, 3}), (ReadError{"e", 7, 3}));
  // Nothing has been consumed by a new reader, which gives column 0.
  EXPECT_EQ(JsonReader("x").locate(ReadError{"e"}).to_string(), "e at line 1 column 0");
  EXPECT_EQ((ReadError{"no position"}).to_string(), "no position");
}

// Objects read into JSON values share one member buffer per thread: a read that fails inside
// nested objects, or one of an object larger than the buffer keeps between reads, leaves nothing
// behind for the next read.
TEST(JsonReader, ReadsAfterAFailedOrVeryLargeObjectAreUnaffected) {
  // Returns either the document written back or its error as text, so that success and failure
  // compare the same way. Writing back would show a member left over from an earlier read.
  const auto written_document = [](const std::string& text) {
    auto value = json_read_document(text);
    if (!value) return "error: " + value.error().to_string();
    std::string out;
    json_write_value(out, *value);
    return out;
  };
  // The read stops at byte 31, the brace after the comma in the array, with three objects still
  // open and "c" already read.
  EXPECT_EQ(written_document(R"({"a":{"b":{"c":1,"d":[{"e":2},}}}})"),
            "error: expected value at line 1 column 31");
  EXPECT_EQ(written_document(R"({"z":{"y":1},"x":2})"), R"({"x":2,"z":{"y":1}})");

  std::string large = "{";
  constexpr int kMembers = 20000;
  for (int i = 0; i < kMembers; ++i) {
    // Keys count down while the values count up: the first member is k19999 with 0, the last is k0
    // with 19999. The keys thus arrive far from sorted order, and each value is an object of its
    // own, nested in the large one.
    large += (i > 0 ? ",\"k" : "\"k") + std::to_string(kMembers - 1 - i) +
             "\":{\"v\":" + std::to_string(i) + "}";
  }
  large += "}";
  // The second pass reads the same text right after the first, so anything the large object left
  // behind would change the size or the values.
  for (int pass = 0; pass < 2; ++pass) {
    const auto value = json_read_document(large);
    ASSERT_TRUE(value.ok()) << value.error().to_string();
    ASSERT_EQ(value->if_object()->size(), static_cast<std::size_t>(kMembers));
    EXPECT_EQ(*value->find("k0")->find("v"), JsonValue(kMembers - 1));
    EXPECT_EQ(*value->find("k19999")->find("v"), JsonValue(0));
  }
  // A small document after the large ones: members must be its own only, sorted at both levels.
  EXPECT_EQ(written_document(R"({"b":[{"d":1,"c":2}],"a":{}})"), R"({"a":{},"b":[{"c":2,"d":1}]})");
}

}  // namespace
}  // namespace tide_link
