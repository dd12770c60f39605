// Which installed face draws which CJK script, with the candidates fontconfig offers as the
// cases give them.

#include "cjk_face_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

using enum CjkScript;

const FontFace kWenQuanYi{"/fonts/wqy-microhei.ttc", 0};
const FontFace kWenQuanYiMono{"/fonts/wqy-microhei.ttc", 1};
const FontFace kNotoJp{"/fonts/NotoSansCJK-Regular.ttc", 0};
const FontFace kNotoKr{"/fonts/NotoSansCJK-Regular.ttc", 1};
const FontFace kNotoSc{"/fonts/NotoSansCJK-Regular.ttc", 2};
const FontFace kNotoTc{"/fonts/NotoSansCJK-Regular.ttc", 3};
const FontFace kNanum{"/fonts/NanumGothic.ttf", 0};  // Korean only

struct Case {
  std::string name;
  // For Japanese, simplified Chinese, traditional Chinese and Korean, best first.
  std::vector<std::vector<FontFace>> candidates;
  std::vector<FontFace> left_out;
  std::vector<CjkFaceChoice> expected;
};

const std::vector<Case> kCases = {
    {"OneFaceForAll",
     {{kWenQuanYi}, {kWenQuanYi}, {kWenQuanYi}, {kWenQuanYi}},
     {},
     {{kWenQuanYi, {Japanese, SimplifiedChinese, TraditionalChinese, Korean}}}},
    // fontconfig with both installed: WenQuanYi for ja and ko, Noto for zh. 聊 must not come from
    // Noto beside 天 from WenQuanYi.
    {"BothInstalledTheFirstFaceServesEveryScriptItCovers",
     {{kWenQuanYi, kNotoJp}, {kNotoSc, kWenQuanYi}, {kNotoTc, kWenQuanYi}, {kWenQuanYi, kNotoKr}},
     {},
     {{kWenQuanYi, {Japanese, SimplifiedChinese, TraditionalChinese, Korean}}}},
    // Noto alone: its regional faces are one design; the first draws them all.
    {"RegionalFacesOfOneFamilyGiveWayToTheFirst",
     {{kNotoJp, kNotoSc}, {kNotoSc, kNotoJp}, {kNotoTc, kNotoJp}, {kNotoKr, kNotoJp}},
     {},
     {{kNotoJp, {Japanese, SimplifiedChinese, TraditionalChinese, Korean}}}},
    {"AFaceThatLacksAScriptLeavesItToAnother",
     {{kNotoJp}, {kNotoSc}, {}, {kNanum}},
     {},
     {{kNotoJp, {Japanese}}, {kNotoSc, {SimplifiedChinese}}, {kNanum, {Korean}}}},
    {"AScriptWithoutCandidatesHasNoFace",
     {{}, {kWenQuanYi}, {}, {}},
     {},
     {{kWenQuanYi, {SimplifiedChinese}}}},
    // A damaged copy ranked first is passed over for the next face, for every script.
    {"AFaceLeftOutGivesWayToTheNext",
     {{kWenQuanYi, kWenQuanYiMono}, {kWenQuanYi, kNotoSc}, {kNotoTc}, {kWenQuanYi}},
     {kWenQuanYi},
     {{kWenQuanYiMono, {Japanese}},
      {kNotoSc, {SimplifiedChinese}},
      {kNotoTc, {TraditionalChinese}}}},
    {"EveryFaceLeftOut",
     {{kWenQuanYi}, {kWenQuanYi}, {kWenQuanYi}, {kWenQuanYi}},
     {kWenQuanYi},
     {}},
};

bool same(const CjkFaceChoice& a, const CjkFaceChoice& b) {
  return a.face == b.face && a.scripts == b.scripts;
}

TEST(CjkFaceChoice, EachScriptIsDrawnByTheFaceExpected) {
  for (const Case& c : kCases) {
    const auto chosen = choose_cjk_faces(c.candidates, c.left_out);
    ASSERT_EQ(chosen.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      EXPECT_TRUE(same(chosen[i], c.expected[i]))
          << c.name << ": face " << i << " is " << chosen[i].face.file << " #"
          << chosen[i].face.index << " for " << chosen[i].scripts.size() << " script(s)";
    }
  }
}

}  // namespace
}  // namespace kestrune_client_gui
