#include "tide_link/json/record_reader.h"

#include <gtest/gtest.h>

#include "tide_link/json/tagged_enum.h"

namespace tide_link {
namespace {

struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::string class_name;
};

const auto& json_spec(json::JsonSpecTag<Version>) {
  static const auto spec =
      json::record<Version>("NetworkVersion", json::required_field("major", &Version::major),
                            json::required_field("minor", &Version::minor),
                            json::required_field("build", &Version::build),
                            json::required_field("class", &Version::class_name));
  return spec;
}

TEST(RecordReader, ReadsObjectFormFromBufferedValue) {
  BufferedValue value(BufferedObject{{"class", BufferedValue("Version")},
                                     {"build", BufferedValue(std::uint64_t{6})},
                                     {"minor", BufferedValue(std::uint64_t{6})},
                                     {"major", BufferedValue(std::uint64_t{0})}});
  auto version = json::read_record<Version>(value);
  ASSERT_TRUE(version) << version.error().to_string();
  EXPECT_EQ(version->build, 6);
  EXPECT_EQ(version->class_name, "Version");
}

}  // namespace
}  // namespace tide_link
