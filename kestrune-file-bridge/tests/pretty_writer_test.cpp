/*
 * Pins the exact text PrettyWriter produces, first from single calls and then from a whole
 * JsonValue handed to value(). In an object a key call comes before its value, begin and end calls
 * pair up, and text() gives the document with no newline after the last brace. Comparing whole
 * strings checks commas, indents and escapes together.
 */
#include "kestrune_file_bridge/pretty_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune_file_bridge {
namespace {

using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

TEST(PrettyWriter, LaysOutRecordsWithTwoSpaceIndent) {
  PrettyWriter out;
  out.begin_object();
  out.key("version");
  out.u64(1);
  out.key("name");
  out.string("tab\there \"q\" / \x01 \xc3\xa9");
  out.key("empty_object");
  out.begin_object();
  out.end_object();
  out.key("empty_array");
  out.begin_array();
  out.end_array();
  out.key("ids");
  out.begin_array();
  out.i64(-3);
  out.i64(7);
  out.end_array();
  out.key("nested");
  out.begin_object();
  out.key("flag");
  out.boolean(false);
  out.key("none");
  out.null();
  out.end_object();
  out.end_object();
  EXPECT_EQ(out.text(),
            "{\n"
            "  \"version\": 1,\n"
            "  \"name\": \"tab\\there \\\"q\\\" / \\u0001 \xc3\xa9\",\n"
            "  \"empty_object\": {},\n"
            "  \"empty_array\": [],\n"
            "  \"ids\": [\n"
            "    -3,\n"
            "    7\n"
            "  ],\n"
            "  \"nested\": {\n"
            "    \"flag\": false,\n"
            "    \"none\": null\n"
            "  }\n"
            "}");
}

TEST(PrettyWriter, FreeValuesKeepSortedKeysAndNumberKinds) {
  // Keys come out in byte order, so "B" precedes "a". The double 5.0 keeps its ".0" while the
  // integer 1 has none, and NaN, which JSON cannot express, becomes null.
  JsonObject payload{{"b", JsonValue(1.0)},
                     {"a", JsonValue(JsonArray{JsonValue(1), JsonValue(-2), JsonValue(5.0)})},
                     {"B", JsonValue(JsonObject{})},
                     {"big", JsonValue(1e16)},
                     {"nan", JsonValue(std::numeric_limits<double>::quiet_NaN())}};
  PrettyWriter out;
  out.value(JsonValue(std::move(payload)));
  EXPECT_EQ(out.text(),
            "{\n"
            "  \"B\": {},\n"
            "  \"a\": [\n"
            "    1,\n"
            "    -2,\n"
            "    5.0\n"
            "  ],\n"
            "  \"b\": 1.0,\n"
            "  \"big\": 1e+16,\n"
            "  \"nan\": null\n"
            "}");

  PrettyWriter scalar;
  scalar.value(JsonValue("x"));
  EXPECT_EQ(scalar.text(), "\"x\"");
}

}  // namespace
}  // namespace kestrune_file_bridge
