#include "qor/base/text.h"

#include <gmock/gmock.h>

namespace qor {
namespace {

using testing::ElementsAre;

TEST(Text, SplitsAndTrimsAtTheEdges) {
  EXPECT_THAT(Split(",a,", ','), ElementsAre("", "a", ""));
  EXPECT_THAT(SplitLines("a\r\n\nb"), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitLines(""), ElementsAre());
  EXPECT_EQ(Trim(" \t\n"), "");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
}

TEST(Text, CountsTheEditsBetweenTwoTexts) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  EXPECT_EQ(EditDistance("flag", ""), 4u);
  EXPECT_EQ(EditDistance("game-data-root", "game_data_root"), 2u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(EditDistance("sever", "server"), 1u);
}

TEST(Text, ANumberIsTheWholeTextAndFits) {
  EXPECT_EQ(ParseInteger<int8_t>("-128"), -128);
  for (const char* text : {"", "128", "1x", " 1"}) EXPECT_FALSE(ParseInteger<int8_t>(text)) << text;
}

TEST(Text, EncodesEveryLengthOfUtf8) {
  std::string text;
  for (char32_t code : U"aé€😀") AppendUtf8(text, code);
  EXPECT_STREQ(text.c_str(), "aé€😀");
}

}  // namespace
}  // namespace qor
